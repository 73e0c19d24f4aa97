#pragma once
// The per-user folders and files of the plug-in. Each function looks the
// platform folder up afresh and creates nothing. An empty path means "no
// usable per-user folder": every file operation given it fails cleanly.

#include <filesystem>
#include <string>

namespace brackmoore::files {

// The user's application data folder / "Tamberly".
std::filesystem::path supportDirectory();
// supportDirectory() / "presets".
std::filesystem::path presetsDirectory();
// supportDirectory() / "preferences.ini".
std::filesystem::path preferencesFile();
// supportDirectory() / "logs", where the diagnostic log writes.
std::filesystem::path logsDirectory();

// The update cache shared by all of the maker's plug-ins:
// base / "Brackmoore" / "updates", where base is the platform's per-user
// application data folder (iplug::AppSupportPath()). Empty when base is
// empty or not absolute, so the cache never lands in the current folder.
std::filesystem::path updatesDirectory(const std::string& base);

} // namespace brackmoore::files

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

} // namespace brackmoore::files

namespace brackmoore::updates {

// The update cache shared by all of the maker's plug-ins:
// base / "Brackmoore" / "Updates", where base is the platform's per-user
// application data folder. Empty when base is empty or not absolute.
std::filesystem::path updatesDirectory(const std::string& base);

} // namespace brackmoore::updates

#include "presets/SupportFolder.h"

#include "os/AppSupportPath.h"

namespace fs = std::filesystem;

namespace brackmoore::files {

namespace {

fs::path inSupportDirectory(const char* name) {
    const fs::path support = supportDirectory();
    return support.empty() ? fs::path{} : support / name;
}

} // namespace

fs::path supportDirectory() {
    const fs::path base = iplug::AppSupportPath();
    if (base.empty() || !base.is_absolute())
        return {};
    return base / "Tamberly";
}

fs::path presetsDirectory() { return inSupportDirectory("presets"); }

fs::path preferencesFile() { return inSupportDirectory("preferences.ini"); }

fs::path logsDirectory() { return inSupportDirectory("logs"); }

fs::path updatesDirectory(const std::string& base) {
    const fs::path folder = base;
    if (folder.empty() || !folder.is_absolute())
        return {};
    return folder / "Brackmoore" / "updates";
}

} // namespace brackmoore::files

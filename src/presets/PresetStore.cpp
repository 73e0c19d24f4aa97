#include "presets/PresetStore.h"

#include "presets/Files.h"

#include <algorithm>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace brackmoore::presets {

bool readPreset(const Format& format, const fs::path& path, SavedPreset& preset, std::string& error) {
    // A file that cannot be read (missing, a FIFO, a device, too large)
    // fails the first-line test like an empty one.
    const auto text = files::readRegularFile(path, kMaxPresetFileBytes);
    std::istringstream in(text.value_or(std::string{}));
    if (!parsePreset(format, in, preset, error, path.filename().string()))
        return false;
    if (preset.name.empty())
        preset.name = path.stem().string();
    preset.path = path;
    return true;
}

std::vector<SavedPreset> listPresets(const Format& format, const fs::path& folder) {
    std::vector<SavedPreset> presets;
    for (const fs::path& file : files::filesWithExtension(folder, format.extension)) {
        SavedPreset preset;
        std::string error;
        if (readPreset(format, file, preset, error))
            presets.push_back(std::move(preset));
    }
    // std::string compares bytes as unsigned values: 'Zebra' before 'apple'.
    std::sort(presets.begin(), presets.end(),
              [](const SavedPreset& a, const SavedPreset& b) { return a.name < b.name; });
    return presets;
}

fs::path presetPathForName(const Format& format, const fs::path& folder, const std::string& name) {
    if (folder.empty() || !folder.is_absolute())
        return {};
    const fs::path base = files::pathForName(folder, name, format.extension, "Preset");
    const std::string stem = base.stem().string();
    for (int i = 0; i <= kMaxNameSiblings; ++i) {
        const fs::path candidate = i == 0 ? base : folder / (stem + "-" + std::to_string(i) + format.extension);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(candidate, ec);
        if (ec || status.type() == fs::file_type::not_found)
            return candidate;
        SavedPreset preset;
        std::string error;
        if (readPreset(format, candidate, preset, error) && preset.name == name)
            return candidate;
    }
    return {};
}

} // namespace brackmoore::presets

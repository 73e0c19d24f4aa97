#include "presets/FactoryPresets.h"

#include <algorithm>
#include <sstream>

namespace brackmoore::offline {

namespace {

// A version 5 state chunk of 200 bytes: the header (accent "DAW color",
// 406 x 356 points, automatic input mode) and parameters 0 to 21. Applying a
// factory preset keeps "Input", the accent, the editor size and the input
// mode; the two slope parameters are missing and return to their defaults.
constexpr const char* kLiveVocals =
    "Tamberly preset 1\n"
    "name=Live vocals\n"
    "state=MVNWUQUAAAAFAAAAlgEAAGQBAAAAAAAAAAAAAAAAAAAAAAAAAAA6QM3MzMzMTERAAAAAAAAAAAD94hTF3BRZQPz/"
    "////b8dAAAAAAAAA8D8AAAAAAADwPwAAAAAAAAAAAAAAAAAAAABmZmZmZqZRQAAAAAAAgFZAnJmZmbGsD0AAAADgIqBH"
    "wJKqqqrwOytA//////8/n0AAAAAAAAA+QAAAAAAAADbAAAAAAAAAAAAFAAAAAIjDQAAAAAAAAENAAAAAAAAAAAA=\n";

std::vector<presets::SavedPreset> buildFactoryPresets() {
    std::vector<presets::SavedPreset> list;
    for (const char* text : {kLiveVocals}) {
        std::istringstream in(text);
        presets::SavedPreset preset;
        std::string error;
        if (presets::parsePreset(kPresetFormat, in, preset, error, "factory preset") && !preset.name.empty())
            list.push_back(std::move(preset));
    }
    std::sort(list.begin(), list.end(),
              [](const presets::SavedPreset& a, const presets::SavedPreset& b) { return a.name < b.name; });
    return list;
}

} // namespace

const std::vector<presets::SavedPreset>& factoryPresets() {
    static const std::vector<presets::SavedPreset> list = buildFactoryPresets();
    return list;
}

const presets::SavedPreset* findFactoryPreset(const std::string& name) {
    for (const auto& preset : factoryPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

} // namespace brackmoore::offline

#pragma once
// The built-in presets and the program's one preset file kind.

#include "presets/PresetFormat.h"

#include <vector>

namespace brackmoore::offline {

inline constexpr presets::Format kPresetFormat{".tmbpreset", "Tamberly preset 1", "Tamberly"};

// The factory presets, parsed from text held in the program on first use,
// sorted by name; each has an empty path. Never changes afterwards.
const std::vector<presets::SavedPreset>& factoryPresets();

// The first factory preset named exactly name, or nullptr.
const presets::SavedPreset* findFactoryPreset(const std::string& name);

} // namespace brackmoore::offline

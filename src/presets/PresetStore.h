#pragma once
// The user presets are the preset files directly inside one folder. A
// display name always leads to the same file through presetPathForName, so
// saving, loading and deleting by name agree.

#include "presets/PresetFormat.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace brackmoore::presets {

// Numbered siblings searched after the base file name: "-1" .. "-999".
inline constexpr int kMaxNameSiblings = 999;
// Preset files larger than this are not read (a preset is a few hundred bytes).
inline constexpr std::size_t kMaxPresetFileBytes = 64 * 1024;

// Reads one preset file (regular files only, capped in size). The name falls
// back to the file's stem; path is set to the file.
bool readPreset(const Format& format, const std::filesystem::path& path, SavedPreset& preset, std::string& error);

// Every readable preset of folder, sorted by name in byte order.
std::vector<SavedPreset> listPresets(const Format& format, const std::filesystem::path& folder);

// The file that belongs to a display name: the first of the base file name
// and its numbered siblings that is free or holds a preset of exactly that
// name. Empty ("no path") when the folder is empty or not absolute, or when
// every candidate is taken by something else; an empty path makes
// writePreset, readPreset and files::deleteNamedFile fail.
std::filesystem::path presetPathForName(const Format& format, const std::filesystem::path& folder,
                                        const std::string& name);

} // namespace brackmoore::presets

#pragma once
// The preset bar's way to the plug-in's presets: nine callbacks, filled by
// the editor layout. Any of them may be empty; an empty one is neutral (no
// names, no current preset, not modified, nothing loaded, saved or deleted).
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace brackmoore::controls {

struct PresetHooks {
    // The user presets' names, in display order.
    std::function<std::vector<std::string>()> names;
    // The current preset's name; "" when there is none.
    std::function<std::string()> current;
    // Applies the user preset of that name and makes it current.
    std::function<void(const std::string&)> load;
    // Saves the current state as the user preset of that name (replacing one
    // of the same name) and makes it current.
    std::function<void(const std::string&)> saveAs;
    // Deletes the user preset of that name.
    std::function<void(const std::string&)> remove;
    // The parameters differ from the current preset as loaded or saved.
    std::function<bool()> modified;
    // The factory presets' names, in display order.
    std::function<std::vector<std::string>()> factoryNames;
    // Applies the factory preset of that name and makes it current.
    std::function<void(const std::string&)> loadFactory;
    // The current preset is a factory preset.
    std::function<bool()> currentIsFactory;

    // Moved into the bar, never copied.
    PresetHooks() = default;
    PresetHooks(PresetHooks&&) = default;
    PresetHooks& operator=(PresetHooks&&) = default;
    PresetHooks(const PresetHooks&) = delete;
    PresetHooks& operator=(const PresetHooks&) = delete;
};

} // namespace brackmoore::controls

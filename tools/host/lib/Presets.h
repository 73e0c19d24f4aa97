#pragma once
#include "Plugin.h"

#include <string>
#include <vector>

namespace tamberly::host {

// The plug-in's presets as the host reaches them: messages to the component's
// connection point (plugin/PresetMessageIds.h). Each call throws HostError
// with the plug-in's reason when it refuses.
struct PresetNames {
    std::vector<std::string> factory, user;
};

PresetNames listPresets(PluginInstance& plugin);
// Applies the user preset of that name, else the factory one; true when it was a factory preset.
bool loadPreset(PluginInstance& plugin, const std::string& name);
// Saves the current state; refuses a name a user preset has unless replace.
void savePreset(PluginInstance& plugin, const std::string& name, bool replace);
void deletePreset(PluginInstance& plugin, const std::string& name);

} // namespace tamberly::host

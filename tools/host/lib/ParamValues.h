#pragma once
#include "Plugin.h"

#include <string>
#include <vector>

namespace tamberly::host {

// One "--param NAME=VALUE" resolved against the plug-in's parameter list.
struct ParamSetting {
    ParamDescription param;
    double normalized = 0.0;
};

// NAME is a parameter title (exact, else ignoring case, else the short title);
// VALUE a plain number in the parameter's units ("-6", "-6 dB", "1000Hz"), a
// list index, or one of the texts the plug-in shows for it ("on", "24 dB/oct").
// Throws UsageError for a malformed item, HostError for an unknown name or a
// value the parameter cannot take.
ParamSetting resolveSetting(const PluginInstance& plugin, const std::vector<ParamDescription>& params,
                            const std::string& item);

std::vector<ParamSetting> resolveSettings(const PluginInstance& plugin, const std::vector<std::string>& items);

} // namespace tamberly::host

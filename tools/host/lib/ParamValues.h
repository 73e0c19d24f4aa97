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

// A plain value as the host shows it: ten significant digits, -0 as 0.
std::string numberText(double v);

// A way of writing a parameter's plain value: "kHz" for a parameter in "Hz"
// counts 1000 plain units.
struct UnitForm {
    std::string text;
    double factor = 1.0;
};

// The units a value of a parameter whose own units are `units` may carry,
// its own first ("Hz", "kHz"; "ms", "s"); empty for a parameter without units.
std::vector<UnitForm> unitForms(const std::string& units);

// What a host can know of one parameter in plain terms.
struct ParamRange {
    double min = 0.0, max = 1.0, defaultPlain = 0.0;
    double step = 0.0;                // plain step of a stepped parameter, 0 when continuous
    std::vector<std::string> choices; // the value texts of a stepped parameter, one per step
};
ParamRange describeRange(const PluginInstance& plugin, const ParamDescription& param);

// "from 20 to 1000 Hz (Hz, kHz)", or the choices of a stepped parameter.
std::string acceptedValues(const ParamDescription& param, const ParamRange& range);

// NAME is a parameter title (exact, else ignoring case, else the short title).
// VALUE is read exactly: a number (digits, an optional fraction and exponent)
// with an optional unit from unitForms, converted to the parameter's own units
// before the range check; for a stepped parameter also a step index or one of
// the texts the plug-in shows for it ("on", "24 dB/oct"). Nothing may follow.
// Throws UsageError for a malformed item, HostError for an unknown name, a
// parameter a host may not automate, or a value the parameter cannot take
// (the message says what it takes).
ParamSetting resolveSetting(const PluginInstance& plugin, const std::vector<ParamDescription>& params,
                            const std::string& item);

std::vector<ParamSetting> resolveSettings(const PluginInstance& plugin, const std::vector<std::string>& items);

// Prints the parameters that stand away from their defaults, one a line as
// "  Title = text units".
void printChangedSettings(PluginInstance& plugin);

} // namespace tamberly::host

#include "ParamValues.h"

#include "Args.h"
#include "HostError.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamberly::host {

using namespace Steinberg;

namespace {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool sameText(const std::string& a, const std::string& b) { return asciiLower(trim(a)) == asciiLower(trim(b)); }

const ParamDescription& findParam(const std::vector<ParamDescription>& params, const std::string& name) {
    for (const auto& p : params)
        if (p.title == name)
            return p;
    for (const auto& p : params)
        if (sameText(p.title, name))
            return p;
    for (const auto& p : params)
        if (!p.shortTitle.empty() && sameText(p.shortTitle, name))
            return p;
    throw HostError("unknown parameter '" + name + "' (run 'tamberly-host info' for the list)");
}

std::string formsText(const std::vector<UnitForm>& forms) {
    std::string s;
    for (const auto& f : forms) s += (s.empty() ? "" : ", ") + f.text;
    return s;
}

// A plain value from "NUMBER [UNIT]"; false when the text is not one.
// Throws when the number is fine but the unit is not one of the parameter's.
bool plainFromText(const std::string& value, const ParamDescription& p, const std::string& fail,
                   const std::string& expected, double& plain, double& factor) {
    factor = 1.0;
    double v = 0.0;
    const std::size_t used = scanNumber(value, v);
    if (used == 0)
        return false;
    const std::string unit = trim(value.substr(used));
    if (unit.empty()) {
        plain = v;
        return true;
    }
    const bool word = (unit[0] >= 'A' && unit[0] <= 'Z') || (unit[0] >= 'a' && unit[0] <= 'z') || unit[0] == '%';
    if (!word)
        return false;
    const auto forms = unitForms(p.units);
    for (const auto& f : forms)
        if (asciiLower(unit) == asciiLower(f.text)) {
            plain = v * f.factor;
            factor = f.factor;
            return true;
        }
    throw HostError(fail + (forms.empty() ? "it takes no units" : "'" + unit + "' is not a unit of it") + "; " +
                    expected);
}

} // namespace

std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v == 0.0 ? 0.0 : v);
    return buf;
}

std::vector<UnitForm> unitForms(const std::string& units) {
    if (units == "Hz")
        return {{"Hz", 1.0}, {"kHz", 1000.0}};
    if (units == "kHz")
        return {{"kHz", 1.0}, {"Hz", 0.001}};
    if (units == "ms")
        return {{"ms", 1.0}, {"s", 1000.0}};
    if (units == "s")
        return {{"s", 1.0}, {"ms", 0.001}};
    if (units.empty())
        return {};
    return {{units, 1.0}};
}

ParamRange describeRange(const PluginInstance& plugin, const ParamDescription& p) {
    auto* controller = plugin.controller();
    ParamRange r;
    const double lo = controller->normalizedParamToPlain(p.id, 0.0);
    const double hi = controller->normalizedParamToPlain(p.id, 1.0);
    r.min = std::min(lo, hi);
    r.max = std::max(lo, hi);
    r.defaultPlain = controller->normalizedParamToPlain(p.id, p.defaultNormalized);
    if (p.stepCount > 0) {
        r.step = (r.max - r.min) / p.stepCount;
        for (int32 i = 0; i <= p.stepCount; ++i)
            r.choices.push_back(plugin.valueText(p.id, static_cast<double>(i) / p.stepCount));
    }
    return r;
}

std::string acceptedValues(const ParamDescription& p, const ParamRange& r) {
    if (p.stepCount > 0) {
        std::string choices;
        for (const auto& t : r.choices) choices += (choices.empty() ? "" : ", ") + ("\"" + t + "\"");
        return "one of " + choices + " (or " + numberText(r.min) + " to " + numberText(r.max) + ")";
    }
    const auto forms = unitForms(p.units);
    return "a number from " + numberText(r.min) + " to " + numberText(r.max) + (p.units.empty() ? "" : " " + p.units) +
           (forms.size() > 1 ? " (" + formsText(forms) + ")" : "");
}

ParamSetting resolveSetting(const PluginInstance& plugin, const std::vector<ParamDescription>& params,
                            const std::string& item) {
    auto eq = item.find('=');
    if (eq == std::string::npos || trim(item.substr(0, eq)).empty())
        throw UsageError("--param needs NAME=VALUE, got '" + item + "'");
    const std::string name = trim(item.substr(0, eq));
    const std::string value = trim(item.substr(eq + 1));
    const ParamDescription& p = findParam(params, name);
    if (!(p.flags & Vst::ParameterInfo::kCanAutomate) || (p.flags & Vst::ParameterInfo::kIsReadOnly))
        throw HostError("parameter '" + p.title + "' cannot be set: the plug-in does not let a host automate it");
    auto* controller = plugin.controller();

    ParamSetting setting{p, 0.0};
    const ParamRange range = describeRange(plugin, p);
    const std::string fail = "bad value '" + value + "' for parameter '" + p.title + "': ";
    const std::string expected = "expected " + acceptedValues(p, range);

    if (p.stepCount > 0) {
        for (int32 i = 0; i <= p.stepCount; ++i) {
            const std::string& text = range.choices[static_cast<std::size_t>(i)];
            if (!text.empty() &&
                (sameText(value, text) || sameText(value, text + " " + p.units) || sameText(value, text + p.units))) {
                setting.normalized = static_cast<double>(i) / p.stepCount;
                return setting;
            }
        }
        if (p.stepCount == 1) {
            const std::string v = asciiLower(value);
            if (v == "on" || v == "true" || v == "yes") {
                setting.normalized = 1.0;
                return setting;
            }
            if (v == "off" || v == "false" || v == "no") {
                setting.normalized = 0.0;
                return setting;
            }
        }
        double plain = 0, factor = 1.0;
        if (plainFromText(value, p, fail, expected, plain, factor) && plain >= range.min - 1e-9 &&
            plain <= range.max + 1e-9 && std::abs(plain - std::round(plain)) < 1e-9) {
            setting.normalized = std::clamp(controller->plainParamToNormalized(p.id, std::round(plain)), 0.0, 1.0);
            return setting;
        }
        throw HostError(fail + expected);
    }

    double plain = 0, factor = 1.0;
    if (!plainFromText(value, p, fail, expected, plain, factor))
        throw HostError(fail + expected);
    // A little slack for values typed from a rounded display.
    const double slack = 1e-9 * std::max(1.0, range.max - range.min);
    if (plain < range.min - slack || plain > range.max + slack)
        throw HostError(fail + "out of range " + numberText(range.min) + " to " + numberText(range.max) +
                        (p.units.empty() ? "" : " " + p.units) +
                        (factor != 1.0 ? " ('" + value + "' is " + numberText(plain) + " " + p.units + ")" : ""));
    setting.normalized =
        std::clamp(controller->plainParamToNormalized(p.id, std::clamp(plain, range.min, range.max)), 0.0, 1.0);
    return setting;
}

std::vector<ParamSetting> resolveSettings(const PluginInstance& plugin, const std::vector<std::string>& items) {
    std::vector<ParamSetting> settings;
    if (items.empty())
        return settings;
    auto params = plugin.parameters();
    for (const auto& item : items) settings.push_back(resolveSetting(plugin, params, item));
    return settings;
}

void printChangedSettings(PluginInstance& plugin) {
    for (const auto& p : plugin.parameters()) {
        const double value = plugin.controller()->getParamNormalized(p.id);
        if (std::abs(value - p.defaultNormalized) > 1e-9)
            std::printf("  %s = %s%s%s\n", p.title.c_str(), plugin.valueText(p.id, value).c_str(),
                        p.units.empty() ? "" : " ", p.units.c_str());
    }
}

} // namespace tamberly::host

#include "ParamValues.h"

#include "Args.h"
#include "HostError.h"

#include "vst3/strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamberly::host {

using namespace Steinberg;

namespace {

std::string trim(const std::string& s)
{
    auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool sameText(const std::string& a, const std::string& b) { return lower(trim(a)) == lower(trim(b)); }

std::string number(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// "-6 dB" → "-6" when the parameter's units are "dB" (any case, blank optional).
std::string withoutUnits(const std::string& text, const std::string& units)
{
    if (units.empty() || text.size() <= units.size())
        return text;
    std::string tail = text.substr(text.size() - units.size());
    if (lower(tail) != lower(units))
        return text;
    return trim(text.substr(0, text.size() - units.size()));
}

const ParamDescription& findParam(const std::vector<ParamDescription>& params, const std::string& name)
{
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

} // namespace

ParamSetting resolveSetting(const PluginInstance& plugin, const std::vector<ParamDescription>& params,
                            const std::string& item)
{
    auto eq = item.find('=');
    if (eq == std::string::npos || trim(item.substr(0, eq)).empty())
        throw UsageError("--param needs NAME=VALUE, got '" + item + "'");
    const std::string name = trim(item.substr(0, eq));
    const std::string value = trim(item.substr(eq + 1));
    const ParamDescription& p = findParam(params, name);
    auto* controller = plugin.controller();

    ParamSetting setting {p, 0.0};
    const double lo = controller->normalizedParamToPlain(p.id, 0.0);
    const double hi = controller->normalizedParamToPlain(p.id, 1.0);
    const double minPlain = std::min(lo, hi), maxPlain = std::max(lo, hi);
    const std::string fail = "bad value '" + value + "' for parameter '" + p.title + "': ";

    if (p.stepCount > 0) {
        std::vector<std::string> texts;
        for (int32 i = 0; i <= p.stepCount; ++i) {
            double norm = static_cast<double>(i) / p.stepCount;
            std::string text = plugin.valueText(p.id, norm);
            texts.push_back(text);
            if (!text.empty() && (sameText(value, text) || sameText(value, text + " " + p.units) ||
                                  sameText(value, text + p.units))) {
                setting.normalized = norm;
                return setting;
            }
        }
        if (p.stepCount == 1) {
            std::string v = lower(value);
            if (v == "on" || v == "true" || v == "yes") {
                setting.normalized = 1.0;
                return setting;
            }
            if (v == "off" || v == "false" || v == "no") {
                setting.normalized = 0.0;
                return setting;
            }
        }
        double plain = 0;
        if (parseNumber(withoutUnits(value, p.units), plain) && plain >= minPlain - 1e-9 && plain <= maxPlain + 1e-9 &&
            std::abs(plain - std::round(plain)) < 1e-9) {
            setting.normalized = std::clamp(controller->plainParamToNormalized(p.id, std::round(plain)), 0.0, 1.0);
            return setting;
        }
        std::string choices;
        for (const auto& t : texts)
            choices += (choices.empty() ? "" : ", ") + ("\"" + t + "\"");
        throw HostError(fail + "expected one of " + choices + " (or " + number(minPlain) + " to " + number(maxPlain) + ")");
    }

    double plain = 0;
    if (parseNumber(withoutUnits(value, p.units), plain)) {
        // A little slack for values typed from a rounded display.
        double slack = 1e-9 * std::max(1.0, maxPlain - minPlain);
        if (plain < minPlain - slack || plain > maxPlain + slack)
            throw HostError(fail + "out of range " + number(minPlain) + " to " + number(maxPlain) +
                            (p.units.empty() ? "" : " " + p.units));
        setting.normalized = std::clamp(controller->plainParamToNormalized(p.id, std::clamp(plain, minPlain, maxPlain)), 0.0, 1.0);
        return setting;
    }
    String128 text16 {};
    strings::toUtf16(value, text16, 128);
    Vst::ParamValue norm = -1.0;
    if (!value.empty() && controller->getParamValueByString(p.id, text16, norm) == kResultOk && norm >= 0.0 && norm <= 1.0) {
        setting.normalized = norm;
        return setting;
    }
    throw HostError(fail + "expected a number from " + number(minPlain) + " to " + number(maxPlain) +
                    (p.units.empty() ? "" : " " + p.units));
}

std::vector<ParamSetting> resolveSettings(const PluginInstance& plugin, const std::vector<std::string>& items)
{
    std::vector<ParamSetting> settings;
    if (items.empty())
        return settings;
    auto params = plugin.parameters();
    for (const auto& item : items)
        settings.push_back(resolveSetting(plugin, params, item));
    return settings;
}

} // namespace tamberly::host

#include "iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

// Decimals needed to show multiples of `step` (0.1 and 0.5 -> 1; 1 and 10 -> 0).
int precisionForStep(double step) {
    int precision = 0;
    double s = std::fabs(step);
    while (precision < 6 && s > 0. && std::fabs(s - std::round(s)) > 1e-9 * std::max(1., s)) {
        s *= 10.;
        ++precision;
    }
    return precision;
}

} // namespace

void IParam::init(EParamType type, const char* name, double defaultValue, double minValue, double maxValue, double step,
                  const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit) {
    mType = type;
    mName = name ? name : "";
    mLabel = label ? label : "";
    mGroup = group ? group : "";
    mMin = std::min(minValue, maxValue);
    mMax = std::max(minValue, maxValue);
    mStep = step > 0. ? step : 1.;
    mFlags = flags;
    mShape = shape;
    mUnit = unit;
    mDisplayPrecision = precisionForStep(mStep);
    mDisplayTexts.clear();
    mDefault = Constrain(defaultValue);
    mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText) {
    init(kTypeBool, name, defaultValue ? 1. : 0., 0., 1., 1., label, flags | kFlagStepped, group, ShapeLinear(),
         kUnitCustom);
    SetDisplayText(0., offText);
    SetDisplayText(1., onText);
}

void IParam::InitEnum(const char* name, int defaultValue, std::initializer_list<const char*> texts, const char* label,
                      int flags, const char* group) {
    InitEnum(name, defaultValue, static_cast<int>(texts.size()), label, flags, group);
    int i = 0;
    for (const char* text : texts) SetDisplayText(i++, text);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags, const char* group) {
    init(kTypeEnum, name, defaultValue, 0., std::max(0, nEnums - 1), 1., label, flags | kFlagStepped, group,
         ShapeLinear(), kUnitCustom);
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue, const char* label, int flags,
                     const char* group) {
    init(kTypeInt, name, defaultValue, minValue, maxValue, 1., label, flags | kFlagStepped, group, ShapeLinear(),
         kUnitCustom);
}

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit) {
    init(kTypeDouble, name, defaultValue, minValue, maxValue, step, label, flags, group, shape, unit);
}

void IParam::InitGain(const char* name, double defaultValue, double minValue, double maxValue, double step, int flags,
                      const char* group) {
    InitDouble(name, defaultValue, minValue, maxValue, step, "dB", flags, group, ShapeLinear(), kUnitDB);
}

void IParam::InitPercentage(const char* name, double defaultValue, double minValue, double maxValue, int flags,
                            const char* group) {
    InitDouble(name, defaultValue, minValue, maxValue, 1., "%", flags, group, ShapeLinear(), kUnitPercentage);
}

void IParam::InitFrequency(const char* name, double defaultValue, double minValue, double maxValue, double step,
                           int flags, const char* group) {
    InitDouble(name, defaultValue, minValue, maxValue, step, "Hz", flags, group, ShapeExp(), kUnitFrequency);
}

void IParam::SetDisplayText(double value, const char* text) {
    for (auto& entry : mDisplayTexts) {
        if (entry.first == value) {
            entry.second = text ? text : "";
            return;
        }
    }
    mDisplayTexts.emplace_back(value, text ? text : "");
}

double IParam::Constrain(double value) const {
    if (std::isnan(value))
        value = mDefault;
    if (GetStepped())
        value = std::round(value / mStep) * mStep;
    return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const {
    const double v = Constrain(value);
    const double range = mMax - mMin;
    if (range <= 0.)
        return 0.;
    double x = 0.;
    switch (mShape.kind) {
    case Shape::kLinear: x = (v - mMin) / range; break;
    case Shape::kPowCurve: x = std::pow((v - mMin) / range, 1. / mShape.power); break;
    case Shape::kExp: x = (mMin > 0.) ? std::log(v / mMin) / std::log(mMax / mMin) : (v - mMin) / range; break;
    }
    return std::isfinite(x) ? std::clamp(x, 0., 1.) : 0.;
}

double IParam::FromNormalized(double normalized) const {
    const double x = std::isnan(normalized) ? 0. : std::clamp(normalized, 0., 1.);
    double v = mMin;
    switch (mShape.kind) {
    case Shape::kLinear: v = mMin + (mMax - mMin) * x; break;
    case Shape::kPowCurve: v = mMin + (mMax - mMin) * std::pow(x, mShape.power); break;
    case Shape::kExp: v = (mMin > 0.) ? mMin * std::pow(mMax / mMin, x) : mMin + (mMax - mMin) * x; break;
    }
    return Constrain(v);
}

const char* IParam::GetDisplayText(double value) const {
    for (const auto& entry : mDisplayTexts)
        if (std::fabs(entry.first - value) < 1e-9)
            return entry.second.c_str();
    return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const {
    if (idx < 0 || idx >= NDisplayTexts())
        return nullptr;
    if (value)
        *value = mDisplayTexts[idx].first;
    return mDisplayTexts[idx].second.c_str();
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& out, bool withDisplayText) const {
    const double v = normalized ? FromNormalized(value) : Constrain(value);
    if (withDisplayText) {
        if (const char* text = GetDisplayText(v)) {
            out.Set(text);
            return;
        }
    }
    double shown = (mFlags & kFlagNegateDisplay) ? -v : v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", mDisplayPrecision, shown);
    // No "-0.0" for values that round to zero.
    const char* text = buf;
    if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1))
        text = buf + 1;
    if ((mFlags & kFlagSignDisplay) && text[0] != '-' && std::atof(text) != 0.) {
        out.Set("+");
        out.Append(text);
    } else {
        out.Set(text);
    }
}

void IParam::GetDisplayWithLabel(WDL_String& out, bool withDisplayText) const {
    GetDisplay(out, withDisplayText);
    const bool usedText = withDisplayText && GetDisplayText(Constrain(Value())) != nullptr;
    if (!usedText && !mLabel.empty()) {
        out.Append(" ");
        out.Append(mLabel.c_str());
    }
}

bool IParam::StringToValue(const char* text, double& value) const {
    if (!text)
        return false;
    for (const auto& entry : mDisplayTexts) {
        if (entry.second == text) {
            value = entry.first;
            return true;
        }
    }
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v))
        return false;
    if (mFlags & kFlagNegateDisplay)
        v = -v;
    value = Constrain(v);
    return true;
}

} // namespace iplug

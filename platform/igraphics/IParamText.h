#pragma once
// Small helpers between controls and parameters: the value a control shows,
// and typed text turned into a normalised value.

#include <optional>
#include <string>

#include "iplug/IParam.h"

namespace iplug::igraphics {

inline double ParamNormalized(const IParam& p) { return p.GetNormalized(); }

// The parameter's current display text, with its label when wanted
// ("1000.0 Hz", "on").
inline std::string ParamValueText(const IParam& p, bool withLabel) {
    WDL_String s;
    if (withLabel)
        p.GetDisplayWithLabel(s);
    else
        p.GetDisplay(s);
    return s.Str();
}

// The normalised value a typed text stands for, or none when it reads as
// nothing (the parameter constrains what it reads).
inline std::optional<double> ParamNormalizedFromText(const IParam& p, const char* text) {
    double v = 0.0;
    if (!text || !p.StringToValue(text, v))
        return std::nullopt;
    return p.ToNormalized(v);
}

} // namespace iplug::igraphics

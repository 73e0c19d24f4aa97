#include "controls/TypedValue.h"

#include "igraphics/IControl.h"
#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"
#include "iplug/IParam.h"

namespace brackmoore::controls {

namespace {
// The C library's space class.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '.' || c == ','; }
constexpr std::string_view kUnicodeMinus = "\xE2\x88\x92";
} // namespace

std::optional<double> parseTypedValue(std::string_view text, double min, double max) {
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
        if (i >= n)
            return std::nullopt;
    } else if (text.substr(i, kUnicodeMinus.size()) == kUnicodeMinus) {
        negative = true;
        i += kUnicodeMinus.size();
        if (i >= n)
            return std::nullopt;
    }
    skipBlanks();
    if (i >= n)
        return std::nullopt;
    const bool leadingFraction = isSeparator(text[i]) && i + 1 < n && isDigit(text[i + 1]);
    if (!isDigit(text[i]) && !leadingFraction)
        return std::nullopt;
    double value = 0.0;
    while (i < n && isDigit(text[i])) value = value * 10.0 + (text[i++] - '0');
    if (i < n && isSeparator(text[i])) {
        ++i;
        double weight = 0.1;
        while (i < n && isDigit(text[i])) {
            value += (text[i++] - '0') * weight;
            weight *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (value < min)
        value = min;
    else if (value > max)
        value = max;
    return value;
}

namespace typed_value {

bool sendValue(iplug::igraphics::IControl& control, int paramIdx, double value) {
    const iplug::IParam* param = control.GetParamByIndex(paramIdx);
    if (!param)
        return false;
    iplug::igraphics::IGEditorDelegate* delegate = control.GetDelegate();
    delegate->BeginInformHostOfParamChangeFromUI(paramIdx);
    delegate->SendParameterValueFromUI(paramIdx, param->ToNormalized(value));
    delegate->EndInformHostOfParamChangeFromUI(paramIdx);
    return true;
}

bool sendTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text) {
    using namespace iplug::igraphics;
    if (!text)
        return false;
    const iplug::IParam* param = control.GetParamByIndex(paramIdx);
    if (!param)
        return false;
    const std::optional<double> value = parseTypedValue(text, param->GetMin(), param->GetMax());
    if (!value)
        return false;
    sendValue(control, paramIdx, *value);
    // What the plug-in made of it, in every slot that shows this parameter.
    const double normalized = param->GetNormalized();
    if (IGraphics* ui = control.GetUI()) {
        ui->ForControlWithParam(paramIdx, [&](IControl& c) {
            for (int v = 0; v < c.NVals(); ++v)
                if (c.GetParamIdx(v) == paramIdx)
                    c.SetValue(normalized, v);
            c.SetDirty(false);
        });
    }
    return true;
}

} // namespace typed_value

} // namespace brackmoore::controls

#include "controls/ReductionMeterControl.h"

#include <algorithm>

#include "controls/NumberText.h"
#include "igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace {
// The value row's height before scaling.
constexpr float kValueRowHeight = 20.f;
} // namespace

ReductionMeterControl::ReductionMeterControl(const IRECT& bounds, float topDb, float bottomDb, float scale,
                                             const IText& labelText, const IText& valueText, const char* label,
                                             float barWidth, float labelHeight, const IColor& barBackground,
                                             const IColor& fillColour, const IColor& lineColour)
    : IControl(bounds), barBackground(barBackground), fillColour(fillColour), lineColour(lineColour),
      barWidth(barWidth), topDb(topDb), bottomDb(bottomDb), labelText(labelText), valueText(valueText),
      label(label ? label : ""), labelHeight(labelHeight * scale), valueHeight(kValueRowHeight * scale) {}

ReductionMeterControl::~ReductionMeterControl() = default;

double ReductionMeterControl::fraction() const {
    const double v = GetValue();
    return v > 0.0 ? std::min(v, 1.0) : 0.0;
}

IRECT ReductionMeterControl::barRect() const {
    IRECT bar(mRECT.L, mRECT.T + labelHeight, mRECT.R, mRECT.B - valueHeight);
    if (barWidth > 0.f && bar.W() > barWidth)
        bar = bar.GetCentredColumn(barWidth);
    return bar;
}

std::string ReductionMeterControl::valueString() const {
    const double v = fraction();
    if (!(v > 0.001))
        return "--";
    return brackmoore::controls::formatFixed(topDb + (bottomDb - topDb) * v, 1) + " dB";
}

void ReductionMeterControl::Draw(IGraphics& g) {
    g.DrawText(labelText, label.c_str(), mRECT.GetFromTop(labelHeight));
    const IRECT bar = barRect();
    g.FillRect(barBackground, bar);
    const float fill = static_cast<float>(fraction()) * bar.H();
    if (fill > 0.5f)
        g.FillRect(fillColour, IRECT(bar.L, bar.T, bar.R, bar.T + fill));
    // Thickness 1 in canvas units, not scaled with the layout.
    for (int q = 1; q <= 3; ++q) {
        const float y = bar.T + bar.H() * q / 4.f;
        g.DrawLine(lineColour, bar.L, y, bar.R, y, nullptr, 1.f);
    }
    g.DrawRect(lineColour, bar, nullptr, 1.f);
    g.DrawText(valueText, valueString().c_str(), mRECT.GetFromBottom(valueHeight));
}

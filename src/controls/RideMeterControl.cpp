#include "controls/RideMeterControl.h"

#include <algorithm>
#include <cmath>

#include "controls/NumberText.h"
#include "igraphics/IGraphics.h"

namespace brackmoore::controls {

using namespace iplug::igraphics;

RideMeterControl::RideMeterControl(const IRECT& bounds, const IText& text, float rangeDb, float labelHeight,
                                   float barWidth, const IColor& barBackground, const IColor& boostColour,
                                   const IColor& cutColour, const IColor& centreLineColour)
    : IControl(bounds), rangeDb(rangeDb), labelHeight(labelHeight), barWidth(barWidth), barBackground(barBackground),
      boostColour(boostColour), cutColour(cutColour), centreLineColour(centreLineColour) {
    mText = text;
    SetIgnoreMouse(true);
    SetValue(0.5);
}

float RideMeterControl::gainDb() const { return static_cast<float>((GetValue() - 0.5) * 2.0 * rangeDb); }

std::string RideMeterControl::valueString() const { return formatFixed(gainDb(), 1, true) + " dB"; }

void RideMeterControl::Draw(IGraphics& g) {
    const float gain = gainDb();
    const IRECT textRow = mRECT.GetFromTop(labelHeight);
    const float top = mRECT.T + labelHeight;
    const float cx = mRECT.MW();
    const IRECT bar(cx - 0.5f * barWidth, top, cx + 0.5f * barWidth, mRECT.B);
    const float cy = bar.MH();
    g.FillRect(barBackground, bar);
    const float t = std::clamp(gain / rangeDb, -1.f, 1.f);
    if (std::fabs(t) > 0.001f) {
        const float hh = 0.5f * bar.H() * std::fabs(t);
        if (t > 0.f)
            g.FillRect(boostColour, IRECT(bar.L, cy - hh, bar.R, cy));
        else
            g.FillRect(cutColour, IRECT(bar.L, cy, bar.R, cy + hh));
    }
    // Canvas units, not scaled with the layout.
    g.FillRect(centreLineColour, IRECT(bar.L - 2.f, cy - 0.5f, bar.R + 2.f, cy + 0.5f));
    g.DrawText(mText, valueString().c_str(), textRow);
}

} // namespace brackmoore::controls

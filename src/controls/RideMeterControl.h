#pragma once
// The RIDE column's meter: the vocal rider's gain as a bar growing up
// (boost) or down (cut) from a centre line, with the gain in dB above it.
// Display only: its value arrives from the idle poll (0.5 = 0 dB) and it
// ignores the mouse. Main thread only.

#include <string>

#include "igraphics/IControl.h"

namespace brackmoore::controls {

class RideMeterControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;

    // rangeDb: the gain of a full half bar; labelHeight: the text row at the
    // top; barWidth: the centred bar's width.
    RideMeterControl(const IRECT& bounds, const IText& text, float rangeDb, float labelHeight, float barWidth,
                     const IColor& barBackground, const IColor& boostColour, const IColor& cutColour,
                     const IColor& centreLineColour);
    ~RideMeterControl() override = default;

    void Draw(iplug::igraphics::IGraphics& g) override;

    // The gain that value 0 stands for, in dB.
    float gainDb() const;
    // The text row's text ("+6.0 dB").
    std::string valueString() const;

private:
    float rangeDb;
    float labelHeight;
    float barWidth;
    IColor barBackground;
    IColor boostColour;
    IColor cutColour;
    IColor centreLineColour;
};

} // namespace brackmoore::controls

#pragma once
// A gain-reduction meter (DE-BLEED, DE-FEEDBACK): a bar filling down from
// its top by the fraction of full scale that the idle poll sends as the
// value, quarter lines, and the reduction in dB below. Display only.
// Main thread only.

#include <string>

#include "igraphics/IControl.h"

class ReductionMeterControl : public iplug::igraphics::IControl {
public:
    // topDb and bottomDb: the reduction shown at value 0 and at value 1;
    // labelHeight (times scale): the caption row at the top; barWidth: the
    // centred bar's width, 0 for the full width.
    ReductionMeterControl(const iplug::igraphics::IRECT& bounds, float topDb, float bottomDb, float scale,
                          const iplug::igraphics::IText& labelText, const iplug::igraphics::IText& valueText,
                          const char* label, float barWidth, float labelHeight,
                          const iplug::igraphics::IColor& barBackground, const iplug::igraphics::IColor& fillColour,
                          const iplug::igraphics::IColor& lineColour);
    ~ReductionMeterControl() override;

    void Draw(iplug::igraphics::IGraphics& g) override;

    // The value row's text ("-12.0 dB", or "--" for no reduction).
    std::string valueString() const;
    // The bar between the caption and value rows.
    iplug::igraphics::IRECT barRect() const;

private:
    double fraction() const;

    iplug::igraphics::IColor barBackground;
    iplug::igraphics::IColor fillColour;
    iplug::igraphics::IColor lineColour;
    float barWidth;
    float topDb;
    float bottomDb;
    iplug::igraphics::IText labelText;
    iplug::igraphics::IText valueText;
    std::string label;
    float labelHeight;
    float valueHeight;
};

#pragma once
// The "BEEF" selector: an "L" and an "H" button that set the BEEF Knob
// parameter to "Low" or "High"; the plug-in then points the saturation knob
// and its readout at Saturation or Top Saturation. Main thread only.

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"

class BeefSelectControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;

    BeefSelectControl(const IRECT& bounds, int paramIdx, const IColor& accent, const IText& titleText,
                      const IText& offText, const IText& onText, float buttonSize, float cornerRadius);

    // A click in the unselected button selects it and sends the value; any
    // other click does nothing.
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    IRECT lowButton() const;
    IRECT highButton() const;

private:
    bool highSelected() const { return GetValue() >= 0.5; }
    void drawButton(iplug::igraphics::IGraphics& g, const IRECT& r, const char* letter, bool selected) const;

    IColor accent;
    IText titleText;
    IText offText;
    IText onText;
    float buttonSize;
    float cornerRadius;
};

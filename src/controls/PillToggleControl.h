#pragma once
// An on/off switch drawn as a pill: outline and status dot lit or dark, and
// the text of the current value. With invert the pill is lit while the value
// is off (the bypass pill reads ACTIVE, lit, while the plug-in processes).

#include <string>

#include "igraphics/IControl.h"

class PillToggleControl : public iplug::igraphics::IControl {
public:
    PillToggleControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* offText, const char* onText,
                      const iplug::igraphics::IText& textStyle, float scale, const iplug::igraphics::IColor& onColour,
                      bool invert = false);
    ~PillToggleControl() override;

    // Toggles the value and sends it (a right click never gets here: the
    // toolkit gives it to the host's parameter menu).
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    bool isLit() const;
    // The text for the current value.
    const std::string& shownText() const;

private:
    iplug::igraphics::IColor bodyColour{255, 20, 20, 20};
    iplug::igraphics::IColor borderColour{56, 250, 250, 250};
    iplug::igraphics::IColor borderLitColour{107, 250, 250, 250};
    iplug::igraphics::IColor dotLitColour;
    iplug::igraphics::IColor dotColour{56, 250, 250, 250};
    std::string offText;
    std::string onText;
    iplug::igraphics::IText textStyle;
    float scale;
    bool invert;
};

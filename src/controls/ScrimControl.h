#pragma once
// Darkens the editor body while the soft bypass is on. It takes no mouse
// input: clicks and hovering reach the controls beneath. Main thread only.

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"

class ScrimControl : public iplug::igraphics::IControl {
public:
    static constexpr iplug::igraphics::IColor kDefaultColour{179, 10, 10, 10};

    // Bound to the soft-bypass switch.
    ScrimControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                 const iplug::igraphics::IColor& colour = kDefaultColour);

    void Draw(iplug::igraphics::IGraphics& g) override;

private:
    iplug::igraphics::IColor colour;
};

#include "controls/ScrimControl.h"

using namespace iplug::igraphics;

ScrimControl::ScrimControl(const IRECT& bounds, int paramIdx, const IColor& colour_)
    : IControl(bounds, paramIdx), colour(colour_) {
    SetIgnoreMouse(true);
}

void ScrimControl::Draw(IGraphics& g) {
    if (GetValue() > 0.5)
        g.FillRect(colour, mRECT);
}

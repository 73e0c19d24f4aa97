#include "controls/BeefSelectControl.h"

using namespace iplug::igraphics;

BeefSelectControl::BeefSelectControl(const IRECT& bounds, int paramIdx, const IColor& accent_, const IText& titleText_,
                                     const IText& offText_, const IText& onText_, float buttonSize_,
                                     float cornerRadius_)
    : IControl(bounds, paramIdx), accent(accent_), titleText(titleText_), offText(offText_), onText(onText_),
      buttonSize(buttonSize_), cornerRadius(cornerRadius_) {}

IRECT BeefSelectControl::lowButton() const {
    const float cy = mRECT.MH(), b = buttonSize;
    return IRECT(mRECT.L, cy - 0.5f * b, mRECT.L + b, cy + 0.5f * b);
}

IRECT BeefSelectControl::highButton() const {
    const float cy = mRECT.MH(), b = buttonSize;
    return IRECT(mRECT.R - b, cy - 0.5f * b, mRECT.R, cy + 0.5f * b);
}

void BeefSelectControl::OnMouseDown(float x, float y, const IMouseMod&) {
    double value;
    if (lowButton().Contains(x, y))
        value = 0.0;
    else if (highButton().Contains(x, y))
        value = 1.0;
    else
        return;
    if ((value >= 0.5) == highSelected())
        return; // already selected: nothing is sent
    SetValue(value);
    SetDirty(true);
}

void BeefSelectControl::drawButton(IGraphics& g, const IRECT& r, const char* letter, bool selected) const {
    if (selected) {
        g.FillRoundRect(accent, r, cornerRadius);
        g.DrawText(onText, letter, r);
    } else {
        g.DrawRoundRect(accent, r, cornerRadius, nullptr, 1.f);
        g.DrawText(offText, letter, r);
    }
}

void BeefSelectControl::Draw(IGraphics& g) {
    g.DrawText(titleText, "BEEF", mRECT);
    drawButton(g, lowButton(), "L", !highSelected());
    drawButton(g, highButton(), "H", highSelected());
}

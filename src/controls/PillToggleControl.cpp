#include "controls/PillToggleControl.h"

#include "igraphics/IGraphics.h"

using namespace iplug::igraphics;

namespace {
// The status dot's diameter and its inset from the left end, before scaling
// (the inset in pill radii).
constexpr float kDotSize = 5.f;
constexpr float kDotInset = 0.6f;
} // namespace

PillToggleControl::PillToggleControl(const IRECT& bounds, int paramIdx, const char* offText, const char* onText,
                                     const IText& textStyle, float scale, const IColor& onColour, bool invert)
    : IControl(bounds, paramIdx), dotLitColour(onColour.WithAlpha(255)), offText(offText ? offText : ""),
      onText(onText ? onText : ""), textStyle(textStyle), scale(scale), invert(invert) {}

PillToggleControl::~PillToggleControl() = default;

bool PillToggleControl::isLit() const { return (GetValue() > 0.5) != invert; }

const std::string& PillToggleControl::shownText() const { return GetValue() > 0.5 ? onText : offText; }

void PillToggleControl::OnMouseDown(float, float, const IMouseMod&) {
    SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
    SetDirty(true);
}

void PillToggleControl::Draw(IGraphics& g) {
    const bool lit = isLit();
    const float r = 0.5f * mRECT.H();
    g.FillRoundRect(bodyColour, mRECT, r);
    g.DrawRoundRect(lit ? borderLitColour : borderColour, mRECT, r, nullptr, 1.f);
    const float d = kDotSize * scale;
    const float dotLeft = mRECT.L + kDotInset * r;
    g.FillCircle(lit ? dotLitColour : dotColour, dotLeft + 0.5f * d, mRECT.MH(), 0.5f * d);
    g.DrawText(textStyle, shownText().c_str(), IRECT(dotLeft + d, mRECT.T, mRECT.R - kDotInset * r, mRECT.B));
}

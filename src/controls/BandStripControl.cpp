#include "controls/BandStripControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controls/TypedValue.h"
#include "dsp/voice/FilterSlopes.h"
#include "igraphics/IGEditorDelegate.h"
#include "iplug/IParam.h"

namespace brackmoore::controls {

using namespace iplug::igraphics;

namespace {

constexpr int kNumSlopes = static_cast<int>(std::size(dsp::kFilterSlopes));
constexpr auto kChipFade = std::chrono::milliseconds(300);

std::string slopeText(int index) { return std::to_string(dsp::kFilterSlopes[index]) + " dB/oct"; }

// A frequency range safe for logarithms: from at least 1 Hz, at least a
// factor of 1.0001 wide.
struct LogRange {
    double lo, hi;
    explicit LogRange(const iplug::IParam& p) : lo(std::max(1.0, p.GetMin())), hi(std::max(p.GetMax(), 1.0001 * lo)) {}
};

} // namespace

BandStripControl::BandStripControl(const IRECT& rect, int highPassParam, int lowPassParam, int highPassOnParam,
                                   int lowPassOnParam, int highPassSlopeParam, int lowPassSlopeParam, float scale_,
                                   const IColor& accent, const IText& text, float topRow_)
    : IControl(rect, std::vector<int>{highPassParam, lowPassParam, kNoParameter}),
      bandColour(255, accent.R, accent.G, accent.B), hpOnParam(highPassOnParam), lpOnParam(lowPassOnParam),
      scale(scale_), refScale(scale_), refHeight(rect.H()), slopeParams{highPassSlopeParam, lowPassSlopeParam},
      topRow(topRow_) {
    mText = text;
}

// ---------------------------------------------------------------- geometry

BandStripControl::Geometry BandStripControl::geometry() const {
    Geometry geo;
    geo.axisL = mRECT.L + 6.f * scale;
    geo.axisR = mRECT.R - 6.f * scale;
    geo.W = geo.axisR - geo.axisL;
    geo.mid = geo.axisL + geo.W / 2.f;
    geo.yTop = mRECT.T + topRow * scale;
    geo.cy = (geo.yTop + mRECT.B) / 2.f;
    return geo;
}

bool BandStripControl::switchOn(int paramIdx) const {
    const iplug::IParam* p = GetParamByIndex(paramIdx);
    return p && p->Value() >= 0.5;
}

float BandStripControl::position(int band) const {
    const float base = 0.5f * static_cast<float>(band);
    const iplug::IParam* p = GetParam(band);
    if (!p)
        return base;
    const LogRange range(*p);
    const double f = std::clamp(p->Value(), range.lo, range.hi);
    const float r = static_cast<float>(std::log(f / range.lo) / std::log(range.hi / range.lo));
    if (r < 0.f)
        return base;
    return base + 0.5f * std::min(1.f, r);
}

float BandStripControl::handleX(int band) const {
    const Geometry geo = geometry();
    return geo.axisL + geo.W * position(band);
}

int BandStripControl::nearestHandle(float x) const {
    const Geometry geo = geometry();
    const float t = std::clamp((x - geo.axisL) / std::max(1.f, geo.W), 0.f, 1.f);
    return std::fabs(t - position(1)) < std::fabs(t - position(0)) ? 1 : 0;
}

IRECT BandStripControl::chipRect(int band) const {
    const Geometry geo = geometry();
    const float half = 33.f * scale;
    // The lower bound wins when the strip is narrower than a chip.
    const float cx = std::max(std::min(handleX(band), mRECT.R - half), mRECT.L + half);
    return IRECT(cx - half, geo.cy - 28.f * scale, cx + half, geo.cy - 10.f * scale);
}

// ---------------------------------------------------------------- chip

void BandStripControl::startFading() {
    chipFading = true;
    chipDeadline = Clock::now() + kChipFade;
}

void BandStripControl::updateChip(float x, float y) {
    if (dragHandle >= 0)
        return;
    if (y >= geometry().yTop) {
        int candidate = -1;
        if (std::fabs(x - handleX(1)) < 14.f * scale)
            candidate = 1;
        else if (std::fabs(x - handleX(0)) < 14.f * scale)
            candidate = 0;
        if (candidate >= 0) {
            if (candidate != chipHandle || chipFading)
                markDirty();
            chipHandle = candidate;
            chipFading = false;
            return;
        }
    }
    if (chipHandle < 0)
        return;
    if (chipRect(chipHandle).GetPadded(4.f * scale).Contains(x, y)) {
        if (chipFading) {
            chipFading = false;
            markDirty();
        }
        return;
    }
    if (!chipFading)
        startFading();
}

bool BandStripControl::IsDirty() {
    bool dirty = false;
    if (chipFading && Clock::now() >= chipDeadline) {
        chipHandle = -1;
        chipFading = false;
        dirty = true;
    }
    if (switchOn(hpOnParam) != hpOnDrawn || switchOn(lpOnParam) != lpOnDrawn)
        dirty = true;
    return IControl::IsDirty() || dirty;
}

// ---------------------------------------------------------------- mouse

void BandStripControl::dragTo(float x) {
    const int b = dragHandle;
    const iplug::IParam* p = GetParam(b);
    if (!p)
        return;
    const Geometry geo = geometry();
    const float t = std::clamp((x - geo.axisL) / std::max(1.f, geo.W), 0.f, 1.f);
    // Each band uses only its own half: a handle dragged past the seam stops
    // at its own range's end.
    const float u = std::clamp((t - 0.5f * static_cast<float>(b)) * 2.f, 0.f, 1.f);
    const LogRange range(*p);
    const double f = range.lo * std::pow(range.hi / range.lo, static_cast<double>(u));
    SetValue(p->ToNormalized(f), b);
    SetDirty(true, b);
    chipHandle = b;
    chipFading = false;
}

void BandStripControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    const bool right = mod.IsRightClick();
    if (right || (chipHandle >= 0 && chipRect(chipHandle).Contains(x, y))) {
        const int band = right ? nearestHandle(x) : chipHandle;
        // The toolkit began a gesture on each cutoff before this click; the
        // menu's choice is a gesture of its own.
        if (IGEditorDelegate* d = GetDelegate())
            for (int v = 0; v < 2; ++v)
                if (GetParamIdx(v) > kNoParameter)
                    d->EndInformHostOfParamChangeFromUI(GetParamIdx(v));
        openSlopeMenu(band, chipRect(band));
        return;
    }
    if (y < geometry().yTop)
        return;
    dragHandle = nearestHandle(x);
    dragTo(x); // the handle jumps to the click
}

void BandStripControl::OnMouseDrag(float x, float, float, float, const IMouseMod&) {
    if (dragHandle >= 0)
        dragTo(x);
}

void BandStripControl::OnMouseUp(float x, float y, const IMouseMod&) {
    dragHandle = -1;
    updateChip(x, y);
}

void BandStripControl::OnMouseDblClick(float, float, const IMouseMod&) { SetValueToDefault(kNoValIdx); }

void BandStripControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    updateChip(x, y);
    IControl::OnMouseOver(x, y, mod);
}

void BandStripControl::OnMouseOut() {
    if (chipHandle >= 0 && !chipFading)
        startFading();
    markDirty();
    IControl::OnMouseOut();
}

void BandStripControl::OnResize() {
    if (refHeight > 0.f)
        scale = mRECT.H() * refScale / refHeight;
}

// ---------------------------------------------------------------- slope menu

void BandStripControl::openSlopeMenu(int band, const IRECT& rect) {
    if (band != 0 && band != 1)
        return;
    IGraphics* g = GetUI();
    if (g && g->GetOpenPopupMenu() == &slopeMenu)
        g->DismissPopupMenu(); // its items are about to go
    menuBand = band;
    slopeMenu.Clear(true);
    const iplug::IParam* p = GetParamByIndex(slopeParams[band]);
    const int current = p ? static_cast<int>(p->Value()) : -1;
    for (int i = 0; i < kNumSlopes; ++i)
        slopeMenu.AddItem(new IPopupMenu::Item(
            slopeText(i).c_str(), i == current ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags, -1));
    if (g)
        g->CreatePopupMenu(*this, slopeMenu, rect, 0);
}

void BandStripControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
    if (!menu || menuBand < 0)
        return;
    const int index = menu->GetChosenItemIdx();
    const int param = slopeParams[menuBand];
    if (index >= 0 && index < kNumSlopes)
        typed_value::sendValue(*this, param, index);
    menuBand = -1;
    markDirty();
}

// ---------------------------------------------------------------- drawing

void BandStripControl::Draw(IGraphics& g) {
    hpOnDrawn = switchOn(hpOnParam);
    lpOnDrawn = switchOn(lpOnParam);
    const Geometry geo = geometry();
    const float s = scale;
    const float barT = geo.cy - 1.5f * s, barB = geo.cy + 1.5f * s;
    // A 6·s gap marks the seam between the two scales; nothing covers it.
    const float seamL = geo.mid - 3.f * s, seamR = geo.mid + 3.f * s;
    auto fillPart = [&](const IColor& c, float from, float to) {
        if (seamL > from) {
            const float r = std::min(seamL, to);
            if (r > from)
                g.FillRect(c, IRECT(from, barT, r, barB));
        }
        if (to > seamR) {
            const float l = std::max(seamR, from);
            if (to > l)
                g.FillRect(c, IRECT(l, barT, to, barB));
        }
    };
    fillPart(trackColour, geo.axisL, geo.axisR);

    const float p1 = hpOnDrawn ? position(0) : 0.f;
    const float p2 = lpOnDrawn ? position(1) : 1.f;
    if (p2 > p1)
        fillPart(bandColour, geo.axisL + geo.W * p1, geo.axisL + geo.W * p2);

    // A handle sits at its frequency whether or not its band is switched on.
    const bool on[2] = {hpOnDrawn, lpOnDrawn};
    for (int b = 0; b < 2; ++b) g.FillCircle(on[b] ? handleOnColour : handleOffColour, handleX(b), geo.cy, 6.f * s);

    if (chipHandle >= 0) {
        const IRECT r = chipRect(chipHandle);
        g.FillRoundRect(chipColour, r, 4.f * s);
        g.DrawRoundRect(handleOffColour, r, 4.f * s, nullptr, 1.f);
        const iplug::IParam* p = GetParamByIndex(slopeParams[chipHandle]);
        const int index = std::clamp(p ? static_cast<int>(p->Value()) : 0, 0, kNumSlopes - 1);
        g.DrawText(mText.WithAlign(EAlign::Center), slopeText(index).c_str(), r);
    }
}

} // namespace brackmoore::controls

#include "controls/VoiceFloorHandle.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "controls/NumberText.h"
#include "controls/TypedValue.h"
#include "igraphics/IGraphics.h"
#include "iplug/IParam.h"

namespace brackmoore::controls {

using namespace iplug::igraphics;

namespace {
// Values this close above the minimum count as the minimum ("off").
constexpr double kOffTolerance = 0.000001;
// Below this fraction of the track (from its top) a drag sets "off".
constexpr float kOffZone = 0.98f;
// A press this close to the pointer (times the scale) grabs it.
constexpr float kGrabDistance = 8.f;
constexpr int kEntryLength = 16;
} // namespace

VoiceFloorHandle::VoiceFloorHandle(const IRECT& bounds, int paramIdx, const IRECT& trackRect, float lowDb, float highDb,
                                   const IText& labelText, const IColor& accentColour, float scale,
                                   const IColor& offColour, const IColor& labelBackground, bool labelBelow,
                                   const IText& entryText)
    : IControl(bounds, paramIdx), trackRect(trackRect), lowDb(lowDb), highDb(highDb), labelText(labelText),
      accentColour(accentColour), scale(scale), offColour(offColour), labelBackground(labelBackground),
      labelBelow(labelBelow), entryText(entryText) {}

double VoiceFloorHandle::floorDb() const {
    const iplug::IParam* p = GetParam(0);
    return p ? p->Value() : lowDb;
}

bool VoiceFloorHandle::floorIsOff() const {
    const iplug::IParam* p = GetParam(0);
    return p && p->Value() <= p->GetMin() + kOffTolerance;
}

float VoiceFloorHandle::pointerY(double v) const {
    const float range = std::max(1.f, highDb - lowDb);
    const float f = std::clamp(static_cast<float>((highDb - v) / range), 0.f, 1.f);
    return trackRect.T + trackRect.H() * f;
}

IRECT VoiceFloorHandle::labelRect() const {
    return labelBelow ? IRECT(mRECT.L, trackRect.B, mRECT.R, mRECT.B) : IRECT(mRECT.L, mRECT.T, mRECT.R, trackRect.T);
}

bool VoiceFloorHandle::IsHit(float x, float y) const { return x >= trackRect.R && mRECT.Contains(x, y); }

// ---------------------------------------------------------------- mouse

void VoiceFloorHandle::OnMouseDown(float, float y, const IMouseMod&) {
    dragging = true;
    const float py = pointerY(floorDb());
    if (std::fabs(y - py) <= kGrabDistance * scale) {
        grabOffset = py - y; // the pointer stays where it was grabbed
        SetDirty(false);
    } else {
        grabOffset = 0.f;
        setFromY(y);
    }
}

void VoiceFloorHandle::OnMouseUp(float, float, const IMouseMod&) {
    dragging = false;
    SetDirty(false);
}

void VoiceFloorHandle::OnMouseDrag(float, float y, float, float, const IMouseMod&) { setFromY(y + grabOffset); }

void VoiceFloorHandle::setFromY(float y) {
    const iplug::IParam* p = GetParam(0);
    if (!p)
        return;
    const float f = std::clamp((y - trackRect.T) / std::max(1.f, trackRect.H()), 0.f, 1.f);
    const double v = f > kOffZone ? p->GetMin() : highDb - f * std::max(1.f, highDb - lowDb);
    SetValue(p->ToNormalized(v));
    SetDirty(true);
}

void VoiceFloorHandle::OnMouseDblClick(float, float, const IMouseMod&) {
    dragging = false;
    IGraphics* ui = GetUI();
    if (!ui || ui->IsTextEntryOpen())
        return;
    const std::string text = floorIsOff() ? std::string("off") : formatFixed(floorDb(), 1);
    SetTextEntryLength(kEntryLength);
    ui->CreateTextEntry(*this, entryText, labelRect(), text.c_str(), kNoValIdx);
}

void VoiceFloorHandle::OnTextEntryCompletion(const char* text, int) {
    if (text) {
        if (isOff(text)) {
            if (const iplug::IParam* p = GetParam(0))
                typed_value::sendTypedValue(*this, GetParamIdx(0), formatFixed(p->GetMin(), 3).c_str());
        } else {
            typed_value::sendTypedValue(*this, GetParamIdx(0), text);
        }
    }
    SetDirty(false);
}

bool VoiceFloorHandle::isOff(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.size() != 3)
        return false;
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return lower(text[0]) == 'o' && lower(text[1]) == 'f' && lower(text[2]) == 'f';
}

void VoiceFloorHandle::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    SetDirty(false);
}

void VoiceFloorHandle::OnMouseOut() {
    dragging = false;
    IControl::OnMouseOut();
    SetDirty(false);
}

// ---------------------------------------------------------------- drawing

std::string VoiceFloorHandle::labelString() const {
    return floorIsOff() ? std::string("floor off") : "floor " + formatFixed(floorDb(), 0) + " dB";
}

void VoiceFloorHandle::Draw(IGraphics& g) {
    const IColor& c = floorIsOff() ? offColour : accentColour;
    const float y = pointerY(floorDb());
    const float s = scale;
    if (s > 0.f) {
        // Dashes of 3·s with gaps of 3·s, the last one cut at the end.
        const float x0 = trackRect.L - 2.f * s, x1 = trackRect.R + 2.f * s;
        for (float xa = x0; xa < x1; xa += 6.f * s) g.DrawLine(c, xa, y, std::min(xa + 3.f * s, x1), y, nullptr, s);
    }
    const float tipX = trackRect.R + 3.f * s, baseX = trackRect.R + 15.8f * s;
    const float xs[3] = {tipX, baseX, baseX};
    const float ys[3] = {y, y - 8.f * s, y + 8.f * s};
    g.FillConvexPolygon(c, xs, ys, 3);
    if (dragging || GetMouseIsOver()) {
        const IRECT r = labelRect();
        g.FillRect(labelBackground, r);
        g.DrawText(labelText, labelString().c_str(), r);
    }
}

} // namespace brackmoore::controls

#include "controls/LevelMeterControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/NumberText.h"
#include "controls/TypedValue.h"
#include "controls/ControlMessages.h"
#include "igraphics/IGEditorDelegate.h"
#include "iplug/IParam.h"

namespace brackmoore::controls {

using namespace iplug::igraphics;

namespace {
// How far the band's edge bars (and so the grab zone) reach past the track, in track widths.
constexpr float kEdgeOverhang = 0.1875f;
} // namespace

LevelMeterControl::LevelMeterControl(const IRECT& bounds, const IVStyle& style, int targetParam, float targetDb,
                                     float toleranceDb, bool showTarget, float readoutHeight, bool readoutAtBottom,
                                     float trackWidth, const IText& readoutText,
                                     const std::optional<IText>& activeReadoutText)
    : Base(bounds, "", style, EDirection::Vertical, {}, 0, EResponse::Log, kLowDb, kHighDb, {}),
      targetBandColour(style.GetColor(kFG).WithAlpha(38)), onTargetColour(style.GetColor(kFG).WithAlpha(255)),
      showTarget(showTarget), targetDb(targetDb), toleranceDb(toleranceDb), targetParam(targetParam),
      readoutHeight(readoutHeight), readoutAtBottom(readoutAtBottom), trackWidth(trackWidth), readoutText(readoutText),
      activeReadoutText(activeReadoutText) {}

bool LevelMeterControl::inGrabZone(float x) const {
    if (targetParam < 0 || NTracks() == 0)
        return false;
    const IRECT& t = GetTrackBounds(0);
    return x >= t.L - kEdgeOverhang * t.W() && x <= t.R;
}

float LevelMeterControl::yForDb(float db) const {
    const IRECT& t = GetTrackBounds(0);
    float f = (db - mLowRangeDB) / std::max(1.f, mHighRangeDB - mLowRangeDB);
    f = f > 0.f ? std::min(f, 1.f) : 0.f;
    return t.B - f * t.H();
}

const IColor& LevelMeterControl::statusColour() const {
    if (std::fabs(vocalLevelDb - targetDb) <= toleranceDb)
        return onTargetColour;
    return vocalLevelDb < targetDb ? belowTargetColour : aboveTargetColour;
}

IRECT LevelMeterControl::readoutRect() const {
    return readoutAtBottom ? mRECT.GetFromBottom(readoutHeight) : mRECT.GetFromTop(readoutHeight);
}

// ---------------------------------------------------------------- mouse

void LevelMeterControl::OnMouseDown(float x, float y, const IMouseMod&) {
    IGEditorDelegate* d = GetDelegate();
    if (!inGrabZone(x) || !d)
        return;
    // A second button while dragging: that press's gesture ends first.
    if (dragging)
        d->EndInformHostOfParamChangeFromUI(targetParam);
    dragging = true;
    d->BeginInformHostOfParamChangeFromUI(targetParam);
    setTargetFromY(y);
}

void LevelMeterControl::OnMouseUp(float, float, const IMouseMod&) {
    if (!dragging)
        return;
    dragging = false;
    if (IGEditorDelegate* d = GetDelegate())
        d->EndInformHostOfParamChangeFromUI(targetParam);
    SetDirty(false);
}

void LevelMeterControl::OnMouseDrag(float, float y, float, float, const IMouseMod&) {
    if (dragging)
        setTargetFromY(y);
}

void LevelMeterControl::setTargetFromY(float y) {
    const iplug::IParam* p = GetParamByIndex(targetParam);
    IGEditorDelegate* d = GetDelegate();
    if (!p || !d || NTracks() == 0)
        return;
    const IRECT& t = GetTrackBounds(0);
    const float f = std::clamp((t.B - y) / std::max(1.f, t.H()), 0.f, 1.f);
    const double db = mLowRangeDB + f * std::max(1.f, mHighRangeDB - mLowRangeDB);
    d->SendParameterValueFromUI(targetParam, p->ToNormalized(db));
    SetDirty(false);
}

void LevelMeterControl::OnMouseDblClick(float x, float, const IMouseMod&) {
    if (!inGrabZone(x))
        return;
    if (dragging) {
        dragging = false;
        if (IGEditorDelegate* d = GetDelegate())
            d->EndInformHostOfParamChangeFromUI(targetParam);
    }
    const iplug::IParam* p = GetParamByIndex(targetParam);
    if (!p || !GetUI())
        return;
    GetUI()->CreateTextEntry(*this, readoutText, readoutRect(), formatFixed(p->Value(), 1).c_str(), 0);
}

void LevelMeterControl::OnTextEntryCompletion(const char* text, int) {
    const iplug::IParam* p = GetParamByIndex(targetParam);
    if (!text || !p)
        return;
    const std::optional<double> v = readNumber(text);
    if (!v || std::isnan(*v))
        return;
    const double db = std::clamp(*v, p->GetMin(), p->GetMax());
    typed_value::sendValue(*this, targetParam, db);
    SetDirty(false);
}

void LevelMeterControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    Base::OnMouseOver(x, y, mod);
    SetDirty(false);
    hoverTarget = inGrabZone(x);
}

void LevelMeterControl::OnMouseOut() {
    Base::OnMouseOut();
    SetDirty(false);
    hoverTarget = false;
}

void LevelMeterControl::OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) {
    if (msgTag == kMsgVocalLevel && dataSize == static_cast<int>(sizeof(float)) && pData) {
        std::memcpy(&vocalLevelDb, pData, sizeof(float));
        SetDirty(false);
        return;
    }
    Base::OnMsgFromDelegate(msgTag, dataSize, pData);
}

// ---------------------------------------------------------------- drawing

void LevelMeterControl::MakeTrackRects(const IRECT& bounds) {
    IRECT column =
        readoutAtBottom ? bounds.GetReducedFromBottom(readoutHeight) : bounds.GetReducedFromTop(readoutHeight);
    if (trackWidth > 0.f && trackWidth < column.W())
        column = column.GetCentredColumn(trackWidth);
    Base::MakeTrackRects(column);
}

void LevelMeterControl::Draw(IGraphics& g) {
    if (const iplug::IParam* p = GetParamByIndex(targetParam))
        targetDb = static_cast<float>(p->Value());
    if (NTracks() == 0)
        return;
    const IRECT& t = GetTrackBounds(0);
    // Beneath the level bar.
    if (showTarget)
        g.FillRect(targetBandColour, IRECT(t.L, yForDb(targetDb + toleranceDb), t.R, yForDb(targetDb - toleranceDb)));
    Base::Draw(g);
    if (showTarget) {
        if (vocalLevelDb > mLowRangeDB) {
            const float w = std::max(1.5f, 0.16f * t.W());
            const float y = yForDb(vocalLevelDb);
            g.FillRect(statusColour(), IRECT(t.L - w, y - 0.5f * w, t.R + w, y + 0.5f * w));
        }
        drawBandEdges(g);
    }
    IText style = readoutText;
    if (active()) {
        if (activeReadoutText)
            style = *activeReadoutText;
    } else if (showTarget && vocalLevelDb > mLowRangeDB) {
        style.mFGColor = statusColour();
    }
    g.DrawText(style, readoutString().c_str(), readoutRect());
}

void LevelMeterControl::drawBandEdges(IGraphics& g) {
    const IRECT& t = GetTrackBounds(0);
    const float w = t.W();
    const float thickness = active() ? std::max(1.f, 0.09f * w) : std::max(1.f, 0.06f * w);
    const IColor& c = active() ? edgeColourActive : edgeColour;
    for (const float db : {targetDb + toleranceDb, targetDb - toleranceDb}) {
        const float y = yForDb(db);
        g.FillRect(c,
                   IRECT(t.L - kEdgeOverhang * w, y - 0.5f * thickness, t.R + kEdgeOverhang * w, y + 0.5f * thickness));
    }
}

void LevelMeterControl::DrawPeak(IGraphics& g, const IRECT&, int chIdx, bool) {
    if (showTarget)
        drawLevelInBand(g, chIdx);
    const double peak = GetPeakValue(chIdx);
    double p = peak;
    if (p < 0.0)
        return;
    if (p > 1.0)
        p = 1.0;
    if (!(p >= 0.0001)) // also a NaN
        return;
    const IRECT& t = GetTrackBounds(chIdx);
    const float h = std::max(1.f, 0.12f * t.W());
    const float y = t.B - static_cast<float>(p) * t.H();
    const double db = std::isfinite(peak) ? mLowRangeDB + (mHighRangeDB - mLowRangeDB) * p : mLowRangeDB;
    g.FillRect(db >= 0.0 ? peakOverColour : peakColour, IRECT(t.L, y - 0.5f * h, t.R, y + 0.5f * h));
}

void LevelMeterControl::drawLevelInBand(IGraphics& g, int channel) {
    const double v = GetValue(channel);
    if (!(v > 0.0))
        return;
    const IRECT& t = GetTrackBounds(channel);
    const float top = std::max(t.B - static_cast<float>(v) * t.H(), yForDb(targetDb + toleranceDb));
    const float bottom = std::min(yForDb(targetDb - toleranceDb), t.B);
    if (bottom > top)
        g.FillRect(active() ? inBandShadeActive : inBandShade, IRECT(t.L, top, t.R, bottom));
}

std::string LevelMeterControl::readoutString() const {
    if (active())
        return "target " + formatFixed(targetDb, 1);
    const double p = GetPeakValue(0);
    if (!std::isfinite(p))
        return "-inf";
    const double db = mLowRangeDB + (mHighRangeDB - mLowRangeDB) * std::clamp(p, 0.0, 1.0);
    if (db <= mLowRangeDB + 0.5)
        return "-inf";
    return formatFixed(db, 1) + " dB";
}

} // namespace brackmoore::controls

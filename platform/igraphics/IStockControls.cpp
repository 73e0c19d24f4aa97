#include "igraphics/IStockControls.h"

#include <algorithm>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IParamText.h"

namespace iplug::igraphics {

namespace d = defaults;

IText DefaultText() { return IText(d::kDefaultTextSize, d::kDefaultTextColor, "Roboto-Regular"); }

// ---------------------------------------------------------------- panel

IPanelControl::IPanelControl(const IRECT& bounds, const IColor& color, bool drawFrame)
    : IControl(bounds), mColor(color), mDrawFrame(drawFrame) {}

void IPanelControl::Draw(IGraphics& g) {
    g.FillRect(mColor, mRECT);
    if (mDrawFrame)
        g.DrawRect(d::kStyleColors[kFR], mRECT);
}

// ---------------------------------------------------------------- text

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr) {
    mText = text;
    mIgnoreMouse = true;
}

void ITextControl::OnAttached() {
    if (mSetBoundsBasedOnStr)
        SetBoundsBasedOnStr();
}

void ITextControl::SetStr(const char* str) {
    const std::string s = str ? str : "";
    if (s == mStr)
        return;
    mStr = s;
    if (mSetBoundsBasedOnStr)
        SetBoundsBasedOnStr();
    SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr() {
    if (!GetUI())
        return;
    IRECT r = mRECT;
    GetUI()->MeasureText(mText, mStr.c_str(), r);
    SetTargetAndDrawRECTs(r);
}

void ITextControl::Draw(IGraphics& g) {
    if (!mBGColor.IsTransparent())
        g.FillRect(mBGColor, mRECT);
    if (!mStr.empty())
        g.DrawText(mText, mStr.c_str(), mRECT);
}

// ---------------------------------------------------------------- caption

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel) {
    mVals[0].paramIdx = paramIdx;
    mIgnoreMouse = false;
}

std::string ICaptionControl::GetCaption() const {
    const IParam* p = GetParam();
    if (!p)
        return mStr;
    WDL_String s;
    const double v = GetValue();
    p->GetDisplay(v, true, s);
    std::string out = s.Str();
    if (mShowParamLabel && *p->GetLabel() && !p->GetDisplayText(p->FromNormalized(v))) {
        out += ' ';
        out += p->GetLabel();
    }
    return out;
}

void ICaptionControl::Draw(IGraphics& g) {
    if (!mBGColor.IsTransparent())
        g.FillRect(mBGColor, mRECT);
    const std::string s = GetCaption();
    if (!s.empty())
        g.DrawText(mText, s.c_str(), mRECT);
}

void ICaptionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    const IParam* p = GetParam();
    if (!p || !GetUI() || !d::kCaptionClickEditsValue)
        return;
    if (p->NDisplayTexts() > 0 && (p->Type() == IParam::kTypeEnum || p->Type() == IParam::kTypeBool)) {
        mMenu.Clear();
        const double current = p->Value();
        for (int i = 0; i < p->NDisplayTexts(); ++i) {
            double v = 0.0;
            const char* t = p->GetDisplayTextAtIdx(i, &v);
            IPopupMenu::Item* item = mMenu.AddItem(t ? t : "");
            item->SetTag(i);
            item->SetChecked(v == current);
        }
        GetUI()->CreatePopupMenu(*this, mMenu, mRECT, 0);
        return;
    }
    if (GetUI()->IsTextEntryOpen())
        return;
    WDL_String s;
    p->GetDisplay(GetValue(), true, s, false);
    if (GetTextEntryLength() <= 0)
        SetTextEntryLength(d::kCaptionEntryLength);
    GetUI()->CreateTextEntry(*this, mText, mRECT, s.Get(), 0);
}

void ICaptionControl::CommitValue(double normalized, int valIdx) {
    const int p = GetParamIdx(valIdx);
    if (p <= kNoParameter || !GetDelegate())
        return;
    GetDelegate()->BeginInformHostOfParamChangeFromUI(p);
    SetValue(normalized, valIdx);
    SetDirty(true, valIdx);
    GetDelegate()->EndInformHostOfParamChangeFromUI(p);
}

void ICaptionControl::OnTextEntryCompletion(const char* text, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!p || !text)
        return;
    if (auto v = ParamNormalizedFromText(*p, text))
        CommitValue(*v, valIdx);
    SetDirty(false);
}

void ICaptionControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!p || !menu || !menu->GetChosenItem())
        return;
    double v = 0.0;
    if (p->GetDisplayTextAtIdx(menu->GetChosenItem()->GetTag(), &v))
        CommitValue(p->ToNormalized(v), valIdx);
}

// ---------------------------------------------------------------- SVG

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg, bool) : IControl(bounds), mSVG(svg) {}

void ISVGControl::Draw(IGraphics& g) { g.DrawSVG(mSVG, mRECT); }

// ---------------------------------------------------------------- vector base

IRECT IVectorBase::MakeRects(const IRECT& parent) {
    IRECT r = parent;
    mLabelBounds = IRECT();
    mValueBounds = IRECT();
    if (mStyle.showLabel && !mLabelStr.empty() && !mLabelInWidget) {
        mLabelBounds = r.GetFromTop(mStyle.labelText.mSize * 1.4f);
        r = r.GetReducedFromTop(mLabelBounds.H());
    }
    if (mStyle.showValue && !mValueInWidget) {
        mValueBounds = r.GetFromBottom(mStyle.valueText.mSize * 1.4f);
        r = r.GetReducedFromBottom(mValueBounds.H());
    }
    if (mStyle.widgetFrac < 1.f && mStyle.widgetFrac > 0.f)
        r = r.GetCentredInside(r.W() * mStyle.widgetFrac, r.H() * mStyle.widgetFrac);
    if (mValueInWidget && mStyle.showValue)
        mValueBounds = r.GetCentredRow(mStyle.valueText.mSize * 1.4f);
    mWidgetBounds = r;
    return r;
}

void IVectorBase::DrawBackground(IGraphics& g, const IRECT& r) const {
    if (!GetColor(kBG).IsTransparent())
        g.FillRect(GetColor(kBG), r);
}

void IVectorBase::DrawLabel(IGraphics& g) const {
    if (mStyle.showLabel && !mLabelStr.empty() && !mLabelBounds.Empty())
        g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds);
}

void IVectorBase::DrawValue(IGraphics& g, bool) const {
    if (mStyle.showValue && !mValueStr.empty() && !mValueBounds.Empty())
        g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds);
}

void IVectorBase::DrawFrame(IGraphics& g, const IRECT& r) const {
    if (mStyle.drawFrame)
        g.DrawRect(GetColor(kFR), r, nullptr, mStyle.frameThickness);
}

namespace {
// The shown value text of a bound parameter.
std::string ValueText(const IControl& c) {
    const IParam* p = c.GetParam();
    return p ? ParamValueText(*p, true) : std::string();
}
// Keeps a stepped parameter's value on its steps.
double Snapped(const IControl& c, double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (const IParam* p = c.GetParam(); p && p->GetStepped())
        return p->ToNormalized(p->FromNormalized(v));
    return v;
}
} // namespace

// ---------------------------------------------------------------- slider

IVSliderControl::IVSliderControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueIsEditable, EDirection dir, double gearing, float handleSize,
                                 float trackSize, bool handleInsideTrack, float handleXOffset, float handleYOffset)
    : IControl(bounds, paramIdx), IVectorBase(style), mDirection(dir), mGearing(gearing > 0 ? gearing : 1.0),
      mHandleSize(handleSize), mTrackSize(trackSize), mHandleInsideTrack(handleInsideTrack),
      mHandleXOffset(handleXOffset), mHandleYOffset(handleYOffset), mValueIsEditable(valueIsEditable) {
    mLabelStr = label ? label : "";
    mText = style.valueText;
}

void IVSliderControl::OnResize() {
    const IRECT w = MakeRects(mRECT);
    const float inset = mHandleInsideTrack ? 0.f : 0.5f * mHandleSize;
    if (mDirection == EDirection::Vertical)
        mTrackBounds = IRECT(w.MW() - 0.5f * mTrackSize, w.T + inset, w.MW() + 0.5f * mTrackSize, w.B - inset);
    else
        mTrackBounds = IRECT(w.L + inset, w.MH() - 0.5f * mTrackSize, w.R - inset, w.MH() + 0.5f * mTrackSize);
    SetDirty(false);
}

IRECT IVSliderControl::GetFilledTrack(double value) const {
    const float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
    const IRECT& t = mTrackBounds;
    if (mDirection == EDirection::Vertical)
        return IRECT(t.L, t.B - v * t.H(), t.R, t.B);
    return IRECT(t.L, t.T, t.L + v * t.W(), t.B);
}

IRECT IVSliderControl::GetHandleBounds(double value) const {
    const float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
    const IRECT& t = mTrackBounds;
    const float cx = mDirection == EDirection::Vertical ? t.MW() : t.L + v * t.W();
    const float cy = mDirection == EDirection::Vertical ? t.B - v * t.H() : t.MH();
    const float h = 0.5f * mHandleSize;
    return IRECT(cx - h + mHandleXOffset, cy - h + mHandleYOffset, cx + h + mHandleXOffset, cy + h + mHandleYOffset);
}

void IVSliderControl::DrawTrack(IGraphics& g, const IRECT& filledArea) {
    g.FillRect(GetColor(kSH), mTrackBounds);
    if (filledArea.H() > 0.f && filledArea.W() > 0.f)
        g.FillRect(GetColor(kX1), filledArea);
}

void IVSliderControl::DrawHandle(IGraphics& g, const IRECT& bounds) {
    g.FillEllipse(GetMouseIsDown() ? GetColor(kPR) : GetColor(kFG), bounds);
    if (mStyle.drawFrame)
        g.DrawEllipse(GetColor(kFR), bounds, nullptr, mStyle.frameThickness);
}

void IVSliderControl::Draw(IGraphics& g) {
    DrawBackground(g, mRECT);
    DrawTrack(g, GetFilledTrack(GetValue()));
    DrawHandle(g, GetHandleBounds(GetValue()));
    DrawLabel(g);
    mValueStr = ValueText(*this);
    DrawValue(g, mMouseIsOver);
    DrawFrame(g, mRECT);
}

double IVSliderControl::ValueAt(float x, float y) const {
    const IRECT& t = mTrackBounds;
    if (mDirection == EDirection::Vertical)
        return t.H() > 0.f ? (t.B - y) / t.H() : 0.0;
    return t.W() > 0.f ? (x - t.L) / t.W() : 0.0;
}

void IVSliderControl::SetValueSnapped(double v) {
    const double s = Snapped(*this, v);
    if (s != GetValue()) {
        SetValue(s);
        SetDirty(true);
    } else {
        SetDirty(false);
    }
}

void IVSliderControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    if (mValueIsEditable && mStyle.showValue && mValueBounds.Contains(x, y)) {
        PromptUserInput(mValueBounds);
        return;
    }
    // A press on the handle keeps the value; elsewhere the value jumps there.
    if (!mod.S && !GetHandleBounds(GetValue()).Contains(x, y))
        SetValueSnapped(ValueAt(x, y));
    else
        SetDirty(false);
}

void IVSliderControl::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }

void IVSliderControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
    const float len = mDirection == EDirection::Vertical ? mTrackBounds.H() : mTrackBounds.W();
    if (len <= 0.f)
        return;
    const double delta = (mDirection == EDirection::Vertical ? -dY : dX) / len;
    SetValueSnapped(GetValue() + (mod.S ? delta / mGearing : delta));
}

void IVSliderControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    SetValueSnapped(GetValue() + d * defaults::kWheelStep * (mod.S ? 0.1 : 1.0));
}

void IVSliderControl::OnTextEntryCompletion(const char* text, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!p || !text || !GetDelegate())
        return;
    if (auto v = ParamNormalizedFromText(*p, text)) {
        GetDelegate()->BeginInformHostOfParamChangeFromUI(GetParamIdx(valIdx));
        SetValue(*v, valIdx);
        SetDirty(true, valIdx);
        GetDelegate()->EndInformHostOfParamChangeFromUI(GetParamIdx(valIdx));
    }
}

// ---------------------------------------------------------------- knob

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing, float trackSize)
    : IControl(bounds, paramIdx), IVectorBase(style, false, valueInWidget), mAngle1(a1), mAngle2(a2),
      mAnchorAngle(aAnchor), mDirection(direction), mGearing(gearing > 0 ? gearing : 1.0), mTrackSize(trackSize),
      mValueIsEditable(valueIsEditable) {
    mLabelStr = label ? label : "";
    mText = style.valueText;
}

void IVKnobControl::OnResize() {
    MakeRects(mRECT);
    SetDirty(false);
}

float IVKnobControl::GetIndicatorRadius() const {
    const float half = 0.5f * std::min(mWidgetBounds.W(), mWidgetBounds.H());
    return std::max(0.f, half * defaults::kKnobTrackFrac - 0.5f * mTrackSize);
}

void IVKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
    if (mTrackSize <= 0.f)
        return;
    const float a = std::min(angle, mAnchorAngle), b = std::max(angle, mAnchorAngle);
    if (b > a)
        g.DrawArc(GetColor(kX1), cx, cy, radius, a, b, nullptr, mTrackSize);
}

void IVKnobControl::DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius) {
    const double rad = (angle - 90.0) * M_PI / 180.0;
    const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
    const float r0 = radius * defaults::kKnobPointerInner, r1 = radius * defaults::kKnobPointerOuter;
    g.DrawLine(GetColor(kFR), cx + c * r0, cy + s * r0, cx + c * r1, cy + s * r1, nullptr,
               defaults::kKnobPointerThickness);
}

void IVKnobControl::Draw(IGraphics& g) {
    DrawBackground(g, mRECT);
    const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
    const float radius = GetIndicatorRadius();
    const float angle = mAngle1 + static_cast<float>(std::clamp(GetValue(), 0.0, 1.0)) * (mAngle2 - mAngle1);
    DrawIndicatorTrack(g, angle, cx, cy, radius);
    const float body = radius * defaults::kKnobBodyFrac;
    g.FillCircle(GetMouseIsDown() ? GetColor(kPR) : GetColor(kFG), cx, cy, body);
    if (mStyle.drawFrame)
        g.DrawCircle(GetColor(kFR), cx, cy, body, nullptr, mStyle.frameThickness);
    DrawPointer(g, angle, cx, cy, body);
    DrawLabel(g);
    mValueStr = ValueText(*this);
    DrawValue(g, mMouseIsOver);
}

void IVKnobControl::OnMouseDown(float x, float y, const IMouseMod&) {
    if (mValueIsEditable && mStyle.showValue && mValueBounds.Contains(x, y))
        PromptUserInput(mValueBounds);
    SetDirty(false);
}

void IVKnobControl::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }

void IVKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
    const float size = mDirection == EDirection::Vertical ? mRECT.H() : mRECT.W();
    if (size <= 0.f)
        return;
    double delta = (mDirection == EDirection::Vertical ? -dY : dX) / (size * mGearing);
    if (mod.S)
        delta /= defaults::kFineDragFactor;
    const double v = Snapped(*this, GetValue() + delta);
    if (v != GetValue()) {
        SetValue(v);
        SetDirty(true);
    }
}

void IVKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    const double v = Snapped(*this, GetValue() + d * defaults::kWheelStep * (mod.S ? 0.1 : 1.0));
    if (v != GetValue()) {
        SetValue(v);
        SetDirty(true);
    }
}

void IVKnobControl::OnTextEntryCompletion(const char* text, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!p || !text || !GetDelegate())
        return;
    if (auto v = ParamNormalizedFromText(*p, text)) {
        GetDelegate()->BeginInformHostOfParamChangeFromUI(GetParamIdx(valIdx));
        SetValue(*v, valIdx);
        SetDirty(true, valIdx);
        GetDelegate()->EndInformHostOfParamChangeFromUI(GetParamIdx(valIdx));
    }
}

// ---------------------------------------------------------------- tracks

IVTrackControlBase::IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style, int maxNTracks,
                                       EDirection dir, std::initializer_list<const char*> trackNames)
    : IControl(bounds), IVectorBase(style), mMaxNTracks(std::max(1, maxNTracks)), mDirection(dir) {
    SetNVals(mMaxNTracks);
    for (auto& v : mVals) v.paramIdx = kNoParameter;
    for (const char* n : trackNames) mTrackNames.emplace_back(n ? n : "");
    mLabelStr = label ? label : "";
}

void IVTrackControlBase::OnResize() {
    mStyle.showValue = false;
    MakeTrackRects(MakeRects(mRECT));
    SetDirty(false);
}

void IVTrackControlBase::MakeTrackRects(const IRECT& bounds) {
    mTrackBounds.clear();
    const int n = mMaxNTracks;
    for (int i = 0; i < n; ++i) {
        if (mDirection == EDirection::Vertical) {
            const float w = bounds.W() / n;
            mTrackBounds.emplace_back(bounds.L + i * w, bounds.T, bounds.L + (i + 1) * w, bounds.B);
        } else {
            const float h = bounds.H() / n;
            mTrackBounds.emplace_back(bounds.L, bounds.T + i * h, bounds.R, bounds.T + (i + 1) * h);
        }
    }
}

IRECT IVTrackControlBase::GetTrackFill(int ch, double v) const {
    const IRECT& r = mTrackBounds[static_cast<size_t>(ch)];
    const float f = static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0));
    if (mDirection == EDirection::Vertical)
        return IRECT(r.L, r.B - f * r.H(), r.R, r.B);
    return IRECT(r.L, r.T, r.L + f * r.W(), r.B);
}

int IVTrackControlBase::HitTestTracks(float x, float y) const {
    for (int i = 0; i < NTracks(); ++i)
        if (mTrackBounds[static_cast<size_t>(i)].Contains(x, y))
            return i;
    return -1;
}

void IVTrackControlBase::DrawTrackBackground(IGraphics& g, const IRECT& r, int) {
    if (!GetColor(kBG).IsTransparent())
        g.FillRect(GetColor(kBG), r);
}

void IVTrackControlBase::DrawTrackHandle(IGraphics& g, const IRECT& r, int chIdx, bool) {
    const IRECT fill = GetTrackFill(chIdx, GetValue(chIdx));
    if (fill.W() <= 0.f || fill.H() <= 0.f)
        return;
    g.FillRect(GetColor(kFG), fill);
    if (chIdx == mMouseOverTrack)
        g.FillRect(GetColor(kHL), fill);
}

void IVTrackControlBase::DrawTrack(IGraphics& g, const IRECT& r, int chIdx) {
    DrawTrackBackground(g, r, chIdx);
    DrawTrackHandle(g, r, chIdx, false);
    DrawPeak(g, r, chIdx, false);
}

void IVTrackControlBase::DrawWidget(IGraphics& g) {
    for (int i = 0; i < NTracks(); ++i) DrawTrack(g, mTrackBounds[static_cast<size_t>(i)], i);
}

void IVTrackControlBase::Draw(IGraphics& g) {
    DrawBackground(g, mRECT);
    DrawWidget(g);
    DrawLabel(g);
    DrawFrame(g, mWidgetBounds);
}

void IVTrackControlBase::OnMouseOver(float x, float y, const IMouseMod& mod) {
    const int t = HitTestTracks(x, y);
    if (t != mMouseOverTrack) {
        mMouseOverTrack = t;
        SetDirty(false);
    }
    IControl::OnMouseOver(x, y, mod);
}

void IVTrackControlBase::OnMouseOut() {
    if (mMouseOverTrack != -1) {
        mMouseOverTrack = -1;
        SetDirty(false);
    }
    IControl::OnMouseOut();
}

} // namespace iplug::igraphics

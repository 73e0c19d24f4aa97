#include "igraphics/IControl.h"

#include <algorithm>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsDefaults.h"
#include "igraphics/IParamText.h"
#include "iplug/IParam.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc)) {
    mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, const std::vector<int>& params, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc)) {
    for (int p : params) mVals.push_back({p, 0.0});
    if (mVals.empty())
        mVals.push_back({kNoParameter, 0.0});
}

void IControl::SetAttached(IGraphics* g, IGEditorDelegate* d, int tag, const char* group) {
    mGraphics = g;
    mDelegate = d;
    mTag = tag;
    mGroup = group ? group : "";
}

void IControl::SetNVals(int n) { mVals.resize(static_cast<size_t>(std::max(1, n))); }

int IControl::AddValueSlot(int paramIdx, double value) {
    mVals.push_back({paramIdx, value});
    return NVals() - 1;
}

void IControl::SetValue(double value, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals())
        mVals[static_cast<size_t>(valIdx)].value = value;
}

double IControl::GetValue(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

int IControl::GetParamIdx(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (valIdx < 0 || valIdx >= NVals())
        return;
    mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
    if (const IParam* p = GetParam(valIdx))
        mVals[static_cast<size_t>(valIdx)].value = p->GetNormalized();
    SetDirty(false);
}

int IControl::LinkedToParam(int paramIdx) const {
    if (paramIdx <= kNoParameter)
        return kNoValIdx;
    for (int v = 0; v < NVals(); ++v)
        if (mVals[static_cast<size_t>(v)].paramIdx == paramIdx)
            return v;
    return kNoValIdx;
}

const IParam* IControl::GetParam(int valIdx) const { return GetParamByIndex(GetParamIdx(valIdx)); }

const IParam* IControl::GetParamByIndex(int paramIdx) const {
    if (paramIdx <= kNoParameter || !mDelegate || paramIdx >= mDelegate->NParams())
        return nullptr;
    return static_cast<const IEditorDelegate*>(mDelegate)->GetParam(paramIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
    mDirty = true;
    if (!triggerAction)
        return;
    for (int v = 0; v < NVals(); ++v) {
        if (valIdx != kNoValIdx && v != valIdx)
            continue;
        const int p = GetParamIdx(v);
        if (p <= kNoParameter || !mDelegate)
            continue;
        const double value = GetValue(v);
        mDelegate->SendParameterValueFromUI(p, value);
        // Other controls showing the same parameter follow at once.
        if (mGraphics) {
            mGraphics->ForControlWithParam(p, [&](IControl& c) {
                if (&c == this)
                    return;
                const int idx = c.LinkedToParam(p);
                if (idx != kNoValIdx && c.GetValue(idx) != value) {
                    c.SetValue(value, idx);
                    c.SetDirty(false);
                }
            });
        }
    }
    if (mActionFunc)
        mActionFunc(this);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
    if (mMouseIsDown)
        return;
    if (GetValue(valIdx) != value) {
        SetValue(value, valIdx);
        SetDirty(false);
    }
}

void IControl::SetValueToDefault(int valIdx) {
    for (int v = 0; v < NVals(); ++v) {
        if (valIdx != kNoValIdx && v != valIdx)
            continue;
        if (const IParam* p = GetParam(v)) {
            SetValue(p->GetDefault(true), v);
            SetDirty(true, v);
        }
    }
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    const int v = GetValIdxForPos(x, y);
    if (v != kNoValIdx)
        SetValueToDefault(v);
}

void IControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    if (!mMouseIsOver) {
        mMouseIsOver = true;
        SetDirty(false);
    }
}

void IControl::OnMouseOut() {
    if (mMouseIsOver) {
        mMouseIsOver = false;
        SetDirty(false);
    }
}

void IControl::Hide(bool hide) {
    if (mHide == hide)
        return;
    mHide = hide;
    mDirty = true;
    if (mGraphics)
        mGraphics->SetAllControlsDirty(); // what lay beneath shows again
}

void IControl::PromptUserInput(const IRECT& bounds, int valIdx) {
    const IParam* p = GetParam(valIdx);
    if (!p || !mGraphics || mGraphics->IsTextEntryOpen())
        return;
    const std::string text = ParamValueText(*p, false);
    IText style = mText;
    if (mTextEntryLength <= 0)
        mTextEntryLength = defaults::kCaptionEntryLength;
    mGraphics->CreateTextEntry(*this, style, bounds, text.c_str(), valIdx);
}

} // namespace iplug::igraphics

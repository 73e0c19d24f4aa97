#include "igraphics/IGEditorDelegate.h"

#include <algorithm>
#include <cmath>

#include "igraphics/IGraphics.h"
#include "igraphics/IGraphicsEditorView.h"
#include "igraphics/IGraphicsX11.h"
#include "igraphics/IParamText.h"
#include "igraphics/IStockControls.h"
#include "iplug/IParam.h"

namespace iplug::igraphics {

namespace {
constexpr int kCanvasW = 542, kCanvasH = 476;

// What the editor shows when the plug-in installs no layout of its own.
void PlaceholderLayout(IGraphics* g) {
    g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g->AttachPanelBackground(IPattern(IColor(255, 10, 10, 10)));
    g->AttachControl(
        new ITextControl(g->GetBounds(), "TAMBERLY", IText(23.f, IColor(255, 250, 250, 250), "Roboto-Regular")));
}
} // namespace

IGEditorDelegate::IGEditorDelegate() = default;

IGEditorDelegate::~IGEditorDelegate() {
    if (mView)
        mView->DelegateGone();
    mGraphics.reset();
}

void IGEditorDelegate::LayoutUI(IGraphics* g) {
    if (!g)
        return;
    if (mLayoutFunc)
        mLayoutFunc(g);
    else
        PlaceholderLayout(g);
}

void* IGEditorDelegate::OpenWindow(void* parentWindow, Steinberg::Linux::IRunLoop* runLoop) {
    CloseWindow();
    IGraphics* g = nullptr;
    if (mMakeGraphicsFunc) {
        g = mMakeGraphicsFunc();
    } else {
        float s = 1.f;
        if (GetEditorWidth() > 0 && GetEditorHeight() > 0)
            s = std::min(GetEditorWidth() / static_cast<float>(kCanvasW),
                         GetEditorHeight() / static_cast<float>(kCanvasH));
        g = MakeGraphics(*this, kCanvasW, kCanvasH, 60, s);
    }
    if (!g)
        return nullptr;
    mGraphics.reset(g);
    g->RemoveAllControls(); // the layout always starts from an empty context
    LayoutUI(g);
    g->SetAllControlsDirty();
    if (!parentWindow)
        return g;
    std::unique_ptr<IGraphicsX11> window = IGraphicsX11::Create(*g, parentWindow, runLoop);
    if (!window) {
        mGraphics.reset();
        return nullptr;
    }
    void* handle = window->GetHandle();
    g->SetPlatformWindow(std::move(window));
    g->OnTimerTick();
    return handle;
}

void IGEditorDelegate::CloseWindow() { mGraphics.reset(); }

void IGEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue) {
    if (!mGraphics)
        return;
    if (IControl* c = mGraphics->GetControlWithTag(ctrlTag))
        c->SetValueFromDelegate(normalizedValue, 0);
}

void IGEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) {
    if (!mGraphics)
        return;
    if (IControl* c = mGraphics->GetControlWithTag(ctrlTag))
        c->OnMsgFromDelegate(msgTag, dataSize, pData);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    if (mGraphics) {
        double v = value;
        if (!normalized) {
            const IParam* p = paramIdx >= 0 && paramIdx < NParams() ? GetParam(paramIdx) : nullptr;
            v = p ? p->ToNormalized(value) : value;
        }
        mGraphics->ForControlWithParam(paramIdx, [&](IControl& c) {
            const int idx = c.LinkedToParam(paramIdx);
            if (idx != kNoValIdx)
                c.SetValueFromDelegate(v, idx);
        });
    }
    OnParamChangeUI(paramIdx, kDelegate);
}

Steinberg::IPlugView* IGEditorDelegate::CreateEditorView() {
    if (mView)
        mView->DelegateGone();
    mView = new IGraphicsEditorView(*this);
    return mView;
}

Steinberg::IPlugView* IGEditorDelegate::GetActiveView() const { return mView; }

void IGEditorDelegate::ViewDestroyed(IGraphicsEditorView* view) {
    if (mView == view)
        mView = nullptr;
}

bool IGEditorDelegate::EditorResize(int width, int height) {
    bool ok = true;
    if (mView)
        ok = mView->RequestResize(width, height);
    SetEditorSize(width, height);
    return ok;
}

} // namespace iplug::igraphics

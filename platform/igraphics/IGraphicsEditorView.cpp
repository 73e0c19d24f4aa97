#include "igraphics/IGraphicsEditorView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"

namespace iplug::igraphics {

using namespace Steinberg;

namespace {
constexpr int kDefaultW = 542, kDefaultH = 476;

// The host's key codes (VST3 virtual key codes) the toolkit handles.
int KeyFromVST3(int16 keyCode) {
    switch (keyCode) {
    case 1: return kVK_BACK;
    case 2: return kVK_TAB;
    case 4:
    case 19: return kVK_RETURN;
    case 6: return kVK_ESCAPE;
    case 9: return kVK_END;
    case 10: return kVK_HOME;
    case 11: return kVK_LEFT;
    case 12: return kVK_UP;
    case 13: return kVK_RIGHT;
    case 14: return kVK_DOWN;
    case 22: return kVK_DELETE;
    default: return kVK_NONE;
    }
}

IMouseMod ModFromFlags(int32 flags) {
    IMouseMod m;
    m.R = (flags & kHeadlessRight) != 0;
    m.L = !m.R || (flags & kHeadlessLeft) != 0;
    m.S = (flags & kHeadlessShift) != 0;
    m.C = (flags & kHeadlessControl) != 0;
    m.A = (flags & kHeadlessAlt) != 0;
    return m;
}
} // namespace

IGraphicsEditorView::IGraphicsEditorView(IGEditorDelegate& dlg) : mDelegate(&dlg) {}

IGraphicsEditorView::~IGraphicsEditorView() {
    if (mDelegate && (mAttached || mHeadless))
        mDelegate->CloseWindow();
    if (mDelegate)
        mDelegate->ViewDestroyed(this);
}

void IGraphicsEditorView::DelegateGone() { mDelegate = nullptr; }

tresult IGraphicsEditorView::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPlugView::iid)) {
        *obj = static_cast<IPlugView*>(this);
    } else if (iidEqual(iid, IHeadlessEditor::iid)) {
        *obj = static_cast<IHeadlessEditor*>(this);
    } else {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

uint32 IGraphicsEditorView::addRef() { return ++mRefs; }

uint32 IGraphicsEditorView::release() {
    const uint32 n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

tresult IGraphicsEditorView::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult IGraphicsEditorView::attached(void* parent, FIDString type) {
    if (!mDelegate || !parent || isPlatformTypeSupported(type) != kResultTrue || mAttached || mHeadless)
        return kResultFalse;
    Linux::IRunLoop* runLoop = queryInterfaceAs<Linux::IRunLoop>(mFrame);
    void* handle = mDelegate->OpenWindow(parent, runLoop);
    if (runLoop)
        runLoop->release(); // the host keeps its run loop alive while the frame lives
    if (!handle)
        return kResultFalse;
    mAttached = true;
    return kResultOk;
}

tresult IGraphicsEditorView::removed() {
    if (mDelegate && mAttached)
        mDelegate->CloseWindow();
    mAttached = false;
    return kResultOk;
}

tresult IGraphicsEditorView::onWheel(float) { return kResultFalse; }

tresult IGraphicsEditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    IGraphics* g = mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g || !(g->IsTextEntryOpen() || g->IsPopupMenuOpen()))
        return kResultFalse;
    IKeyPress k;
    k.vk = KeyFromVST3(keyCode);
    k.mod.S = (modifiers & 1) != 0;
    k.mod.A = (modifiers & 2) != 0;
    k.mod.C = (modifiers & 8) != 0;
    if (k.vk == kVK_NONE && key >= 0x20) {
        const uint32_t cp = key;
        if (cp < 0x80) {
            k.utf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            k.utf8 += static_cast<char>(0xC0 | (cp >> 6));
            k.utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            k.utf8 += static_cast<char>(0xE0 | (cp >> 12));
            k.utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            k.utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    if (k.vk == kVK_NONE && k.utf8.empty())
        return kResultFalse;
    return g->OnKeyDown(k) ? kResultTrue : kResultFalse;
}

tresult IGraphicsEditorView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult IGraphicsEditorView::getSize(ViewRect* size) {
    if (!size)
        return kInvalidArgument;
    int w = kDefaultW, h = kDefaultH;
    if (mDelegate) {
        if (IGraphics* g = mDelegate->GetUI()) {
            w = g->WindowWidth();
            h = g->WindowHeight();
        } else if (mDelegate->GetEditorWidth() > 0 && mDelegate->GetEditorHeight() > 0) {
            w = mDelegate->GetEditorWidth();
            h = mDelegate->GetEditorHeight();
        }
    }
    *size = ViewRect(0, 0, w, h);
    return kResultOk;
}

tresult IGraphicsEditorView::onSize(ViewRect* newSize) {
    if (!newSize)
        return kInvalidArgument;
    if (mDelegate)
        mDelegate->OnParentWindowResize(newSize->getWidth(), newSize->getHeight());
    return kResultOk;
}

tresult IGraphicsEditorView::onFocus(TBool) { return kResultOk; }

tresult IGraphicsEditorView::setFrame(IPlugFrame* frame) {
    mFrame = frame;
    return kResultOk;
}

tresult IGraphicsEditorView::canResize() { return kResultTrue; }

tresult IGraphicsEditorView::checkSizeConstraint(ViewRect* rect) {
    if (!rect)
        return kInvalidArgument;
    int w = rect->getWidth(), h = rect->getHeight();
    if (mDelegate)
        mDelegate->ConstrainEditorResize(w, h);
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return kResultTrue;
}

bool IGraphicsEditorView::RequestResize(int width, int height) {
    if (!mFrame || !mAttached)
        return false;
    ViewRect r(0, 0, width, height);
    return mFrame->resizeView(this, &r) == kResultOk;
}

// ---------------------------------------------------------------- headless

tresult IGraphicsEditorView::openHeadless(float scale) {
    if (!mDelegate || mAttached || mHeadless)
        return kResultFalse;
    if (!(scale > 0.f))
        scale = 1.f;
    scale = std::clamp(scale, 0.5f, 4.f);
    mSavedWidth = mDelegate->GetEditorWidth();
    mSavedHeight = mDelegate->GetEditorHeight();
    mDelegate->SetEditorSize(static_cast<int>(std::lround(kDefaultW * scale)),
                             static_cast<int>(std::lround(kDefaultH * scale)));
    if (!mDelegate->OpenWindow(nullptr, nullptr) || !mDelegate->GetUI()) {
        mDelegate->SetEditorSize(mSavedWidth, mSavedHeight);
        return kResultFalse;
    }
    IGraphics* g = mDelegate->GetUI();
    if (g->GetDrawScale() != scale)
        g->Resize(g->Width(), g->Height(), scale, false);
    mHeadless = true;
    return kResultOk;
}

tresult IGraphicsEditorView::renderPNG(const char* path) {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g || !path)
        return kResultFalse;
    return g->WritePNG(path) ? kResultOk : kResultFalse;
}

tresult IGraphicsEditorView::moveTo(float x, float y) {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g)
        return kResultFalse;
    g->OnMouseMove(x, y, IMouseMod());
    return kResultOk;
}

tresult IGraphicsEditorView::click(float x, float y, int32 flags) {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g)
        return kResultFalse;
    const IMouseMod mod = ModFromFlags(flags);
    g->OnMouseMove(x, y, IMouseMod());
    g->OnMouseDown(x, y, mod);
    g->OnMouseUp(x, y, mod);
    if (flags & kHeadlessDouble) {
        g->OnMouseDblClick(x, y, mod);
        g->OnMouseUp(x, y, mod);
    }
    return kResultOk;
}

tresult IGraphicsEditorView::drag(float x1, float y1, float x2, float y2, int32 flags) {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g)
        return kResultFalse;
    const IMouseMod mod = ModFromFlags(flags);
    g->OnMouseMove(x1, y1, IMouseMod());
    g->OnMouseDown(x1, y1, mod);
    constexpr int kSteps = 16;
    for (int i = 1; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        g->OnMouseMove(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, mod);
    }
    g->OnMouseUp(x2, y2, mod);
    return kResultOk;
}

tresult IGraphicsEditorView::typeText(const char* utf8) {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g || !g->IsTextEntryOpen())
        return kResultFalse;
    IKeyPress selectAll;
    selectAll.utf8 = "a";
    selectAll.mod.C = true;
    g->OnKeyDown(selectAll);
    g->TypeText(utf8 ? utf8 : "");
    g->CommitTextEntry();
    return kResultOk;
}

tresult IGraphicsEditorView::tick() {
    IGraphics* g = mHeadless && mDelegate ? mDelegate->GetUI() : nullptr;
    if (!g)
        return kResultFalse;
    g->OnTimerTick();
    return kResultOk;
}

tresult IGraphicsEditorView::closeHeadless() {
    if (!mHeadless || !mDelegate)
        return kResultFalse;
    mDelegate->CloseWindow();
    mDelegate->SetEditorSize(mSavedWidth, mSavedHeight);
    mHeadless = false;
    return kResultOk;
}

} // namespace iplug::igraphics

// Control list, mouse dispatch, scale and the redraw tick.

#include "igraphics/IGraphics.h"

#include <algorithm>
#include <cmath>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphicsDefaults.h"
#include "igraphics/IGraphicsOverlay.h"
#include "igraphics/IParamText.h"
#include "igraphics/IStockControls.h"

namespace iplug::igraphics {

namespace {
// Keeps removed controls alive until the outermost callback has returned.
struct DispatchScope {
    // The scope only counts, and scopes may nest, as when a mouse handler calls ForAllControls. It
    // frees nothing itself: ReleaseRemoved does nothing while the count is above zero, so it has
    // to be called after the scope's block has closed.
    explicit DispatchScope(int& depth) : d(depth) { ++d; }
    ~DispatchScope() { --d; }
    int& d;
};
} // namespace

IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale) {
    return new IGraphics(dlg, w, h, fps, scale);
}

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mDelegate(&dlg), mWidth(std::max(1, w)), mHeight(std::max(1, h)), mFPS(fps > 0 ? fps : defaults::kDefaultFPS) {
    // Written as a negated test so that NaN, zero and negative scales all become 1. NaN fails
    // every comparison, and std::clamp would not bring it into range.
    if (!(scale > 0.f))
        scale = 1.f;
    mDrawScale = std::clamp(scale, defaults::kMinDrawScale, defaults::kMaxDrawScale);
    AllocateSurface();
}

// Halves round away from zero: a canvas 542 wide at draw scale 1.25 and platform scale 1 gives
// 677.5, so the window is 678 pixels wide.
int IGraphics::WindowWidth() const { return static_cast<int>(std::lround(mWidth * mDrawScale * mPlatformScale)); }
int IGraphics::WindowHeight() const { return static_cast<int>(std::lround(mHeight * mDrawScale * mPlatformScale)); }

void IGraphics::SetPlatformWindowScale(float s) {
    // Zero, negative, NaN and unchanged values are ignored. Unlike the draw scale, an accepted
    // value is not clamped.
    if (!(s > 0.f) || s == mPlatformScale)
        return;
    mPlatformScale = s;
    AllocateSurface();
    SetAllControlsDirty();
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize) {
    if (!(scale > 0.f))
        scale = 1.f;
    scale = std::clamp(scale, defaults::kMinDrawScale, defaults::kMaxDrawScale);
    const bool canvasChanged = w > 0 && h > 0 && (w != mWidth || h != mHeight);
    if (canvasChanged) {
        mWidth = w;
        mHeight = h;
    }
    mDrawScale = scale;
    if (needsPlatformResize && mDelegate) {
        int cw = mWidth, ch = mHeight;
        mDelegate->ConstrainEditorResize(cw, ch); // consulted; the canvas stays
        mDelegate->EditorResize(WindowWidth(), WindowHeight());
    }
    AllocateSurface();
    if (mLayoutOnResize && mDelegate) {
        RemoveAllControls();
        mDelegate->LayoutUI(this);
    } else {
        for (auto& c : mControls) c->OnRescale();
    }
    SetAllControlsDirty();
}

// ---------------------------------------------------------------- controls

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group) {
    if (!control)
        return nullptr;
    control->SetAttached(this, mDelegate, tag, group);
    // A bound control starts from its parameter's value.
    for (int v = 0; v < control->NVals(); ++v)
        if (const IParam* p = control->GetParam(v))
            control->SetValue(ParamNormalized(*p), v);
    // The list owns the control from here on, so a control must be attached only once. It is
    // listed before OnAttached runs, so that callback can already look it up or attach more
    // controls; growth of the vector moves the owning pointers, not the controls.
    mControls.emplace_back(control);
    control->OnAttached();
    control->OnResize();
    control->SetDirty(false);
    return control;
}

void IGraphics::AttachPanelBackground(const IPattern& pattern) {
    auto* bg = new IPanelControl(GetBounds(), pattern.color);
    bg->SetAttached(this, mDelegate, kNoTag, "");
    bg->SetIgnoreMouse(true);
    // While mBackground is set it is the front entry, because it is inserted there and
    // AttachControl only appends. Replacing it reuses that slot; a first background shifts the
    // index of every other control up by one.
    if (mBackground) {
        mRemoved.push_back(std::move(mControls.front()));
        mControls.front().reset(bg);
    } else {
        mControls.emplace(mControls.begin(), bg);
    }
    mBackground = bg;
    mExtraDirty = GetBounds();
    ReleaseRemoved();
}

IControl* IGraphics::GetControl(int idx) const {
    return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

// Tags are not checked for duplicates when attaching, so the earliest control in the list wins.
// kNoTag matches nothing, even though untagged controls carry it.
IControl* IGraphics::GetControlWithTag(int tag) const {
    if (tag == kNoTag)
        return nullptr;
    for (auto& c : mControls)
        if (c->GetTag() == tag)
            return c.get();
    return nullptr;
}

int IGraphics::GetControlIdx(const IControl* control) const {
    for (int i = 0; i < NControls(); ++i)
        if (mControls[static_cast<size_t>(i)].get() == control)
            return i;
    return -1;
}

void IGraphics::ForgetControl(IControl* c) {
    if (mCapture == c)
        mCapture = nullptr; // its mouse-up is dropped; the gestures still end
    if (mMouseOver == c)
        mMouseOver = nullptr;
    CloseOverlaysOf(c);
}

void IGraphics::RemoveControl(IControl* control) {
    const int idx = GetControlIdx(control);
    if (idx < 0)
        return;
    ForgetControl(control);
    if (control == mBackground)
        mBackground = nullptr;
    // The rectangle is taken before ReleaseRemoved, which may destroy the control. It is needed so
    // the next tick repaints the area the control leaves behind.
    const IRECT r = control->GetRECT();
    mRemoved.push_back(std::move(mControls[static_cast<size_t>(idx)]));
    mControls.erase(mControls.begin() + idx);
    MarkOverlayDirty(r.Empty() ? IRECT() : r.GetPadded(2.f));
    ReleaseRemoved();
}

void IGraphics::RemoveControlWithTag(int tag) {
    if (IControl* c = GetControlWithTag(tag))
        RemoveControl(c);
}

// May be called from a control's own handler: the controls move to mRemoved, and the one whose
// handler is running stays alive until the outermost dispatch has ended.
void IGraphics::RemoveAllControls() {
    for (auto& c : mControls) {
        ForgetControl(c.get());
        mRemoved.push_back(std::move(c));
    }
    mControls.clear();
    mBackground = nullptr;
    mCapture = nullptr;
    mMouseOver = nullptr;
    mExtraDirty = GetBounds();
    ReleaseRemoved();
}

// For example, a control removed inside its OnMouseDown is kept because the depth is 1. When the
// scope closes the depth is 0, and the call at the end of IGraphics::OnMouseDown frees it.
void IGraphics::ReleaseRemoved() {
    if (mDispatchDepth == 0)
        mRemoved.clear();
}

void IGraphics::SetAllControlsDirty() {
    for (auto& c : mControls) c->SetDirty(false);
    mExtraDirty = GetBounds();
}

void IGraphics::SetAllControlsClean() {
    for (auto& c : mControls) c->ClearDirty();
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func) {
    if (paramIdx <= kNoParameter)
        return;
    DispatchScope scope(mDispatchDepth);
    // Walks by index and reads the size anew each round, since func may attach controls and so
    // reallocate the vector, which would invalidate iterators.
    for (size_t i = 0; i < mControls.size(); ++i) {
        IControl* c = mControls[i].get();
        if (c->LinkedToParam(paramIdx) != kNoValIdx)
            func(*c);
    }
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func) {
    DispatchScope scope(mDispatchDepth);
    for (size_t i = 0; i < mControls.size(); ++i) func(*mControls[i]);
}

// ---------------------------------------------------------------- mouse

IControl* IGraphics::GetMouseControl(float x, float y) const {
    // Goes from the last attached control to the first, since later ones are drawn on top. Hidden,
    // disabled and mouse-ignoring controls are passed over, so the click reaches whatever lies
    // beneath them.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        IControl* c = it->get();
        if (c->IsHidden() || c->GetIgnoreMouse() || c->IsDisabled())
            continue;
        if (c->IsHit(x, y))
            return c;
    }
    return nullptr;
}

void IGraphics::EndGestures() {
    std::vector<int> params;
    params.swap(mGestureParams);
    for (int p : params) mDelegate->EndInformHostOfParamChangeFromUI(p);
}

void IGraphics::BeginGesturesAndCapture(IControl* c) {
    for (int v = 0; v < c->NVals(); ++v) {
        const int p = c->GetParamIdx(v);
        if (p > kNoParameter && std::find(mGestureParams.begin(), mGestureParams.end(), p) == mGestureParams.end())
            mGestureParams.push_back(p);
    }
    for (int p : mGestureParams) mDelegate->BeginInformHostOfParamChangeFromUI(p);
    mCapture = c;
    c->SetMouseIsDown(true);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
    {
        DispatchScope scope(mDispatchDepth);
        DispatchMouseDown(x, y, mod);
    }
    // Stands outside the inner block on purpose: within it the depth would still be at least 1 and
    // nothing would be freed.
    ReleaseRemoved();
}

void IGraphics::DispatchMouseDown(float x, float y, const IMouseMod& mod) {
    mLastPx = x * GetTotalScale();
    mLastPy = y * GetTotalScale();
    if (IsPopupMenuOpen()) {
        OnMenuMouseDown(x, y);
        return;
    }
    if (IsTextEntryOpen()) {
        if (GetTextEntryRect().Contains(x, y)) {
            OnEntryMouseDown(x, y);
            return;
        }
        CommitTextEntry(); // a click elsewhere ends the entry with its text
    }
    if (mCapture) { // a second button while one is held: finish the first click
        mCapture->SetMouseIsDown(false);
        mCapture = nullptr;
        EndGestures();
    }
    IControl* c = GetMouseControl(x, y);
    if (!c) {
        return;
    }
    if (mod.IsRightClick()) {
        const int v = c->GetValIdxForPos(x, y);
        const int p = v != kNoValIdx ? c->GetParamIdx(v) : kNoParameter;
        if (p > kNoParameter) {
            // The host's menu for the parameter; the control never sees it.
            const float s = GetTotalScale();
            mDelegate->PopupHostContextMenuForParam(p, x * s, y * s);
            return;
        }
    }
    BeginGesturesAndCapture(c);
    c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
    {
        DispatchScope scope(mDispatchDepth);
        mLastPx = x * GetTotalScale();
        mLastPy = y * GetTotalScale();
        IControl* c = mCapture;
        // Capture is cleared before the callback, but the gestures end only after it, so a value
        // set in the control's OnMouseUp still belongs to the gesture. They end even when the
        // control was removed during the drag.
        mCapture = nullptr;
        if (c) {
            c->SetMouseIsDown(false);
            c->OnMouseUp(x, y, mod);
        }
        EndGestures();
        if (!IsPopupMenuOpen())
            UpdateMouseOver(x, y, mod);
    }
    ReleaseRemoved();
}

void IGraphics::OnMouseMove(float x, float y, const IMouseMod& mod) {
    {
        DispatchScope scope(mDispatchDepth);
        // Movement measured in pixels, then in canvas units at the current
        // scale: a resize during a drag adds no jump of its own.
        const float s = GetTotalScale();
        // Example: the last position was pixel 300 at scale 1, then the scale becomes 2 and the
        // pointer moves to pixel 310. x is now 155 and dx is (310 - 300) / 2 = 5, where
        // subtracting canvas positions would give -145.
        const float dx = (x * s - mLastPx) / s, dy = (y * s - mLastPy) / s;
        mLastPx = x * s;
        mLastPy = y * s;
        // A control that holds the mouse keeps receiving its drags even while a menu is open.
        if (IsPopupMenuOpen() && !mCapture) {
            OnMenuMouseMove(x, y);
        } else if (mCapture) {
            if (dx != 0.f || dy != 0.f)
                mCapture->OnMouseDrag(x, y, dx, dy, mod);
        } else {
            UpdateMouseOver(x, y, mod);
        }
    }
    ReleaseRemoved();
}

void IGraphics::UpdateMouseOver(float x, float y, const IMouseMod& mod) {
    if (!mMouseOverEnabled)
        return;
    IControl* c = GetMouseControl(x, y);
    if (c != mMouseOver) {
        IControl* old = mMouseOver;
        mMouseOver = c;
        if (old)
            old->OnMouseOut();
    }
    // OnMouseOut of the old control may have removed c. ForgetControl then cleared mMouseOver, so
    // the comparison keeps the call from reaching a removed control.
    if (c && mMouseOver == c)
        c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
    {
        DispatchScope scope(mDispatchDepth);
        if (IControl* old = mMouseOver) {
            mMouseOver = nullptr;
            old->OnMouseOut();
        }
    }
    ReleaseRemoved();
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    // The first press of this double click opened the entry over its own
    // control: the double click is the control's, the entry goes away.
    if (mEntry && mEntry->openedByClick && !mod.IsRightClick() && GetMouseControl(x, y) == mEntry->control) {
        DispatchScope scope(mDispatchDepth);
        CancelTextEntry();
    }
    if (mod.IsRightClick() || IsPopupMenuOpen() || (IsTextEntryOpen() && GetTextEntryRect().Contains(x, y))) {
        OnMouseDown(x, y, mod);
        return;
    }
    {
        DispatchScope scope(mDispatchDepth);
        DispatchDblClick(x, y, mod);
    }
    ReleaseRemoved();
}

void IGraphics::DispatchDblClick(float x, float y, const IMouseMod& mod) {
    mLastPx = x * GetTotalScale();
    mLastPy = y * GetTotalScale();
    if (IsTextEntryOpen())
        CommitTextEntry();
    if (mCapture) {
        mCapture->SetMouseIsDown(false);
        mCapture = nullptr;
        EndGestures();
    }
    IControl* c = GetMouseControl(x, y);
    if (!c) {
        return;
    }
    // As with a single press, the capture and the gestures last until the next OnMouseUp.
    BeginGesturesAndCapture(c);
    c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    if (IsPopupMenuOpen()) {
        ScrollMenu(x, y, d);
        return;
    }
    if (mCapture)
        return;
    {
        DispatchScope scope(mDispatchDepth);
        IControl* c = GetMouseControl(x, y);
        if (c && c->HandlesMouseWheel()) {
            std::vector<int> params;
            for (int v = 0; v < c->NVals(); ++v)
                if (c->GetParamIdx(v) > kNoParameter)
                    params.push_back(c->GetParamIdx(v));
            for (int p : params) mDelegate->BeginInformHostOfParamChangeFromUI(p);
            c->OnMouseWheel(x, y, mod, d);
            for (int p : params) mDelegate->EndInformHostOfParamChangeFromUI(p);
        }
    }
    ReleaseRemoved();
}

// ---------------------------------------------------------------- URL, cursor

bool IGraphics::OpenURL(const char* url, const char*, const char*, const char*) {
    if (!url || !*url)
        return false;
    // Recorded before the scheme is checked, so GetOpenedURLs also lists addresses that are
    // refused below.
    mOpenedURLs.emplace_back(url);
    // Only web pages are handed to the system browser.
    const std::string u(url);
    // Matches the start of the text only, and is case-sensitive: an address beginning with HTTPS
    // in capitals is refused.
    const bool web = u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0;
    if (web && mWindow)
        mWindow->OpenURL(url);
    return web;
}

ECursor IGraphics::SetMouseCursor(ECursor cursor) {
    const ECursor previous = mCursor;
    mCursor = cursor;
    if (mWindow && previous != cursor)
        mWindow->SetCursor(cursor);
    return previous;
}

void IGraphics::SetPlatformWindow(std::unique_ptr<IPlatformWindow> window) {
    mWindow = std::move(window);
    if (mWindow) {
        // Size and cursor changes made without a window were only stored, so a new window is
        // brought up to date here.
        mWindow->OnContextResized(mSurfaceW, mSurfaceH);
        mWindow->SetCursor(mCursor);
    }
}

// ---------------------------------------------------------------- redraw

bool IGraphics::IsDirty(IRECT& rect) {
    rect = mExtraDirty;
    DispatchScope scope(mDispatchDepth);
    for (size_t i = 0; i < mControls.size(); ++i) {
        IControl* c = mControls[i].get();
        if (c->IsDirty() && !c->GetRECT().Empty()) // every control is asked, every tick
            rect = rect.Union(c->GetRECT().GetPadded(2.f));
    }
    rect = rect.Intersect(GetBounds());
    return !rect.Empty();
}

bool IGraphics::OnTimerTick() {
    IRECT r;
    const bool dirty = IsDirty(r);
    // IsDirty has closed its scope by now, so controls removed while being polled can be freed
    // before drawing.
    ReleaseRemoved();
    if (!dirty)
        return false;
    Draw(r);
    if (mWindow) {
        const float s = GetTotalScale();
        // Rounds outward so partly covered pixels are shown too: 10.5 to 20.5 at scale 1.5 is
        // 15.75 to 30.75, presented as 15 to 31. The limits keep the rectangle within the surface.
        const int x0 = std::max(0, static_cast<int>(std::floor(r.L * s)));
        const int y0 = std::max(0, static_cast<int>(std::floor(r.T * s)));
        const int x1 = std::min(mSurfaceW, static_cast<int>(std::ceil(r.R * s)));
        const int y1 = std::min(mSurfaceH, static_cast<int>(std::ceil(r.B * s)));
        if (x1 > x0 && y1 > y0)
            mWindow->Present(x0, y0, x1 - x0, y1 - y0);
    }
    return true;
}

} // namespace iplug::igraphics

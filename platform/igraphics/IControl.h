#pragma once
// The control base of the editor toolkit: a rectangle on the canvas, one or
// more value slots (each normalised 0..1 and bound to a parameter or to
// none), drawing and mouse virtuals, and the send paths to the plug-in.

#include <functional>
#include <string>
#include <vector>

#include "igraphics/IGraphicsStructs.h"
#include "igraphics/IPopupMenu.h"

namespace iplug {
class IParam;
}

namespace iplug::igraphics {

class IGraphics;
class IGEditorDelegate;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
    IControl(const IRECT& bounds, const std::vector<int>& params, IActionFunction actionFunc = nullptr);
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;
    virtual ~IControl() = default;

    // ---- mouse (canvas coordinates)
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {}
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {}
    // Default: the slot under the pointer returns to its parameter's default
    // (sent to the host).
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {}
    // Controls that answer the wheel say so; only they get it (inside a host gesture).
    virtual bool HandlesMouseWheel() const { return false; }
    // Default: sets the mouse-over flag and redraws; mouse-out clears it.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();

    // ---- messages, text entry, popup menus
    virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData) {}
    // text is null when the entry was cancelled.
    virtual void OnTextEntryCompletion(const char* text, int valIdx) {}
    // menu is null when the popup was dismissed.
    virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {}

    // ---- life cycle
    virtual void OnAttached() {}
    virtual void OnResize() {}
    virtual void OnRescale() {}

    virtual void Draw(IGraphics& g) = 0;

    // ---- hit testing and dirtiness
    // Base: the target rectangle, half-open.
    virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
    // The slot a click at (x, y) concerns: 0 for a single-slot control, none
    // (kNoValIdx) for several unless a control says otherwise.
    virtual int GetValIdxForPos(float x, float y) const { return NVals() == 1 ? 0 : kNoValIdx; }
    // Polled on every redraw tick.
    virtual bool IsDirty() { return mDirty; }
    void ClearDirty() { mDirty = false; }
    // Marks the control for redraw. With triggerAction, the value of slot valIdx
    // (of every bound slot when kNoValIdx) is sent to the plug-in and host, the
    // other controls bound to that parameter follow, and the action runs.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);

    // ---- values
    int NVals() const { return static_cast<int>(mVals.size()); }
    void SetNVals(int n);
    // Adds a slot bound to paramIdx (or to none); returns its index.
    int AddValueSlot(int paramIdx = kNoParameter, double value = 0.0);
    virtual void SetValue(double value, int valIdx = 0);
    double GetValue(int valIdx = 0) const;
    // The plug-in's value update: a changed value is stored and redrawn; an
    // unchanged one is not; a control that holds the mouse is left alone.
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // Returns slot valIdx (every slot when kNoValIdx) to its parameter's
    // default and sends it.
    virtual void SetValueToDefault(int valIdx = kNoValIdx);

    int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // The slot bound to paramIdx, or kNoValIdx.
    int LinkedToParam(int paramIdx) const;
    // The bound parameter of a slot through the delegate, or null.
    const IParam* GetParam(int valIdx = 0) const;
    // A parameter by its index through the delegate, or null.
    const IParam* GetParamByIndex(int paramIdx) const;

    // ---- geometry
    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& r) { mRECT = r; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
    void SetTargetAndDrawRECTs(const IRECT& r) {
        mRECT = r;
        mTargetRECT = r;
    }

    // ---- state
    void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetDisabled(bool disabled) {
        mDisabled = disabled;
        SetDirty(false);
    }
    bool IsDisabled() const { return mDisabled; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    void SetMouseIsOver(bool over) { mMouseIsOver = over; }
    bool GetMouseIsDown() const { return mMouseIsDown; }
    void SetMouseIsDown(bool down) { mMouseIsDown = down; }

    int GetTag() const { return mTag; }
    const std::string& GetGroup() const { return mGroup; }

    // ---- text
    virtual void SetText(const IText& text) {
        mText = text;
        SetDirty(false);
    }
    const IText& GetText() const { return mText; }
    void SetTextEntryLength(int length) { mTextEntryLength = length; }
    int GetTextEntryLength() const { return mTextEntryLength; }

    // Opens the toolkit's editor for the bound parameter of a slot: a menu of
    // its display texts when it has them, else a text entry holding its value.
    void PromptUserInput(const IRECT& bounds, int valIdx = 0);

    void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }

    // ---- context
    IGraphics* GetUI() const { return mGraphics; }
    IGEditorDelegate* GetDelegate() const { return mDelegate; }
    // Called by the graphics context when the control is attached.
    void SetAttached(IGraphics* g, IGEditorDelegate* d, int tag, const char* group);

protected:
    struct ValueSlot {
        int paramIdx = kNoParameter;
        double value = 0.0;
    };

    IRECT mRECT;
    IRECT mTargetRECT;
    IText mText;
    std::vector<ValueSlot> mVals;
    IActionFunction mActionFunc;
    bool mDirty = true;
    bool mHide = false;
    bool mIgnoreMouse = false;
    bool mDisabled = false;
    bool mMouseIsOver = false;
    bool mMouseIsDown = false;
    int mTag = kNoTag;
    std::string mGroup;
    int mTextEntryLength = 0; // 0 = the toolkit's default

private:
    IGraphics* mGraphics = nullptr;
    IGEditorDelegate* mDelegate = nullptr;
};

} // namespace iplug::igraphics

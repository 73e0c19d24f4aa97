#pragma once
// The editor delegate: what the editor toolkit may ask of the plug-in, and
// what the plug-in may send to an open editor. The plug-in base (IPlugVST3)
// implements the host-facing half; the toolkit's IGEditorDelegate implements
// the editor-facing half.

#include <cstdint>

namespace Steinberg {
class IPlugView;
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace iplug {

class IParam;

enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kRecompile, kUnknown };

class IEditorDelegate {
public:
    IEditorDelegate() = default;
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;
    virtual ~IEditorDelegate() = default;

    // Parameters (owned by the plug-in base).
    virtual IParam* GetParam(int paramIdx) = 0;
    virtual const IParam* GetParam(int paramIdx) const = 0;
    virtual int NParams() const = 0;

    // Main thread: a parameter value changed outside the audio thread.
    virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown) {}

    // One host gesture on a parameter from the editor: begin, any number of
    // sends (normalised value; sets the parameter, informs the host, then
    // calls OnParamChangeUI), end. An unbalanced end is harmless.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;

    // Editor -> plug-in: a right click on a control slot bound to paramIdx asks
    // the host for its parameter context menu at (x, y) in editor pixels.
    // Returns false when the host offers none.
    virtual bool PopupHostContextMenuForParam(int paramIdx, float x, float y) { return false; }

    // Plug-in -> open editor. No-ops while no editor is open or no control
    // carries the tag.
    virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) {}
    virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) {}
    // Passes the value to every control bound to the parameter, then calls
    // OnParamChangeUI(paramIdx, kDelegate).
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
        OnParamChangeUI(paramIdx, kDelegate);
    }

    // Editor size in pixels (points x platform scale). Holds the pending size
    // while the editor is closed; the next opening uses it.
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    void SetEditorSize(int width, int height) {
        mEditorWidth = width;
        mEditorHeight = height;
    }

    // The editor asks the host for a new size (the plug-in base asks its
    // VST3 plug frame and stores the size). Returns true when the host agreed.
    virtual bool EditorResize(int width, int height) {
        SetEditorSize(width, height);
        return true;
    }
    // The host resized the editor's window.
    virtual void OnParentWindowResize(int width, int height) {}
    // The host's size-constraint check: may correct width and height; true
    // when they were acceptable as given.
    virtual bool ConstrainEditorResize(int& width, int& height) const { return true; }

    // Editor window, implemented by the toolkit. OpenWindow builds the editor
    // (make-graphics, then layout) inside the host's parent window (an X11
    // window id on Linux) and drives it from the host's run loop; CloseWindow
    // destroys it. Returns the editor's own window handle, or null.
    virtual void* OpenWindow(void* parentWindow, Steinberg::Linux::IRunLoop* runLoop) { return nullptr; }
    virtual void CloseWindow() {}
    // The VST3 editor view for the host's createView("editor"), or null when
    // the plug-in has no editor; and the view currently handed out, if any.
    virtual Steinberg::IPlugView* CreateEditorView() { return nullptr; }
    virtual Steinberg::IPlugView* GetActiveView() const { return nullptr; }

protected:
    int mEditorWidth = 0;
    int mEditorHeight = 0;
};

} // namespace iplug

#pragma once
// The editor-facing half of the plug-in's delegate: owns the graphics context
// while the editor is open and routes the plug-in's sends to its controls.

#include <functional>
#include <memory>

#include "iplug/IEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;
class IGraphicsEditorView;

class IGEditorDelegate : public iplug::IEditorDelegate {
public:
    IGEditorDelegate();
    ~IGEditorDelegate() override;

    // Installed by the plug-in's constructor; run when the host opens the
    // editor. Without a make-graphics function the toolkit makes a 542 x 476
    // context at the scale of the editor size; without a layout function it
    // shows the panel background and a placeholder text.
    std::function<IGraphics*()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

    // The graphics context, or null while no editor is open.
    IGraphics* GetUI() const { return mGraphics.get(); }

    // Runs the layout function on the context.
    virtual void LayoutUI(IGraphics* g);

    // Builds the editor (make-graphics, every control removed, layout) and,
    // with a parent X11 window, shows it there, driven by the run loop.
    // Without a parent the editor is built headless. Returns the editor's own
    // window handle, or the context itself when headless; null on failure.
    void* OpenWindow(void* parentWindow, Steinberg::Linux::IRunLoop* runLoop) override;
    void CloseWindow() override;

    // The plug-in's sends, reaching the controls of the open editor.
    void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override;
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

    // The VST3 editor view; one at a time (a new one replaces the old).
    Steinberg::IPlugView* CreateEditorView() override;
    Steinberg::IPlugView* GetActiveView() const override;
    // Asks the host's frame to resize the view and stores the size.
    bool EditorResize(int width, int height) override;

    // Called by the view when it goes away.
    void ViewDestroyed(IGraphicsEditorView* view);

protected:
    std::unique_ptr<IGraphics> mGraphics;
    IGraphicsEditorView* mView = nullptr;
};

} // namespace iplug::igraphics

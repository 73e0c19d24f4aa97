#pragma once
// The editor-facing half of the plug-in's delegate: owns the graphics context
// while the editor is open and routes the plug-in's sends to its controls.
// (First cut: the editor toolkit fills this in.)

#include <functional>

#include "iplug/IEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;

class IGEditorDelegate : public iplug::IEditorDelegate {
public:
    // Installed by the plug-in's constructor; run when the host opens the editor.
    std::function<IGraphics*()> mMakeGraphicsFunc;
    std::function<void(IGraphics*)> mLayoutFunc;

    // The graphics context, or null while no editor is open.
    IGraphics* GetUI() const { return mGraphics; }

    void* OpenWindow(void* parentWindow, Steinberg::Linux::IRunLoop* runLoop) override { return nullptr; }
    void CloseWindow() override {}

protected:
    IGraphics* mGraphics = nullptr;
};

} // namespace iplug::igraphics

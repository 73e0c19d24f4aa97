#pragma once
// The editor's X11 child window inside the host's parent window: shows the
// graphics context's image and feeds it mouse and key events, driven by the
// host's run loop (an fd handler on the X connection and a 60 Hz timer).

#include <memory>
#include <vector>

#include "igraphics/IGraphics.h"
#include "vst3/runloop.h"

namespace iplug::igraphics {

class IGraphicsX11 : public IPlatformWindow {
public:
    // Null when the display cannot be opened or the window not made.
    static std::unique_ptr<IGraphicsX11> Create(IGraphics& g, void* parentWindow, Steinberg::Linux::IRunLoop* runLoop);
    ~IGraphicsX11() override;

    // The X11 window id of the editor's own window.
    void* GetHandle() const;
    // Reads and dispatches every pending X event.
    void ProcessEvents();
    // One redraw tick (also reads pending events).
    void OnTimer();

    void OnContextResized(int widthPx, int heightPx) override;
    void Present(int x, int y, int w, int h) override;
    void SetCursor(ECursor cursor) override;
    void OpenURL(const char* url) override;
    void WantKeyboardFocus() override;
    void ReleaseKeyboardFocus() override;

private:
    struct Impl;
    explicit IGraphicsX11(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics

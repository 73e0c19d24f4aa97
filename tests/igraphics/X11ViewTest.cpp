// The editor view in a real X server: opened in a host's parent window,
// drawn, clicked through the server, compared with the headless image and
// closed again. Starts its own Xvfb.

#include <gtest/gtest.h>

#include "FakeDelegate.h"
#include "Xvfb.h"
#include "igraphics/IGraphicsEditorView.h"
#include "igraphics/IHeadlessEditor.h"
#include "vst3/runloop.h"
#include "vst3/view.h"

// After our headers: Xlib defines macros such as Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "XEvents.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace tamberly::test;
using namespace Steinberg;

namespace {

// The host side: a plug frame that answers for its run loop and resizes on request.
class FakeHost : public IPlugFrame, public Linux::IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, IPlugFrame::iid) || iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        ++resizeRequests;
        return view->onSize(r);
    }
    tresult registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override {
        handler = h;
        this->fd = fd;
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler* h) override {
        if (h == handler)
            handler = nullptr;
        return kResultOk;
    }
    tresult registerTimer(Linux::ITimerHandler* t, Linux::TimerInterval ms) override {
        timer = t;
        interval = ms;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* t) override {
        if (t == timer)
            timer = nullptr;
        return kResultOk;
    }
    // One turn of the host's main loop.
    void Turn() {
        if (handler)
            handler->onFDIsSet(fd);
        if (timer)
            timer->onTimer();
    }

    Linux::IEventHandler* handler = nullptr;
    Linux::ITimerHandler* timer = nullptr;
    int fd = -1;
    Linux::TimerInterval interval = 0;
    int resizeRequests = 0;
};

void Layout(IGraphics* g, ProbeControl*& probe) {
    g->LoadFont("Roboto-Regular", RobotoRegularPath());
    g->AttachPanelBackground(IPattern(IColor(255, 10, 10, 10)));
    g->AttachControl(new IPanelControl(IRECT(20, 20, 200, 120), IColor(255, 200, 40, 30)));
    g->AttachControl(new ITextControl(IRECT(20, 200, 520, 260), "TAMBERLY", IText(23.f, IColor(255, 250, 250, 250))));
    probe = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(300, 300, 400, 400))));
}

// The host's side: our own X server as the display and a mapped parent window.
void OpenHostParent(Xvfb& server, Display*& host, Window& parent) {
    ASSERT_FALSE(server.Name().empty());
    setenv("DISPLAY", server.Name().c_str(), 1);
    host = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(host, nullptr);
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 700, 600, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);
}

// Our own X server with a host's mapped parent window on it, and the fake
// delegate's editor view (with the layout above) made but not yet attached.
// Skipped where Xvfb is not installed.
class X11View : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FindOnPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        server.emplace();
        ASSERT_NO_FATAL_FAILURE(OpenHostParent(*server, host, parent));
        dlg.mLayoutFunc = [this](IGraphics* g) { Layout(g, probe); };
        view = dlg.CreateEditorView();
    }

    // Flushes what was sent to the server, then turns the host's loop while
    // waiting() holds, for a second at the most.
    void TurnWhile(const std::function<bool()>& waiting) {
        XSync(host, False);
        for (int i = 0; i < 200 && waiting(); ++i) {
            frame.Turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::optional<Xvfb> server;
    Display* host = nullptr;
    Window parent = 0;
    FakeDelegate dlg;
    ProbeControl* probe = nullptr;
    FakeHost frame;
    IPlugView* view = nullptr;
};

TEST_F(X11View, OpensDrawsTakesAClickAndClosesCleanly) {
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dlg.GetActiveView(), view);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.getWidth(), 542);
    EXPECT_EQ(size.getHeight(), 476);
    ViewRect wanted(0, 0, 300, 300);
    EXPECT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
    EXPECT_EQ(dlg.constrained.back(), std::make_pair(300, 300));

    view->setFrame(&frame);
    // A parent window that does not exist fails the opening, and nothing is left open.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(0x3fffff1)), "X11EmbedWindowID"),
              kResultFalse);
    EXPECT_EQ(dlg.GetUI(), nullptr);
    EXPECT_EQ(frame.handler, nullptr);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), "X11EmbedWindowID"), kResultOk);
    ASSERT_NE(dlg.GetUI(), nullptr);
    ASSERT_NE(frame.handler, nullptr);
    ASSERT_NE(frame.timer, nullptr);
    EXPECT_EQ(frame.interval, 16u);

    // The editor's window is the parent's child, at the editor's size.
    Window root, par, *children = nullptr;
    unsigned n = 0;
    XQueryTree(host, parent, &root, &par, &children, &n);
    ASSERT_EQ(n, 1u);
    const Window child = children[0];
    XFree(children);
    XWindowAttributes wa;
    XGetWindowAttributes(host, child, &wa);
    EXPECT_EQ(wa.width, 542);
    EXPECT_EQ(wa.height, 476);

    // Let it map and draw, then compare the server's pixels with the image.
    for (int i = 0; i < 20; ++i) {
        frame.Turn();
        XSync(host, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    dlg.GetUI()->OnTimerTick();
    XSync(host, False);
    XImage* shot = XGetImage(host, child, 0, 0, 542, 476, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    int mismatches = 0;
    for (int y = 0; y < 476; y += 3)
        for (int x = 0; x < 542; x += 3) {
            const unsigned long p = XGetPixel(shot, x, y);
            const IColor c = dlg.GetUI()->GetPixel(x, y);
            const int r = static_cast<int>((p >> 16) & 0xFF), gg = static_cast<int>((p >> 8) & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            mismatches += std::abs(r - c.R) > 1 || std::abs(gg - c.G) > 1 || std::abs(b - c.B) > 1;
        }
    XDestroyImage(shot);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(dlg.GetUI()->GetPixel(100, 60), IColor(255, 200, 40, 30));

    // A click sent through the server reaches the control under it.
    auto send = [&](int type, Time t) {
        SendButton(host, child, type, 350, 350, type == ButtonRelease ? Button1Mask : 0, t);
    };
    send(ButtonPress, 1000);
    send(ButtonRelease, 1010);
    TurnWhile([&] { return probe->log.size() < 2; });
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up"}));

    // Two quick presses make a double click.
    send(ButtonPress, 5000);
    send(ButtonRelease, 5010);
    send(ButtonPress, 5150);
    send(ButtonRelease, 5160);
    TurnWhile([&] { return probe->log.size() < 6; });
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up", "down", "up", "dbl", "up"}));

    // Keys typed through the server reach the open text entry.
    dlg.GetUI()->CreateTextEntry(*probe, IText(14.f), IRECT(300, 300, 400, 320), "off");
    auto key = [&](KeySym sym) {
        XEvent ev{};
        ev.xkey.type = KeyPress;
        ev.xkey.display = host;
        ev.xkey.window = child;
        ev.xkey.root = DefaultRootWindow(host);
        ev.xkey.keycode = XKeysymToKeycode(host, sym);
        ev.xkey.same_screen = True;
        XSendEvent(host, child, False, KeyPressMask, &ev);
    };
    key(XK_5);
    key(XK_0);
    key(XK_BackSpace);
    key(XK_Return);
    TurnWhile([&] { return dlg.GetUI()->IsTextEntryOpen(); });
    EXPECT_EQ(probe->log.back(), "text:5");

    // A resize asked by the editor goes through the host's frame.
    dlg.GetUI()->Resize(542, 476, 1.25f, true);
    EXPECT_EQ(frame.resizeRequests, 1);
    XSync(host, False);
    for (int i = 0; i < 5; ++i) frame.Turn();
    XGetWindowAttributes(host, child, &wa);
    EXPECT_EQ(wa.width, 678);

    // Closing removes the window and the handlers.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(dlg.GetUI(), nullptr);
    EXPECT_EQ(frame.handler, nullptr);
    EXPECT_EQ(frame.timer, nullptr);
    XSync(host, False);
    children = nullptr;
    XQueryTree(host, parent, &root, &par, &children, &n);
    EXPECT_EQ(n, 0u);
    if (children)
        XFree(children);
    view->release();
    EXPECT_EQ(dlg.GetActiveView(), nullptr);
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}

TEST_F(X11View, SurvivesAHostThatDestroysTheParentFirst) {
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), "X11EmbedWindowID"), kResultOk);
    frame.Turn();
    // A text entry takes the keyboard focus while the window still exists.
    dlg.GetUI()->CreateTextEntry(*probe, IText(14.f), IRECT(300, 300, 400, 320), "x");
    frame.Turn();
    XDestroyWindow(host, parent);
    XSync(host, False);
    for (int i = 0; i < 5; ++i) frame.Turn();
    dlg.GetUI()->CancelTextEntry();
    dlg.GetUI()->SetMouseCursor(ECursor::HAND);
    dlg.GetUI()->Resize(542, 476, 1.5f, false);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(dlg.GetUI(), nullptr);
    view->release();
    XCloseDisplay(host);
}

TEST(HeadlessView, RendersClicksTypesAndRestoresTheEditorSize) {
    FakeDelegate dlg;
    ProbeControl* probe = nullptr;
    ICaptionControl* caption = nullptr;
    dlg.mLayoutFunc = [&](IGraphics* g) {
        Layout(g, probe);
        caption = static_cast<ICaptionControl*>(
            g->AttachControl(new ICaptionControl(IRECT(20, 420, 200, 440), 1, IText(14.f))));
    };
    IPlugView* view = dlg.CreateEditorView();
    auto* headless = queryInterfaceAs<iplug::igraphics::IHeadlessEditor>(view);
    ASSERT_NE(headless, nullptr);
    ASSERT_EQ(headless->openHeadless(1.5f), kResultOk);
    EXPECT_FLOAT_EQ(dlg.GetUI()->GetDrawScale(), 1.5f);
    const std::string png = ::testing::TempDir() + "tamberly_headless.png";
    EXPECT_EQ(headless->renderPNG(png.c_str()), kResultOk);
    EXPECT_EQ(dlg.GetUI()->GetPixel(150, 90), IColor(255, 200, 40, 30));
    EXPECT_EQ(headless->click(350, 350, iplug::igraphics::kHeadlessLeft), kResultOk);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(headless->drag(310, 310, 390, 330, 0), kResultOk);
    EXPECT_FLOAT_EQ(probe->dragDX, 80.f);
    EXPECT_FLOAT_EQ(probe->dragDY, 20.f);
    EXPECT_EQ(headless->typeText("300"), kResultFalse); // no entry open
    headless->click(100, 430, 0);
    EXPECT_EQ(headless->typeText("300"), kResultOk);
    EXPECT_NEAR(dlg.GetParam(1)->Value(), 300.0, 1e-6);
    EXPECT_EQ(headless->closeHeadless(), kResultOk);
    EXPECT_EQ(dlg.GetUI(), nullptr);
    EXPECT_EQ(dlg.GetEditorWidth(), 542);
    headless->release();
    view->release();
}

} // namespace

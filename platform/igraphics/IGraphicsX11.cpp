#include "igraphics/IGraphicsX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "igraphics/IGraphicsDefaults.h"

extern char** environ;

namespace iplug::igraphics {

namespace {

using namespace Steinberg;

// Run-loop callbacks; the window owns them and the host only borrows them.
template <class Interface>
class Callback : public Interface {
public:
    explicit Callback(IGraphicsX11& w) : mWindow(w) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Interface::iid)) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++mRefs; }
    uint32 release() override { return --mRefs; }

protected:
    IGraphicsX11& mWindow;
    std::atomic<uint32> mRefs{1};
};

class FdHandler : public Callback<Linux::IEventHandler> {
public:
    using Callback::Callback;
    void onFDIsSet(Linux::FileDescriptor) override { mWindow.ProcessEvents(); }
};

class TimerHandler : public Callback<Linux::ITimerHandler> {
public:
    using Callback::Callback;
    void onTimer() override { mWindow.OnTimer(); }
};

unsigned XCursorFor(ECursor c) {
    switch (c) {
    case ECursor::IBEAM: return XC_xterm;
    case ECursor::WAIT: return XC_watch;
    case ECursor::CROSS: return XC_crosshair;
    case ECursor::UPARROW: return XC_sb_up_arrow;
    case ECursor::SIZENWSE: return XC_bottom_right_corner;
    case ECursor::SIZENESW: return XC_bottom_left_corner;
    case ECursor::SIZEWE: return XC_sb_h_double_arrow;
    case ECursor::SIZENS: return XC_sb_v_double_arrow;
    case ECursor::SIZEALL: return XC_fleur;
    case ECursor::INO: return XC_X_cursor;
    case ECursor::HAND: return XC_hand2;
    case ECursor::APPSTARTING: return XC_watch;
    case ECursor::HELP: return XC_question_arrow;
    case ECursor::ARROW:
    default: return XC_left_ptr;
    }
}

void AppendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Errors on the editor's own connections (a parent window the host already
// destroyed, focus on a window that is not viewable) are counted and
// otherwise ignored; Xlib's default handler would end the host. Errors on
// other connections go to the handler that was installed before.
std::map<Display*, int> gErrorCounts;
XErrorHandler gPreviousHandler = nullptr;

int OnXError(Display* d, XErrorEvent* e) {
    if (auto it = gErrorCounts.find(d); it != gErrorCounts.end()) {
        ++it->second;
        return 0;
    }
    return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void WatchDisplay(Display* d) {
    gErrorCounts[d] = 0;
    XErrorHandler current = XSetErrorHandler(OnXError);
    if (current != OnXError)
        gPreviousHandler = current;
}

void UnwatchDisplay(Display* d) { gErrorCounts.erase(d); }

IMouseMod ModFromState(unsigned state, unsigned button) {
    IMouseMod m;
    m.L = button == Button1 || (button == 0 && (state & Button1Mask));
    m.R = button == Button3 || (button == 0 && (state & Button3Mask));
    m.S = (state & ShiftMask) != 0;
    m.C = (state & ControlMask) != 0;
    m.A = (state & Mod1Mask) != 0;
    return m;
}

} // namespace

struct IGraphicsX11::Impl {
    IGraphics* graphics = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    cairo_surface_t* target = nullptr;
    Linux::IRunLoop* runLoop = nullptr;
    std::unique_ptr<FdHandler> fd;
    std::unique_ptr<TimerHandler> timer;
    Cursor cursor = 0;
    std::vector<pid_t> children;
    // double-click detection
    Time lastPressTime = 0;
    unsigned lastPressButton = 0;
    int lastPressX = 0, lastPressY = 0;
    bool buttonHeld = false;
    Window previousFocus = 0;
};

std::unique_ptr<IGraphicsX11> IGraphicsX11::Create(IGraphics& g, void* parentWindow, Linux::IRunLoop* runLoop) {
    auto impl = std::make_unique<Impl>();
    impl->graphics = &g;
    impl->display = XOpenDisplay(nullptr);
    if (!impl->display)
        return nullptr;
    Display* dpy = impl->display;
    const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentWindow));
    XSetWindowAttributes attrs{};
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                       LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    attrs.background_pixmap = None;
    WatchDisplay(dpy);
    impl->window = XCreateWindow(dpy, parent, 0, 0, static_cast<unsigned>(std::max(1, g.SurfaceWidth())),
                                 static_cast<unsigned>(std::max(1, g.SurfaceHeight())), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWEventMask | CWBackPixmap, &attrs);
    XSync(dpy, False);
    if (!impl->window || gErrorCounts[dpy] > 0) {
        XCloseDisplay(dpy);
        UnwatchDisplay(dpy);
        return nullptr;
    }
    // XEmbed: protocol version 0, mapped.
    const Atom xembed = XInternAtom(dpy, "_XEMBED_INFO", False);
    const long info[2] = {0, 1};
    XChangeProperty(dpy, impl->window, xembed, xembed, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, impl->window, &wa);
    impl->visual = wa.visual;
    impl->target = cairo_xlib_surface_create(dpy, impl->window, impl->visual, std::max(1, g.SurfaceWidth()),
                                             std::max(1, g.SurfaceHeight()));
    XMapWindow(dpy, impl->window);
    XFlush(dpy);

    std::unique_ptr<IGraphicsX11> w(new IGraphicsX11(std::move(impl)));
    Impl& m = *w->mImpl;
    m.runLoop = runLoop;
    m.fd = std::make_unique<FdHandler>(*w);
    m.timer = std::make_unique<TimerHandler>(*w);
    if (runLoop) {
        runLoop->registerEventHandler(m.fd.get(), ConnectionNumber(dpy));
        runLoop->registerTimer(m.timer.get(), static_cast<Linux::TimerInterval>(1000 / std::max(1, g.FPS())));
    }
    return w;
}

IGraphicsX11::IGraphicsX11(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

IGraphicsX11::~IGraphicsX11() {
    Impl& m = *mImpl;
    if (m.runLoop) {
        m.runLoop->unregisterTimer(m.timer.get());
        m.runLoop->unregisterEventHandler(m.fd.get());
    }
    for (pid_t p : m.children) waitpid(p, nullptr, WNOHANG);
    if (m.target)
        cairo_surface_destroy(m.target);
    if (m.cursor)
        XFreeCursor(m.display, m.cursor);
    if (m.window)
        XDestroyWindow(m.display, m.window);
    XSync(m.display, False);
    XCloseDisplay(m.display);
    UnwatchDisplay(m.display);
}

void* IGraphicsX11::GetHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mImpl->window)); }

void IGraphicsX11::OnContextResized(int widthPx, int heightPx) {
    Impl& m = *mImpl;
    XResizeWindow(m.display, m.window, static_cast<unsigned>(std::max(1, widthPx)),
                  static_cast<unsigned>(std::max(1, heightPx)));
    cairo_xlib_surface_set_size(m.target, std::max(1, widthPx), std::max(1, heightPx));
    XFlush(m.display);
}

void IGraphicsX11::Present(int x, int y, int w, int h) {
    Impl& m = *mImpl;
    cairo_t* cr = cairo_create(m.target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m.graphics->GetSurface(), 0, 0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m.target);
    XFlush(m.display);
}

void IGraphicsX11::SetCursor(ECursor cursor) {
    Impl& m = *mImpl;
    if (m.cursor)
        XFreeCursor(m.display, m.cursor);
    m.cursor = XCreateFontCursor(m.display, XCursorFor(cursor));
    XDefineCursor(m.display, m.window, m.cursor);
    XFlush(m.display);
}

void IGraphicsX11::OpenURL(const char* url) {
    // Passed as one argument, never through a shell.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0)
        mImpl->children.push_back(pid);
}

void IGraphicsX11::WantKeyboardFocus() {
    Impl& m = *mImpl;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m.display, &focus, &revert);
    if (focus != m.window)
        m.previousFocus = focus;
    XSetInputFocus(m.display, m.window, RevertToParent, CurrentTime);
    XFlush(m.display);
}

void IGraphicsX11::ReleaseKeyboardFocus() {
    Impl& m = *mImpl;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m.display, &focus, &revert);
    // Only when the editor still holds it, and only to a real window.
    if (focus == m.window && m.previousFocus != 0 && m.previousFocus != PointerRoot) {
        XSetInputFocus(m.display, m.previousFocus, RevertToParent, CurrentTime);
        XFlush(m.display);
    }
    m.previousFocus = 0;
}

void IGraphicsX11::OnTimer() {
    Impl& m = *mImpl;
    ProcessEvents();
    m.graphics->OnTimerTick();
    for (auto it = m.children.begin(); it != m.children.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? m.children.erase(it) : it + 1;
}

void IGraphicsX11::ProcessEvents() {
    Impl& m = *mImpl;
    IGraphics& g = *m.graphics;
    while (XPending(m.display) > 0) {
        XEvent ev;
        XNextEvent(m.display, &ev);
        if (ev.xany.window != m.window)
            continue;
        const float s = g.GetTotalScale();
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0)
                Present(0, 0, g.SurfaceWidth(), g.SurfaceHeight());
            break;
        case ButtonPress: {
            const XButtonEvent& b = ev.xbutton;
            const float x = b.x / s, y = b.y / s;
            if (b.button == Button4 || b.button == Button5) {
                g.OnMouseWheel(x, y, ModFromState(b.state, 0), b.button == Button4 ? 1.f : -1.f);
                break;
            }
            if (b.button > Button3)
                break;
            const IMouseMod mod = ModFromState(b.state, b.button);
            const bool dbl = b.button == m.lastPressButton && b.time - m.lastPressTime <= defaults::kDoubleClickMs &&
                             std::abs(b.x - m.lastPressX) <= defaults::kDoubleClickDistance * s &&
                             std::abs(b.y - m.lastPressY) <= defaults::kDoubleClickDistance * s;
            m.lastPressButton = b.button;
            m.lastPressTime = dbl ? 0 : b.time;
            m.lastPressX = b.x;
            m.lastPressY = b.y;
            m.buttonHeld = true;
            if (dbl)
                g.OnMouseDblClick(x, y, mod);
            else
                g.OnMouseDown(x, y, mod);
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& b = ev.xbutton;
            if (b.button > Button3)
                break;
            m.buttonHeld = false;
            g.OnMouseUp(b.x / s, b.y / s, ModFromState(b.state, b.button));
            break;
        }
        case MotionNotify: {
            XMotionEvent mo = ev.xmotion;
            XEvent next;
            while (XCheckTypedWindowEvent(m.display, m.window, MotionNotify, &next)) mo = next.xmotion;
            g.OnMouseMove(mo.x / s, mo.y / s, ModFromState(mo.state, 0));
            break;
        }
        case EnterNotify:
            g.OnMouseMove(ev.xcrossing.x / s, ev.xcrossing.y / s, ModFromState(ev.xcrossing.state, 0));
            break;
        case LeaveNotify:
            if (!m.buttonHeld)
                g.OnMouseOut();
            break;
        case KeyPress: {
            XKeyEvent& k = ev.xkey;
            char buf[32] = {};
            KeySym sym = 0;
            const int n = XLookupString(&k, buf, sizeof buf - 1, &sym, nullptr);
            IKeyPress key;
            key.mod = ModFromState(k.state, 0);
            switch (sym) {
            case XK_BackSpace: key.vk = kVK_BACK; break;
            case XK_Tab: key.vk = kVK_TAB; break;
            case XK_Return:
            case XK_KP_Enter: key.vk = kVK_RETURN; break;
            case XK_Escape: key.vk = kVK_ESCAPE; break;
            case XK_Left: key.vk = kVK_LEFT; break;
            case XK_Right: key.vk = kVK_RIGHT; break;
            case XK_Up: key.vk = kVK_UP; break;
            case XK_Down: key.vk = kVK_DOWN; break;
            case XK_Home: key.vk = kVK_HOME; break;
            case XK_End: key.vk = kVK_END; break;
            case XK_Delete: key.vk = kVK_DELETE; break;
            default:
                if ((sym & 0xFF000000) == 0x01000000) {
                    AppendUTF8(key.utf8, static_cast<uint32_t>(sym & 0xFFFFFF));
                } else {
                    for (int i = 0; i < n; ++i) // Latin-1 from XLookupString
                        AppendUTF8(key.utf8, static_cast<unsigned char>(buf[i]));
                }
            }
            if (key.vk != kVK_NONE || !key.utf8.empty())
                g.OnKeyDown(key);
            break;
        }
        default: break;
        }
    }
}

} // namespace iplug::igraphics

#pragma once
// Pointer events sent to a window through the X server, as a user's mouse
// makes them. Include after our own headers: Xlib defines macros such as Bool.

#include <X11/Xlib.h>

namespace tamberly::test {

// A press or release (type ButtonPress or ButtonRelease) of the left button
// at window point (x, y) at server time t; state is the buttons and keys held
// just before it (Button1Mask on a release).
inline void SendButton(Display* display, Window window, int type, int x, int y, unsigned state, Time t) {
    XEvent ev{};
    ev.xbutton.type = type;
    ev.xbutton.display = display;
    ev.xbutton.window = window;
    ev.xbutton.root = DefaultRootWindow(display);
    ev.xbutton.time = t;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = Button1;
    ev.xbutton.state = state;
    ev.xbutton.same_screen = True;
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
}

// The pointer moving to window point (x, y) at server time t with `state`
// (the buttons and keys) held.
inline void SendMotion(Display* display, Window window, int x, int y, unsigned state, Time t) {
    XEvent ev{};
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = display;
    ev.xmotion.window = window;
    ev.xmotion.root = DefaultRootWindow(display);
    ev.xmotion.time = t;
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.state = state;
    ev.xmotion.same_screen = True;
    XSendEvent(display, window, False, PointerMotionMask, &ev);
}

} // namespace tamberly::test

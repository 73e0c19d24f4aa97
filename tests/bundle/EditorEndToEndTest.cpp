// The editor of the built bundle, end to end: drawn by tamberly-host at
// three scales with the parameter changes it reports, and opened by a host
// in a real X server, clicked and dragged through the server, closed and
// opened again.

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../igraphics/Xvfb.h"
#include "../tools/HostRunner.h"
#include "igraphics/IHeadlessEditor.h"
#include "lib/PlugFrame.h"
#include "lib/Session.h"
#include "vst3/view.h"

// After our headers: Xlib defines macros such as Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "../igraphics/XEvents.h"

using namespace tamberly::test;

namespace {

// An RGB image, one 0xRRGGBB word per pixel.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

Image readPNG(const std::string& path) {
    Image img;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        img.width = cairo_image_surface_get_width(s);
        img.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.px.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(s);
    return img;
}

int channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
int brightness(std::uint32_t p) { return std::max({channel(p, 16), channel(p, 8), channel(p, 0)}); }

// The mean difference per channel between the 1x image and one at scale k,
// the latter read at the centre of each design point.
double meanDifference(const Image& one, const Image& scaled, double k) {
    double sum = 0;
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x) {
            const std::uint32_t a = one.at(x, y);
            const std::uint32_t b = scaled.at(static_cast<int>((x + 0.5) * k), static_cast<int>((y + 0.5) * k));
            for (int sh : {16, 8, 0}) sum += std::abs(channel(a, sh) - channel(b, sh));
        }
    return sum / (3.0 * one.width * one.height);
}

// Design-canvas areas where the editor draws something bright: title,
// bypass pill, preset bar, column heads, meters' scale, sliders, knobs,
// captions, filter switches and strip, logo, status line.
struct Area {
    float l, t, r, b;
};
const Area kDrawnAreas[] = {
    {25, 44, 200, 74},    {429, 45, 517, 73},   {25, 0, 517, 32},     {25, 106, 517, 122}, {23, 154, 51, 166},
    {139, 126, 157, 322}, {36, 314, 96, 374},   {282, 314, 342, 374}, {25, 376, 517, 402}, {25, 422, 71, 442},
    {85, 404, 457, 440},  {200, 442, 342, 460}, {25, 460, 517, 472},
};


bool drawnIn(const Image& img, const Area& a, double k) {
    for (int y = static_cast<int>(a.t * k); y < static_cast<int>(a.b * k); ++y)
        for (int x = static_cast<int>(a.l * k); x < static_cast<int>(a.r * k); ++x)
            if (brightness(img.at(x, y)) > 45)
                return true;
    return false;
}

} // namespace

TEST(EditorEndToEnd, TheHostToolDrawsTheWholeEditorAtEveryScale) {
    TempDir dir;
    std::vector<Image> images;
    for (double k : {1.0, 1.5, 2.0}) {
        const std::string png = dir / ("editor-" + std::to_string(k) + ".png");
        HostRun run = runHost(dir, {"editor", "--png", png, "--scale", std::to_string(k)});
        ASSERT_EQ(run.status, 0) << run.err;
        Image img = readPNG(png);
        ASSERT_EQ(img.width, static_cast<int>(std::lround(542 * k))) << k;
        ASSERT_EQ(img.height, static_cast<int>(std::lround(476 * k))) << k;
        for (const Area& a : kDrawnAreas)
            EXPECT_TRUE(drawnIn(img, a, k)) << "scale " << k << ": nothing drawn in " << a.l << ", " << a.t;
        EXPECT_EQ(img.at(static_cast<int>(5 * k), static_cast<int>(100 * k)), 0x0A0A0Au) << "the background";
        EXPECT_EQ(img.at(static_cast<int>(20 * k), static_cast<int>(200 * k)), 0x141414u) << "the body panel";
        images.push_back(std::move(img));
    }
    // The same editor at each scale: the canvas is drawn larger, never laid out anew.
    EXPECT_LT(meanDifference(images[0], images[1], 1.5), 3.0);
    EXPECT_LT(meanDifference(images[0], images[2], 2.0), 3.0);
}

TEST(EditorEndToEnd, TheHostToolReportsWhatEachClickDragAndTypedValueChanged) {
    TempDir dir;
    HostRun run = runHost(dir, {"editor", "--png", dir / "e.png", "--click", "473,59", "--drag", "230,250:230,180",
                                "--click", "66,396", "--type", "-6", "--click", "5,100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("--click 473,59: Soft Bypass = on\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("--drag 230,250:230,180: Feedback Reduction = [5-7][0-9] % "
                                                      "\\([0-9]+ values\\)\n")))
        << run.out;
    EXPECT_NE(run.out.find("--click 66,396: no parameter changed\n"), std::string::npos) << "it opens the entry";
    EXPECT_NE(run.out.find("--type -6: Input = -6.0 dB\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--click 5,100: no parameter changed\n"), std::string::npos) << run.out;
}

namespace {

using namespace Steinberg;

// A host with the plug-in loaded from the bundle and its parent window on
// our own X server.
struct X11Host {
    explicit X11Host(Xvfb& server) : session(TAMBERLY_BUNDLE_DIR), frame(session.host.runLoop()) {
        setenv("DISPLAY", server.Name().c_str(), 1);
        display = XOpenDisplay(server.Name().c_str());
        if (!display)
            return;
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 700, 600, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        view = session.plugin->controller()->createView("editor");
        if (view)
            view->setFrame(&frame);
    }
    ~X11Host() {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    bool attach() {
        if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), "X11EmbedWindowID") != kResultOk)
            return false;
        Window root, par, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &par, &children, &n);
        child = n == 1 ? children[0] : 0;
        if (children)
            XFree(children);
        return child != 0;
    }
    // Turns of the host's main loop: its timers (the plug-in's idle poll,
    // the editor's redraw) and the X connection.
    void pump(int turns) {
        for (int i = 0; i < turns; ++i) {
            XSync(display, False);
            session.host.runLoop().advance(20.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) pump(1);
    }
    Image screenshot() {
        pump(5);
        Image img;
        XWindowAttributes wa;
        XGetWindowAttributes(display, child, &wa);
        XImage* shot = XGetImage(display, child, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
        if (!shot)
            return img;
        img.width = wa.width;
        img.height = wa.height;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.px.push_back(static_cast<std::uint32_t>(XGetPixel(shot, x, y)) & 0xFFFFFF);
        XDestroyImage(shot);
        return img;
    }
    void button(int type, int x, int y, unsigned state, Time t) { SendButton(display, child, type, x, y, state, t); }
    void motion(int x, int y, unsigned state, Time t) {
        SendMotion(display, child, x, y, state, t);
        XSync(display, False);
        pump(1);
    }
    // The host's record of edits to one parameter from call index `from` on.
    std::vector<std::string> edits(Vst::ParamID id, std::size_t from) const {
        std::vector<std::string> out;
        const auto& calls = session.handler.calls();
        for (std::size_t i = from; i < calls.size(); ++i)
            if (calls[i].id == id && (calls[i].kind == "begin" || calls[i].kind == "perform" || calls[i].kind == "end"))
                out.push_back(calls[i].kind);
        return out;
    }

    tamberly::host::Session session;
    tamberly::host::PlugFrame frame;
    Display* display = nullptr;
    Window parent = 0, child = 0;
    IPlugView* view = nullptr;
};

// Pixels (sampled every 3) that differ by more than 1 in a channel, within a design-canvas area.
int mismatches(const Image& a, const Image& b, const Area& area = {0, 0, 542, 476}) {
    int n = 0;
    for (int y = static_cast<int>(area.t); y < static_cast<int>(area.b); y += 3)
        for (int x = static_cast<int>(area.l); x < static_cast<int>(area.r); x += 3)
            for (int sh : {16, 8, 0})
                if (std::abs(channel(a.at(x, y), sh) - channel(b.at(x, y), sh)) > 1) {
                    ++n;
                    break;
                }
    return n;
}

constexpr Vst::ParamID kSoftBypassId = 8, kFeedbackReductionId = 2;
constexpr Area kStatusLine{25, 460, 517, 472};

} // namespace

TEST(EditorEndToEnd, AHostOpensClicksDragsClosesAndReopensTheEditorInAnXServer) {
    if (!FindOnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    Xvfb server;
    ASSERT_FALSE(server.Name().empty());
    X11Host host(server);
    ASSERT_NE(host.display, nullptr);
    ASSERT_NE(host.view, nullptr);
    ASSERT_TRUE(host.attach());

    // What the server shows is what the editor draws without a window.
    const Image shown = host.screenshot();
    ASSERT_EQ(shown.width, 542);
    ASSERT_EQ(shown.height, 476);
    host.view->removed();
    auto* headless = queryInterfaceAs<iplug::igraphics::IHeadlessEditor>(host.view);
    ASSERT_NE(headless, nullptr);
    ASSERT_EQ(headless->openHeadless(1.f), kResultOk);
    TempDir dir;
    ASSERT_EQ(headless->renderPNG((dir / "headless.png").c_str()), kResultOk);
    headless->closeHeadless();
    headless->release();
    const Image drawn = readPNG(dir / "headless.png");
    EXPECT_EQ(mismatches(shown, drawn), 0);
    ASSERT_TRUE(host.attach());
    host.pump(5);

    // A click on the bypass pill reaches the host as one gesture.
    std::size_t mark = host.session.handler.calls().size();
    host.button(ButtonPress, 473, 59, 0, 1000);
    host.button(ButtonRelease, 473, 59, Button1Mask, 1010);
    host.pumpUntil([&] { return host.edits(kSoftBypassId, mark).size() >= 3; });
    EXPECT_EQ(host.edits(kSoftBypassId, mark), (std::vector<std::string>{"begin", "perform", "end"}));
    EXPECT_EQ(host.session.plugin->controller()->getParamNormalized(kSoftBypassId), 1.0);

    // A drag on the DE-FEEDBACK slider sends its values inside one gesture.
    mark = host.session.handler.calls().size();
    host.motion(230, 250, 0, 2000);
    host.button(ButtonPress, 230, 250, 0, 2010);
    for (int i = 1; i <= 10; ++i) host.motion(230, 250 - 7 * i, Button1Mask, 2010 + 20 * i);
    host.button(ButtonRelease, 230, 180, Button1Mask, 2300);
    host.pumpUntil([&] {
        const auto e = host.edits(kFeedbackReductionId, mark);
        return !e.empty() && e.back() == "end";
    });
    const auto drag = host.edits(kFeedbackReductionId, mark);
    ASSERT_GE(drag.size(), 4u);
    EXPECT_EQ(drag.front(), "begin");
    EXPECT_EQ(drag.back(), "end");
    EXPECT_EQ(std::count(drag.begin(), drag.end(), "begin"), 1);
    EXPECT_GE(std::count(drag.begin(), drag.end(), "perform"), 2);
    EXPECT_GT(host.session.plugin->controller()->getParamNormalized(kFeedbackReductionId), 0.6);
    host.motion(5, 100, 0, 2400); // off every control: no hover left behind

    // A stereo block gives the status line its path; it survives closing and opening.
    tamberly::host::PluginInstance& plugin = *host.session.plugin;
    plugin.configure(2, 48000, 256, Vst::kRealtime);
    plugin.setActive(true);
    plugin.setProcessing(true);
    std::vector<float> left(256), right(256), outL(256), outR(256);
    for (int i = 0; i < 256; ++i) {
        left[i] = 0.1f * std::sin(0.05f * i);
        right[i] = 0.1f * std::sin(0.07f * i);
    }
    const float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    Vst::ProcessContext context{};
    context.sampleRate = 48000;
    plugin.process(in, out, 256, context);
    const Image before = host.screenshot();
    EXPECT_GT(mismatches(before, shown, kStatusLine), 0) << "the status line names the stereo path";

    host.view->removed();
    host.pump(3);
    ASSERT_TRUE(host.attach());
    const Image after = host.screenshot();
    EXPECT_EQ(mismatches(after, before, kStatusLine), 0) << "the same status line, filled again";
    for (const Area& a : {Area{429, 45, 517, 73}, Area{221, 126, 239, 300}, Area{0, 76, 13, 476}})
        EXPECT_EQ(mismatches(after, before, a), 0) << "the same state at " << a.l << ", " << a.t;
    plugin.setProcessing(false);
    plugin.setActive(false);
}

TEST(EditorEndToEnd, TheEditorOpensAgainAfterTheHostReloadsTheBundle) {
    // Each round loads the module, draws the editor with its logo and unloads
    // the module again, as a host that frees unused plug-ins does.
    TempDir dir;
    for (int round = 0; round < 2; ++round) {
        tamberly::host::Session session(TAMBERLY_BUNDLE_DIR);
        IPlugView* view = session.plugin->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        auto* headless = queryInterfaceAs<iplug::igraphics::IHeadlessEditor>(view);
        ASSERT_NE(headless, nullptr);
        ASSERT_EQ(headless->openHeadless(1.f), kResultOk) << round;
        const std::string png = dir / ("round" + std::to_string(round) + ".png");
        EXPECT_EQ(headless->renderPNG(png.c_str()), kResultOk) << round;
        EXPECT_TRUE(drawnIn(readPNG(png), {200, 442, 342, 460}, 1.0)) << "the logo, round " << round;
        headless->closeHeadless();
        headless->release();
        view->release();
    }
}

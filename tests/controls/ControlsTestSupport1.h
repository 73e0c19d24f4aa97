#pragma once
// A headless editor for driving one or two of the editor's own controls on
// the recording delegate: the editor opened at a draw scale, and pixel
// probes in canvas points.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"

namespace tamberly::test::controls_rig {

using namespace tamberly::test::controls;

// Opens dlg's editor headless at draw scale `scale` on the 542 x 476 canvas,
// with Roboto loaded and mouse-over on, and attaches what `attach` makes.
inline IGraphics& openEditor(RecordingDelegate& dlg, float scale, const std::function<void(IGraphics&)>& attach) {
    dlg.mMakeGraphicsFunc = [&dlg, scale] { return MakeGraphics(dlg, 542, 476, 60, scale); };
    dlg.mLayoutFunc = [attach](IGraphics* g) {
        g->LoadFont("Roboto-Regular", robotoRegularPath());
        g->EnableMouseOver(true);
        attach(*g);
    };
    dlg.OpenWindow(nullptr, nullptr);
    return *dlg.GetUI();
}

inline ::testing::AssertionResult colourNear(const IColor& actual, const IColor& expected, int tolerance = 2) {
    return colourWithin(actual, expected, tolerance);
}

// Probes the pixel at canvas point (x, y) for a colour.
#define EXPECT_PIXEL(g, x, y, colour)                                                                                  \
    EXPECT_TRUE(::tamberly::test::controls_rig::colourNear(::tamberly::test::controls::pixelAt(g, x, y), colour))      \
        << "at " << (x) << "," << (y)

// Text ink over black within canvas rectangle r: the most covered pixel is
// the given opaque colour at some coverage. False when nothing is inked.
inline ::testing::AssertionResult inkIs(const IGraphics& g, const IRECT& r, const IColor& colour) {
    const float s = g.GetTotalScale();
    IColor best = COLOR_BLACK;
    int bestSum = 0;
    for (int py = static_cast<int>(r.T * s); py < static_cast<int>(r.B * s); ++py)
        for (int px = static_cast<int>(r.L * s); px < static_cast<int>(r.R * s); ++px) {
            const IColor c = g.GetPixel(px, py);
            if (c.R + c.G + c.B > bestSum) {
                bestSum = c.R + c.G + c.B;
                best = c;
            }
        }
    const int peak = std::max({colour.R, colour.G, colour.B});
    const int got = std::max({best.R, best.G, best.B});
    if (bestSum == 0 || peak == 0)
        return ::testing::AssertionFailure() << "no ink";
    const double k = static_cast<double>(got) / peak;
    // Coverage below a half blurs the hue too much to tell.
    if (k < 0.5)
        return ::testing::AssertionFailure() << "ink too faint: " << got;
    const IColor expected(255, static_cast<int>(std::lround(colour.R * k)), static_cast<int>(std::lround(colour.G * k)),
                          static_cast<int>(std::lround(colour.B * k)));
    return colourNear(best, expected, 4);
}

inline ::testing::AssertionResult noInk(const IGraphics& g, const IRECT& r) {
    const float s = g.GetTotalScale();
    for (int py = static_cast<int>(r.T * s); py < static_cast<int>(r.B * s); ++py)
        for (int px = static_cast<int>(r.L * s); px < static_cast<int>(r.R * s); ++px) {
            const IColor c = g.GetPixel(px, py);
            if (c.R + c.G + c.B > 0)
                return ::testing::AssertionFailure() << "ink at pixel " << px << "," << py;
        }
    return ::testing::AssertionSuccess();
}

// The layout's vector style for meters (accent foreground) and for sliders
// and knobs (accent extra 1).
inline IVStyle plainStyle() {
    return DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false).WithDrawFrame(false).WithDrawShadows(false);
}

inline IText styleText(float size, const IColor& colour) { return IText(size, colour, "Roboto-Regular"); }

// Switches LC_NUMERIC to a decimal-comma locale (when one is installed) for
// one test, and back.
class CommaLocale {
public:
    CommaLocale() {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        saved = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active = false;

private:
    std::string saved;
};

// Names the draw-scale parameter of a test run at several scales.
inline std::string scaleName(const ::testing::TestParamInfo<float>& info) {
    return "scale" + std::to_string(static_cast<int>(info.param));
}

} // namespace tamberly::test::controls_rig

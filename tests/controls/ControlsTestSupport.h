#pragma once
// What every control test stands on: a delegate holding the plug-in's own 24
// parameters that records every host-facing call, the pixel under a canvas
// point and its comparison, source-over blending and the two mouse buttons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "iplug/IPluginBase.h"
#include "params/EParams.h"
#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"

namespace tamberly::test::controls {

using namespace iplug::igraphics;

inline const char* robotoRegularPath() {
    return "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
}

// The plug-in's parameters and editor size, declared as the plug-in declares
// them. Each host-facing call lands in `calls` as text: "begin 4", "send 4",
// "end 4" ("end 4 (menu open)" when `graphics` is set and had a popup menu
// open), "hostmenu 4", "editorresize 542x476".
class RecordingDelegate : public iplug::IPluginBase {
public:
    RecordingDelegate() : iplug::IPluginBase(brackmoore::plugin::makeConfig()) {
        brackmoore::plugin::declareParameters(*this);
    }

    void BeginInformHostOfParamChangeFromUI(int p) override { calls.push_back("begin " + std::to_string(p)); }
    void SendParameterValueFromUI(int p, double v) override {
        GetParam(p)->SetNormalized(v);
        calls.push_back("send " + std::to_string(p));
    }
    void EndInformHostOfParamChangeFromUI(int p) override {
        const bool menuOpen = graphics && graphics->IsPopupMenuOpen();
        calls.push_back("end " + std::to_string(p) + (menuOpen ? " (menu open)" : ""));
    }
    bool PopupHostContextMenuForParam(int p, float, float) override {
        calls.push_back("hostmenu " + std::to_string(p));
        return true;
    }
    bool ConstrainEditorResize(int& w, int& h) const override {
        constrained.emplace_back(w, h);
        return true;
    }
    bool EditorResize(int w, int h) override {
        calls.push_back("editorresize " + std::to_string(w) + "x" + std::to_string(h));
        return IGEditorDelegate::EditorResize(w, h);
    }

    // How many recorded calls start with prefix.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
    double value(int p) const { return GetParam(p)->Value(); }

    IGraphics* graphics = nullptr; // to tell whether a menu was open at an end
    std::vector<std::string> calls;
    mutable std::vector<std::pair<int, int>> constrained; // each size the editor asked to be
};

// The backing pixel under canvas point (x, y) at the context's scale.
inline IColor pixelAt(const IGraphics& g, float x, float y) {
    const float s = g.GetTotalScale();
    return g.GetPixel(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
}

// Every channel of actual within tolerance of expected's.
inline ::testing::AssertionResult colourWithin(const IColor& actual, const IColor& expected, int tolerance) {
    if (std::abs(actual.A - expected.A) <= tolerance && std::abs(actual.R - expected.R) <= tolerance &&
        std::abs(actual.G - expected.G) <= tolerance && std::abs(actual.B - expected.B) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.A << "," << actual.R << "," << actual.G << "," << actual.B
                                         << ") is not near (" << expected.A << "," << expected.R << "," << expected.G
                                         << "," << expected.B << ")";
}

// top drawn over an opaque colour (black by default), as 8-bit source-over.
inline IColor over(const IColor& top, const IColor& below = COLOR_BLACK) {
    const double a = top.A / 255.0;
    auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1.0 - a))); };
    return IColor(255, mix(top.R, below.R), mix(top.G, below.G), mix(top.B, below.B));
}

inline const IMouseMod kLeft(true);
inline const IMouseMod kRight(false, true);

} // namespace tamberly::test::controls

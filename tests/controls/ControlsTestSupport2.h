#pragma once
// Shared pieces of the preset bar, update pill, band strip, right-click
// wrapper, BEEF selector and scrim tests: a delegate holding the plug-in's
// own 24 parameters that records every host-facing call, a private per-user
// folder, pixel probes and mouse helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../presets/TestFolder.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "iplug/IPluginBase.h"
#include "plugin/EParams.h"
#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"

namespace tamberly::test::controls2 {

using namespace iplug::igraphics;

inline const char* robotoRegular() { return "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"; }

// The plug-in's parameters, declared as the plug-in declares them, behind a
// delegate that records the begin/send/end calls, the host menu requests and
// whether a popup menu was open when a gesture ended.
class ParamsDelegate : public iplug::IPluginBase {
public:
    ParamsDelegate() : iplug::IPluginBase(brackmoore::plugin::makeConfig()) {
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

    double value(int p) const { return GetParam(p)->Value(); }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    IGraphics* graphics = nullptr;  // to tell whether a menu was open at an end
    std::vector<std::string> calls;
};

// The test's own per-user folder (see TestFolder), and what its presets folder holds.
class PerUserFolder : public TestFolder {
public:
    // Every entry of the presets folder, by file name.
    std::vector<std::string> presetFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(presets(), ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }
};

// ---------------------------------------------------------------- pixels

// The backing pixel under a canvas point at the context's scale.
inline IColor pixelAt(const IGraphics& g, float x, float y) {
    const float s = g.GetTotalScale();
    return g.GetPixel(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
}

// fg drawn over an opaque bg.
inline IColor over(const IColor& fg, const IColor& bg) {
    auto mix = [&](int f, int b) { return static_cast<int>(std::lround(b + (f - b) * fg.A / 255.0)); };
    return IColor(255, mix(fg.R, bg.R), mix(fg.G, bg.G), mix(fg.B, bg.B));
}

inline ::testing::AssertionResult colourNear(const IColor& actual, const IColor& expected, int tolerance = 3) {
    if (std::abs(actual.A - expected.A) <= tolerance && std::abs(actual.R - expected.R) <= tolerance &&
        std::abs(actual.G - expected.G) <= tolerance && std::abs(actual.B - expected.B) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.A << "," << actual.R << "," << actual.G << "," << actual.B
                                         << ") is not near (" << expected.A << "," << expected.R << ","
                                         << expected.G << "," << expected.B << ")";
}

// ---------------------------------------------------------------- mouse

inline const IMouseMod kLeft(true);
inline const IMouseMod kRight(false, true);
inline const IMouseMod kControlLeft(true, false, false, true);

// The pointer moves to (x, y), presses and releases there.
inline void click(IGraphics& g, float x, float y, const IMouseMod& mod = kLeft) {
    g.OnMouseMove(x, y, IMouseMod());
    g.OnMouseDown(x, y, mod);
    g.OnMouseUp(x, y, mod);
}

inline void hover(IGraphics& g, float x, float y) { g.OnMouseMove(x, y, IMouseMod()); }

} // namespace tamberly::test::controls2

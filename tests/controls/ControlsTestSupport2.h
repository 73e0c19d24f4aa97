#pragma once
// Shared pieces of the preset bar, update pill, band strip, right-click
// wrapper, BEEF selector and scrim tests, beside the recording delegate: a
// private per-user folder, a colour probe and mouse helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../presets/TestFolder.h"
#include "ControlsTestSupport.h"
#include "igraphics/IGraphics.h"

namespace tamberly::test::controls2 {

using namespace tamberly::test::controls;

// The test's own per-user folder (see TestFolder), and what its presets folder holds.
class PerUserFolder : public TestFolder {
public:
    // Every entry of the presets folder, by file name.
    std::vector<std::string> presetFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(presets(), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }
};

// ---------------------------------------------------------------- pixels

inline ::testing::AssertionResult colourNear(const IColor& actual, const IColor& expected, int tolerance = 3) {
    return colourWithin(actual, expected, tolerance);
}

// ---------------------------------------------------------------- mouse

inline const IMouseMod kControlLeft(true, false, false, true);

// The pointer moves to (x, y), presses and releases there.
inline void click(IGraphics& g, float x, float y, const IMouseMod& mod = kLeft) {
    g.OnMouseMove(x, y, IMouseMod());
    g.OnMouseDown(x, y, mod);
    g.OnMouseUp(x, y, mod);
}

inline void hover(IGraphics& g, float x, float y) { g.OnMouseMove(x, y, IMouseMod()); }

} // namespace tamberly::test::controls2

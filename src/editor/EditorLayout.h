#pragma once
// The editor's layout: every control of the 542 x 476 design canvas, with
// its tag, parameter, style and rectangle, and the hooks through which the
// controls reach the plug-in. It knows the plug-in only through
// EditorBindings, which the plug-in fills anew for every build. Runs on the
// main thread, always on a graphics context that holds no controls.

#include <functional>
#include <optional>
#include <string>

#include "controls/PresetHooks.h"
#include "igraphics/IGraphicsStructs.h"

namespace iplug::igraphics {
class IGraphics;
}
namespace brackmoore::updates {
class UpdateCheck;
}

namespace brackmoore::editor {

inline constexpr const char* kLogoFile = "tamberly-lockup.svg";
inline constexpr const char* kProductTitle = "TAMBERLY";

// What one build reads from the plug-in, and the hooks it hands on.
struct EditorBindings {
    // Read once per build.
    iplug::igraphics::IColor accent;             // the resolved accent at full alpha
    std::string trackLabel;                      // the title; "" shows the product name
    std::string modelStatus;                     // the status line until the idle poll writes it
    updates::UpdateCheck* updateCheck = nullptr; // outlives the editor
    // The title's full rectangle, written by every build and read by the
    // title-clipping hook; outlives the editor.
    iplug::igraphics::IRECT* titleRect = nullptr;
    const char* version = "";

    // The settings menu.
    std::function<bool()> logGet;
    std::function<void(bool)> logSet;
    std::function<float()> scaleGet;
    std::function<void(float)> scaleSet;
    std::function<int()> accentGet;
    std::function<void(int)> accentSet;
    std::function<int()> inputGet;
    std::function<void(int)> inputSet;

    // The preset bar's way to the presets.
    controls::PresetHooks presets;
    // Points the saturation knob and its readout at the parameter the BEEF
    // selector chooses; run right after the selector is attached.
    std::function<void()> bindBeefKnob;
};

// Builds the whole editor on g.
void layoutEditor(iplug::igraphics::IGraphics& g, EditorBindings bindings);

// The footer logo's canvas rectangle for a drawing of w x h units: 18 high
// at 442..460, as wide as its aspect asks, centred on x 271. None when either
// side is not positive and finite (the text fallback is drawn instead).
std::optional<iplug::igraphics::IRECT> logoRect(float w, float h);

// The title's rectangle beside the update pill: it ends a gap of 8/28 of
// the pill's height left of the pill, never past its own right edge; an
// all-zero pill gives the title its whole rectangle back.
iplug::igraphics::IRECT titleBesidePill(const iplug::igraphics::IRECT& title, const iplug::igraphics::IRECT& pill);

} // namespace brackmoore::editor

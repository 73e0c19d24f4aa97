#pragma once
// Every look and behaviour the toolkit chooses on its own, in one place: the
// default style colours, the fallback font, the text-entry and popup-menu
// look, the caption's click behaviour, drag gearing and double-click timing.

#include "igraphics/IGraphicsStructs.h"

namespace iplug::igraphics::defaults {

// Design canvas and draw-scale limits.
inline constexpr float kMinDrawScale = 0.5f;
inline constexpr float kMaxDrawScale = 4.f;
inline constexpr int kDefaultFPS = 60;

// Text. A font name that was never loaded falls back to this family, found
// through fontconfig.
inline constexpr const char* kFallbackFontFamily = "sans-serif";
inline constexpr float kDefaultTextSize = 14.f;
inline constexpr IColor kDefaultTextColor(255, 0, 0, 0);
// ITextControl's background when none is given: fully transparent.
inline constexpr IColor kDefaultTextBGColor = COLOR_TRANSPARENT;

// Text entry: a dark field with light text, a caret and a selection tint.
inline constexpr IColor kTextEntryBGColor(255, 34, 34, 34);
inline constexpr IColor kTextEntryFGColor(255, 250, 250, 250);
inline constexpr IColor kTextEntryFrameColor(255, 120, 120, 120);
inline constexpr IColor kTextEntrySelectionColor(110, 90, 150, 250);
inline constexpr float kTextEntryPad = 3.f;         // canvas units left and right of the text
inline constexpr int kTextEntryDefaultLength = 256; // characters, when a control sets none

// Popup menus drawn over the editor.
inline constexpr IColor kMenuBGColor(250, 30, 30, 30);
inline constexpr IColor kMenuFrameColor(255, 80, 80, 80);
inline constexpr IColor kMenuTextColor(255, 235, 235, 235);
inline constexpr IColor kMenuDisabledTextColor(255, 120, 120, 120);
inline constexpr IColor kMenuHighlightColor(255, 70, 110, 200);
inline constexpr IColor kMenuSeparatorColor(255, 70, 70, 70);
inline constexpr float kMenuTextSize = 12.f;
inline constexpr float kMenuItemHeight = 20.f;
inline constexpr float kMenuSeparatorHeight = 7.f;
inline constexpr float kMenuCheckColumn = 18.f; // room for the tick mark
inline constexpr float kMenuArrowColumn = 16.f; // room for a submenu arrow
inline constexpr float kMenuTextPadRight = 10.f;
inline constexpr float kMenuMinWidth = 90.f;
inline constexpr const char* kMenuFont = "Roboto-Regular";

// Vector-control colours of DEFAULT_STYLE, in EVColor order
// (background, foreground, pressed, frame, highlight, shadow, extra 1..3).
inline constexpr IColor kStyleColors[kNumVColors] = {
    IColor(0, 0, 0, 0),         // kBG
    IColor(255, 200, 200, 200), // kFG
    IColor(255, 240, 240, 240), // kPR
    IColor(255, 70, 70, 70),    // kFR
    IColor(30, 255, 255, 255),  // kHL
    IColor(60, 0, 0, 0),        // kSH
    IColor(255, 255, 0, 0),     // kX1
    IColor(255, 0, 255, 0),     // kX2
    IColor(255, 0, 0, 255),     // kX3
};
inline constexpr float kStyleLabelSize = 14.f;
inline constexpr float kStyleValueSize = 14.f;

// Knob body placement: the indicator track runs on a circle of
// kKnobTrackFrac of the half size; the body fills kKnobBodyFrac of it.
inline constexpr float kKnobTrackFrac = 0.92f;
inline constexpr float kKnobBodyFrac = 0.70f;
inline constexpr float kKnobPointerInner = 0.25f; // of the body radius
inline constexpr float kKnobPointerOuter = 0.85f;
inline constexpr float kKnobPointerThickness = 2.f;

// Dragging: Shift makes knobs and sliders ten times finer.
inline constexpr double kFineDragFactor = 10.0;
inline constexpr double kDefaultGearing = 4.0;
inline constexpr double kWheelStep = 0.01; // normalised change per wheel notch

// Two presses of one button within this time and distance make a double click.
inline constexpr int kDoubleClickMs = 400;
inline constexpr float kDoubleClickDistance = 4.f; // canvas units

// A click on a caption opens a text entry holding the parameter's value; a
// parameter with display texts for its steps opens a menu of them instead.
inline constexpr bool kCaptionClickEditsValue = true;
inline constexpr int kCaptionEntryLength = 24;

} // namespace iplug::igraphics::defaults

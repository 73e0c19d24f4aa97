#pragma once
// The editor's text and vector styles for one build: sizes follow the
// layout scale s, the accent comes from the plug-in. Colours are
// (alpha, red, green, blue).

#include "igraphics/IGraphicsStructs.h"

namespace brackmoore::editor {

inline constexpr const char* kRegularFont = "Roboto-Regular";
inline constexpr const char* kCondensedBoldFont = "RobotoCondensed-Bold";
inline constexpr const char* kRegularFontFile = "Roboto-Regular.ttf";
inline constexpr const char* kCondensedBoldFontFile = "RobotoCondensed-Bold.ttf";

// The light text colour at the editor's four strengths.
inline constexpr iplug::igraphics::IColor kTextBright{255, 250, 250, 250};
inline constexpr iplug::igraphics::IColor kTextDim{107, 250, 250, 250};
inline constexpr iplug::igraphics::IColor kTextFaint{56, 250, 250, 250};
inline constexpr iplug::igraphics::IColor kTrackTint{18, 250, 250, 250};

struct EditorStyles {
    iplug::igraphics::IText title;
    iplug::igraphics::IText logoText;
    iplug::igraphics::IText head;
    iplug::igraphics::IText pill;
    iplug::igraphics::IText value;
    iplug::igraphics::IText caption;
    iplug::igraphics::IText captionBright;
    iplug::igraphics::IText status;
    iplug::igraphics::IText tickFar;  // the meter scale left of the input meter
    iplug::igraphics::IText tickNear; // and right of the output meter
    iplug::igraphics::IText arrow;
    iplug::igraphics::IVStyle meter;
    iplug::igraphics::IVStyle slider;
    iplug::igraphics::IVStyle knob;
};

EditorStyles editorStyles(float s, const iplug::igraphics::IColor& accent);

} // namespace brackmoore::editor

#pragma once
// The editor's vertical slider: the toolkit slider (dragging, double-click,
// host gestures) drawn as a thin rounded track, filled in the accent up to
// the value, with a circular dot as handle.

#include "igraphics/IStockControls.h"

namespace brackmoore::controls {

class DotSliderControl : public iplug::igraphics::IVSliderControl {
public:
    // dotSize is also the handle size the slider places, trackThickness its
    // track size: the style's shadow colour draws the track, extra 1 the
    // filled part, foreground (pressed while held) the dot.
    DotSliderControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const iplug::igraphics::IVStyle& style,
                     float dotSize, float trackThickness);

    void DrawTrack(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& filledArea) override;
    void DrawHandle(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& bounds) override;

private:
    float dotSize;
    float trackThickness;
    iplug::igraphics::IColor outlineColour{255, 20, 20, 20};
};

} // namespace brackmoore::controls

#pragma once
// The editor's knob: the toolkit knob (vertical drag, double-click, host
// gestures) with its whole travel shown as a faint ring under the value arc.

#include "igraphics/IStockControls.h"

class RingKnobControl : public iplug::igraphics::IVKnobControl {
public:
    // Travel -135..+135 degrees from an anchor at -135, gearing 4, track size
    // 2 (canvas units); the value arc is the style's extra 1 colour.
    RingKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const iplug::igraphics::IVStyle& style);

    void DrawIndicatorTrack(iplug::igraphics::IGraphics& g, float angle, float cx, float cy, float radius) override;

private:
    iplug::igraphics::IColor ringColour{56, 250, 250, 250};
};

#include "controls/DotSliderControl.h"

#include <algorithm>

namespace brackmoore::controls {

using namespace iplug::igraphics;

namespace {
constexpr double kGearing = 4.0;
// Canvas units, not scaled with the layout.
constexpr float kOutlineThickness = 1.5f;
} // namespace

DotSliderControl::DotSliderControl(const IRECT& bounds, int paramIdx, const IVStyle& style, float dotSize,
                                   float trackThickness)
    : IVSliderControl(bounds, paramIdx, "", style, true, EDirection::Vertical, kGearing, dotSize, trackThickness, false,
                      0.f, 0.f),
      dotSize(dotSize), trackThickness(trackThickness) {}

void DotSliderControl::DrawTrack(IGraphics& g, const IRECT& filledArea) {
    const float t = trackThickness;
    const IRECT& track = GetTrackBounds();
    g.FillRoundRect(GetColor(kSH), IRECT(track.MW() - 0.5f * t, track.T, track.MW() + 0.5f * t, track.B), 0.5f * t);
    if (filledArea.H() > 0.f)
        g.FillRoundRect(GetColor(kX1),
                        IRECT(filledArea.MW() - 0.5f * t, filledArea.T, filledArea.MW() + 0.5f * t, filledArea.B),
                        0.5f * t);
}

void DotSliderControl::DrawHandle(IGraphics& g, const IRECT& bounds) {
    const float r = 0.5f * std::max(1.f, dotSize);
    g.FillCircle(GetMouseIsDown() ? GetColor(kPR) : GetColor(kFG), bounds.MW(), bounds.MH(), r);
    g.DrawCircle(outlineColour, bounds.MW(), bounds.MH(), r, nullptr, kOutlineThickness);
}

} // namespace brackmoore::controls

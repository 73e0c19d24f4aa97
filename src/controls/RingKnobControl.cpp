#include "controls/RingKnobControl.h"

using namespace iplug::igraphics;

namespace {
constexpr float kStartAngle = -135.f;
constexpr float kEndAngle = 135.f;
constexpr double kGearing = 4.0;
constexpr float kTrackSize = 2.f;
} // namespace

RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const IVStyle& style)
    : IVKnobControl(bounds, paramIdx, "", style, false, false, kStartAngle, kEndAngle, kStartAngle,
                    EDirection::Vertical, kGearing, kTrackSize) {}

void RingKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
    if (GetTrackSize() > 0.f)
        g.DrawArc(ringColour, cx, cy, radius, GetAngle1(), GetAngle2(), nullptr, GetTrackSize());
    IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
}

// The dot slider and the ring knob: the toolkit bases' dragging and
// double-click, and the editor's own drawing of track, dot and ring.

#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport1.h"
#include "controls/DotSliderControl.h"
#include "controls/RingKnobControl.h"
#include "editor/ControlTags.h"

using namespace tamberly::test::controls_rig;
using brackmoore::controls::DotSliderControl;

namespace {

const IColor kAccent(255, 60, 200, 120);
const IColor kWhite(255, 250, 250, 250);
const IColor kPressed(255, 210, 210, 210);
const IColor kShadow(18, 250, 250, 250);
const IColor kOutline(255, 20, 20, 20);
const IColor kRing(56, 250, 250, 250);

IVStyle sliderStyle() {
    return plainStyle()
        .WithColor(kBG, COLOR_TRANSPARENT)
        .WithColor(kFG, kWhite)
        .WithColor(kPR, kPressed)
        .WithColor(kFR, kWhite)
        .WithColor(kSH, kShadow)
        .WithColor(kX1, kAccent);
}

IVStyle knobStyle() {
    return plainStyle()
        .WithColor(kBG, COLOR_TRANSPARENT)
        .WithColor(kFG, IColor(255, 30, 30, 30))
        .WithColor(kPR, IColor(255, 34, 34, 34))
        .WithColor(kFR, kWhite)
        .WithColor(kX1, kAccent);
}

struct SliderScene {
    explicit SliderScene(float scale)
        : g(openEditor(dlg, scale, [this](IGraphics& gr) {
              slider = static_cast<DotSliderControl*>(gr.AttachControl(
                  new DotSliderControl(IRECT(139, 126, 157, 322), kBleedReduction, sliderStyle(), 18.f, 3.f),
                  kCtrlTagBleedSlider));
          })) {}
    RecordingDelegate dlg;
    DotSliderControl* slider = nullptr;
    IGraphics& g;
};

class DotSliderAtScale : public ::testing::TestWithParam<float> {};

TEST_P(DotSliderAtScale, PressJumpsDragFollowsDoubleClickResets) {
    SliderScene s(GetParam());
    // The dot's centre travels the track (146.5,135)-(149.5,313).
    ASSERT_EQ(s.slider->GetTrackBounds(), IRECT(146.5f, 135, 149.5f, 313));
    s.g.OnMouseDown(148, 224, kLeft);
    EXPECT_NEAR(s.dlg.value(kBleedReduction), 50, 1e-6);
    s.g.OnMouseMove(148, 179.5f, kLeft);
    s.g.OnMouseUp(148, 179.5f, kLeft);
    EXPECT_NEAR(s.dlg.value(kBleedReduction), 75, 1e-6);
    EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 1", "send 1", "send 1", "end 1"}));
    // A press on the dot keeps the value.
    s.dlg.calls.clear();
    s.g.OnMouseDown(148, 182, kLeft);
    s.g.OnMouseUp(148, 182, kLeft);
    EXPECT_NEAR(s.dlg.value(kBleedReduction), 75, 1e-6);
    EXPECT_EQ(s.dlg.count("send"), 0);
    s.g.OnMouseDblClick(148, 182, kLeft);
    s.g.OnMouseUp(148, 182, kLeft);
    EXPECT_EQ(s.dlg.value(kBleedReduction), 0);
}

TEST_P(DotSliderAtScale, DrawsTrackAccentFillAndDot) {
    SliderScene s(GetParam());
    IGraphics& g = s.g;
    g.Draw(g.GetBounds());
    // At the minimum: no accent; the dot at the track's bottom.
    EXPECT_PIXEL(g, 147.5f, 200, over(kShadow));
    EXPECT_PIXEL(g, 147.5f, 300, over(kShadow));
    EXPECT_PIXEL(g, 148, 313, kWhite);
    EXPECT_PIXEL(g, 145.5f, 200, COLOR_BLACK);
    EXPECT_PIXEL(g, 150.5f, 200, COLOR_BLACK);

    s.dlg.SendParameterValueFromDelegate(kBleedReduction, 0.5, true);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 147.5f, 260, kAccent);
    EXPECT_PIXEL(g, 147.5f, 180, over(kShadow));
    EXPECT_PIXEL(g, 145.5f, 260, COLOR_BLACK);
    EXPECT_PIXEL(g, 148, 224, kWhite);
    EXPECT_PIXEL(g, 152, 236, COLOR_BLACK); // below the dot, beside the 3-unit track
    if (GetParam() == 2.f) {
        EXPECT_PIXEL(g, 156.6f, 224, kOutline); // the 1.5-unit outline about radius 9
    }
    // Held: the pressed colour.
    g.OnMouseDown(148, 224, kLeft);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 148, 224, kPressed);
    g.OnMouseUp(148, 224, kLeft);
}

INSTANTIATE_TEST_SUITE_P(Scales, DotSliderAtScale, ::testing::Values(1.f, 2.f), scaleName);

struct KnobScene {
    explicit KnobScene(float scale)
        : g(openEditor(dlg, scale, [this](IGraphics& gr) {
              knob = static_cast<RingKnobControl*>(gr.AttachControl(
                  new RingKnobControl(IRECT(36, 314, 96, 374), kInput, knobStyle()), kCtrlTagInputKnob));
          })) {}
    RecordingDelegate dlg;
    RingKnobControl* knob = nullptr;
    IGraphics& g;
};

class RingKnobAtScale : public ::testing::TestWithParam<float> {};

TEST_P(RingKnobAtScale, DragTurnsByGearingAndDoubleClickResets) {
    KnobScene s(GetParam());
    ASSERT_EQ(s.knob->GetValue(), 0.5);
    // 60 units up: a quarter of the knob's 60-unit height times gearing 4.
    s.g.OnMouseDown(66, 344, kLeft);
    s.g.OnMouseMove(66, 284, kLeft);
    s.g.OnMouseUp(66, 284, kLeft);
    EXPECT_NEAR(s.dlg.value(kInput), 12, 1e-6);
    EXPECT_EQ(s.dlg.calls.front(), "begin 0");
    EXPECT_EQ(s.dlg.calls.back(), "end 0");
    s.g.OnMouseDblClick(66, 344, kLeft);
    s.g.OnMouseUp(66, 344, kLeft);
    EXPECT_EQ(s.dlg.value(kInput), 0);
}

TEST_P(RingKnobAtScale, TheRingShowsTheWholeTravelUnderTheValueArc) {
    struct Case {
        double db;               // kInput -24..24
        IColor top, left, right; // at 0, -90 and +90 degrees on the 26.6 radius
    };
    const IColor ring = over(kRing);
    const Case cases[] = {
        {-24, ring, ring, ring},         // at the anchor: the ring alone
        {0, ring, kAccent, ring},        // half way: the arc to 12 o'clock
        {24, kAccent, kAccent, kAccent}, // at the maximum the arc covers the ring
    };
    for (const Case& c : cases) {
        KnobScene s(GetParam());
        s.dlg.SendParameterValueFromDelegate(kInput, c.db, false);
        s.g.Draw(s.g.GetBounds());
        EXPECT_PIXEL(s.g, 66.5f, 317.5f, c.top) << c.db;
        EXPECT_PIXEL(s.g, 39.5f, 344.5f, c.left) << c.db;
        EXPECT_PIXEL(s.g, 92.5f, 344.5f, c.right) << c.db;
        EXPECT_PIXEL(s.g, 66.5f, 370.5f, COLOR_BLACK) << c.db;             // the gap at the bottom
        EXPECT_PIXEL(s.g, 60.5f, 344.5f, IColor(255, 30, 30, 30)) << c.db; // the body, off the pointer
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RingKnobAtScale, ::testing::Values(1.f, 2.f), scaleName);

} // namespace

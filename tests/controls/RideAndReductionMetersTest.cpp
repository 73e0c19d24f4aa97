// The ride meter and the DE-BLEED and DE-FEEDBACK reduction meters: fills
// and texts for the values the idle poll sends, at scales 1 and 2.

#include <gtest/gtest.h>

#include "ControlsTestSupport1.h"
#include "controls/ReductionMeterControl.h"
#include "controls/RideMeterControl.h"
#include "editor/ControlTags.h"

using namespace tamberly::test::controls_rig;
using brackmoore::controls::RideMeterControl;

namespace {

const IColor kAccent(255, 60, 200, 120);
const IColor kWhite(255, 250, 250, 250);
const IColor kBarBackground(18, 250, 250, 250);
const IColor kCut(255, 240, 240, 240);
const IColor kCentreLine(107, 250, 250, 250);
const IColor kFill(209, 250, 250, 250);
const IColor kLine(56, 250, 250, 250);
const IText kCaption = styleText(12.5f, IColor(107, 250, 250, 250));

// Takes presses where it lies; for what a display-only control lets through.
class PressRecorder : public IControl {
public:
    explicit PressRecorder(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
    int presses = 0;
};

class RideMeterAtScale : public ::testing::TestWithParam<float> {};

TEST_P(RideMeterAtScale, BarGrowsUpForBoostAndDownForCut) {
    struct Case {
        double value;
        const char* text;
        std::vector<std::pair<float, IColor>> probes; // y on the bar's centre line x = 394
    };
    const IColor bg = over(kBarBackground);
    // Bar (386,142)-(402,304): centre y 223, half height 81.
    const std::vector<Case> cases = {
        {0.75, "+6.0 dB", {{200, kAccent}, {183.5f, kAccent}, {181, bg}, {240, bg}}},
        {0.5, "+0.0 dB", {{200, bg}, {240, bg}, {143, bg}}},
        {0.25, "-6.0 dB", {{240, kCut}, {262.5f, kCut}, {265, bg}, {200, bg}}},
        {0.0, "-12.0 dB", {{302, kCut}, {200, bg}}},
        {1.5, "+24.0 dB", {{143, kAccent}, {240, bg}}},
        {-0.5, "-24.0 dB", {{302, kCut}, {143, bg}}},
    };
    for (const Case& c : cases) {
        RecordingDelegate dlg;
        RideMeterControl* ride = nullptr;
        IGraphics& g = openEditor(dlg, GetParam(), [&](IGraphics& gr) {
            ride = static_cast<RideMeterControl*>(
                gr.AttachControl(new RideMeterControl(IRECT(353, 122, 435, 304), styleText(14.f, kWhite), 12.f, 20.f,
                                                      16.f, kBarBackground, kAccent, kCut, kCentreLine),
                                 kCtrlTagRideMeter));
        });
        EXPECT_EQ(ride->GetValue(), 0.5); // 0 dB until the first value arrives
        dlg.SendControlValueFromDelegate(kCtrlTagRideMeter, c.value);
        g.Draw(g.GetBounds());
        EXPECT_EQ(ride->valueString(), c.text);
        EXPECT_TRUE(inkIs(g, IRECT(353, 122, 435, 142), kWhite)) << c.value;
        for (const auto& [y, colour] : c.probes) EXPECT_PIXEL(g, 394, y, colour) << " value " << c.value;
        EXPECT_PIXEL(g, 384, 200, COLOR_BLACK); // beside the bar
        // The centre line reaches 2 units past the bar, 1 unit high about y 223.
        if (GetParam() == 2.f) {
            EXPECT_PIXEL(g, 385, 223.2f, over(kCentreLine));
            EXPECT_PIXEL(g, 385, 222.3f, COLOR_BLACK);
        }
        EXPECT_PIXEL(g, 383.5f, 223.2f, COLOR_BLACK);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RideMeterAtScale, ::testing::Values(1.f, 2.f), scaleName);

TEST(RideMeter, PressesPassThroughToTheControlBeneath) {
    RecordingDelegate dlg;
    PressRecorder* below = nullptr;
    IGraphics& g = openEditor(dlg, 1.f, [&](IGraphics& gr) {
        below = static_cast<PressRecorder*>(gr.AttachControl(new PressRecorder(IRECT(353, 122, 435, 304))));
        gr.AttachControl(new RideMeterControl(IRECT(353, 122, 435, 304), styleText(14.f, kWhite), 12.f, 20.f, 16.f,
                                              kBarBackground, kAccent, kCut, kCentreLine));
    });
    g.OnMouseDown(394, 200, kLeft);
    g.OnMouseUp(394, 200, kLeft);
    EXPECT_EQ(below->presses, 1);
    EXPECT_TRUE(dlg.calls.empty());
}

struct ReductionCase {
    double value;
    const char* bleedText;    // full scale -24 dB
    const char* feedbackText; // full scale -18 dB
    float fillTo;             // bar (140,305)-(156,386): filled from 305 down to here
};

class ReductionMeterAtScale : public ::testing::TestWithParam<float> {};

TEST_P(ReductionMeterAtScale, FillHangsFromTheTopWithTheReductionBelow) {
    const ReductionCase cases[] = {
        {0.5, "-12.0 dB", "-9.0 dB", 345.5f},
        {0.25, "-6.0 dB", "-4.5 dB", 325.25f},
        {0.0, "--", "--", 305.f},
        {0.001, "--", "--", 305.f},
        {0.0015, "-0.0 dB", "-0.0 dB", 305.f},
        {2.0, "-24.0 dB", "-18.0 dB", 386.f},
        {-1.0, "--", "--", 305.f},
    };
    const IColor bg = over(kBarBackground);
    const IColor fill = over(kFill, bg);
    for (const ReductionCase& c : cases) {
        RecordingDelegate dlg;
        ReductionMeterControl* bleed = nullptr;
        ReductionMeterControl* feedback = nullptr;
        IGraphics& g = openEditor(dlg, GetParam(), [&](IGraphics& gr) {
            bleed = static_cast<ReductionMeterControl*>(
                gr.AttachControl(new ReductionMeterControl(IRECT(107, 305, 189, 406), 0.f, -24.f, 1.f, kCaption,
                                                           kCaption, "", 16.f, 0.f, kBarBackground, kFill, kLine),
                                 kCtrlTagBleedReduction));
            feedback = static_cast<ReductionMeterControl*>(
                gr.AttachControl(new ReductionMeterControl(IRECT(189, 305, 271, 406), 0.f, -18.f, 1.f, kCaption,
                                                           kCaption, "", 16.f, 0.f, kBarBackground, kFill, kLine),
                                 kCtrlTagFeedbackReduction));
        });
        ASSERT_EQ(bleed->barRect(), IRECT(140, 305, 156, 386));
        dlg.SendControlValueFromDelegate(kCtrlTagBleedReduction, c.value);
        dlg.SendControlValueFromDelegate(kCtrlTagFeedbackReduction, c.value);
        g.Draw(g.GetBounds());
        EXPECT_EQ(bleed->valueString(), c.bleedText) << c.value;
        EXPECT_EQ(feedback->valueString(), c.feedbackText) << c.value;
        EXPECT_FALSE(noInk(g, IRECT(107, 386, 189, 406))) << c.value; // the value row shows its text
        // Inside the bar, clear of its outline and quarter lines (at 325.25, 345.5, 365.75).
        for (const float y : {310.f, 335.f, 355.f, 375.f, 383.f}) {
            EXPECT_PIXEL(g, 148, y, y < c.fillTo ? fill : bg) << " value " << c.value;
            EXPECT_PIXEL(g, 230, y, y < c.fillTo ? fill : bg) << " value " << c.value;
        }
        if (c.fillTo >= 346.f || c.fillTo <= 345.f) {
            EXPECT_PIXEL(g, 148, 345.5f, over(kLine, c.fillTo >= 346.f ? fill : bg)); // the half line
        }
        EXPECT_PIXEL(g, 140.5f, 355, over(kLine, c.fillTo > 356.f ? fill : bg)); // the outline
        EXPECT_PIXEL(g, 139.5f, 355, COLOR_BLACK);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ReductionMeterAtScale, ::testing::Values(1.f, 2.f), scaleName);

} // namespace

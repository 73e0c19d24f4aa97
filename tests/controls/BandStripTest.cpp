// The band strip on the plug-in's own parameters: click-to-position on the
// two logarithmic halves, drags that stop at the seam, the slope menus, the
// chip's life, double-click to defaults and what it draws.

#include <gtest/gtest.h>

#include <thread>

#include "ControlsTestSupport2.h"
#include "controls/BandStripControl.h"

using namespace tamberly::test::controls2;
using brackmoore::controls::BandStripControl;

namespace {

const IColor kBackground(255, 60, 60, 60);
const IColor kAccent(255, 40, 160, 220);
const IColor kHandleOn(255, 250, 250, 250);
const IColor kHandleOff(56, 250, 250, 250);
const IColor kTrack(18, 250, 250, 250);
const IColor kChip(250, 24, 24, 24);
// The editor's strip: axis 91..451, seam at 271, track row from 425, centre 432.5.
const IRECT kStrip(85, 404, 457, 440);
constexpr float kCy = 432.5f;

struct StripScene {
    explicit StripScene(float scale = 1.f) : g(dlg, 542, 476, 60, scale) {
        g.LoadFont("Roboto-Regular", robotoRegularPath());
        g.AttachPanelBackground(IPattern(kBackground));
        strip = static_cast<BandStripControl*>(g.AttachControl(
            new BandStripControl(kStrip, kHighPass, kLowPass, kHighPassOn, kLowPassOn, kHighPassSlope, kLowPassSlope,
                                 1.f, kAccent, IText(12.5f, IColor(255, 250, 250, 250), "Roboto-Regular"), 21.f)));
        g.EnableMouseOver(true);
        dlg.graphics = &g;
    }
    void drag(float x1, float x2) {
        hover(g, x1, kCy);
        g.OnMouseDown(x1, kCy, kLeft);
        for (int i = 1; i <= 10; ++i) g.OnMouseMove(x1 + (x2 - x1) * i / 10.f, kCy, kLeft);
        g.OnMouseUp(x2, kCy, kLeft);
    }
    std::vector<std::string> callsSince(size_t start) const {
        return {dlg.calls.begin() + static_cast<long>(start), dlg.calls.end()};
    }

    RecordingDelegate dlg;
    IGraphics g;
    BandStripControl* strip = nullptr;
};

struct PositionCase {
    float x;
    int param;
    double hz;
};

TEST(BandStrip, AClickPutsTheNearestHandleThere) {
    const std::vector<PositionCase> cases = {
        {181, kHighPass, 141.42}, // a quarter of the axis: the middle of 20..1000 Hz
        {361, kLowPass, 4472.1},  // three quarters: the middle of 1000..20000 Hz
        {271, kHighPass, 1000.0}, // the seam, equally far from both: the high-pass
        {95, kHighPass, 20.0 * std::pow(50.0, 8.0 / 360.0)},
        {451, kLowPass, 20000.0},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.x);
        StripScene s;
        const int other = c.param == kHighPass ? kLowPass : kHighPass;
        const double otherBefore = s.dlg.value(other);
        hover(s.g, c.x, kCy);
        s.g.OnMouseDown(c.x, kCy, kLeft);
        EXPECT_NEAR(s.dlg.value(c.param), c.hz, 0.05);
        EXPECT_EQ(s.dlg.value(other), otherBefore);
        EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 4", "begin 5", "send " + std::to_string(c.param)}));
        s.g.OnMouseUp(c.x, kCy, kLeft);
        EXPECT_EQ(s.dlg.count("end"), 2);
    }
}

TEST(BandStrip, DragsStopAtTheSeam) {
    StripScene s;
    s.drag(181, 420);
    EXPECT_DOUBLE_EQ(s.dlg.value(kHighPass), 1000.0);
    EXPECT_EQ(s.dlg.value(kLowPass), 20000.0);
    s.drag(380, 100); // from 361 the two handles would tie
    EXPECT_DOUBLE_EQ(s.dlg.value(kLowPass), 1000.0);
    EXPECT_DOUBLE_EQ(s.dlg.value(kHighPass), 1000.0);
    EXPECT_FLOAT_EQ(s.strip->position(0), 0.5f);
    EXPECT_FLOAT_EQ(s.strip->position(1), 0.5f);

    // Both at the seam: hovering there shows the low-pass chip, a click
    // there drags the high-pass.
    hover(s.g, 275, kCy);
    EXPECT_EQ(s.strip->shownChip(), 1);
    const size_t start = s.dlg.calls.size();
    s.g.OnMouseDown(271, kCy, kLeft);
    EXPECT_EQ(s.callsSince(start), (std::vector<std::string>{"begin 4", "begin 5", "send 4"}));
    EXPECT_EQ(s.strip->shownChip(), 0); // the chip follows the dragged handle
    s.g.OnMouseUp(271, kCy, kLeft);
}

TEST(BandStrip, ARightClickOpensTheNearestBandsSlopeMenuAfterEndingTheGestures) {
    StripScene s;
    // In the row above the track, nearer the low-pass handle.
    s.g.OnMouseDown(400, 410, kRight);
    EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 4", "begin 5", "end 4", "end 5"}));
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    s.g.OnMouseUp(400, 410, kRight);
    IPopupMenu* menu = s.g.GetOpenPopupMenu();
    ASSERT_EQ(menu->NItems(), 6);
    const char* texts[] = {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(menu->GetItemText(i), texts[i]);
        EXPECT_EQ(menu->GetItem(i)->GetChecked(), i == 3) << i; // the low-pass default, 24 dB/oct
    }
    const size_t start = s.dlg.calls.size();
    ASSERT_TRUE(s.g.ChoosePopupMenuItem(4));
    EXPECT_EQ(s.dlg.value(kLowPassSlope), 4.0);
    EXPECT_EQ(s.callsSince(start), (std::vector<std::string>{"begin 23", "send 23", "end 23"}));
    EXPECT_EQ(s.dlg.value(kHighPassSlope), 1.0);
}

TEST(BandStrip, AControlClickNearTheHighPassAndADismissal) {
    StripScene s;
    click(s.g, 120, kCy, kControlLeft);
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    EXPECT_TRUE(s.g.GetOpenPopupMenu()->GetItem(1)->GetChecked()); // 12 dB/oct
    EXPECT_EQ(s.dlg.value(kHighPass), 20.0);                       // the click moved nothing
    s.g.DismissPopupMenu();
    EXPECT_EQ(s.dlg.value(kHighPassSlope), 1.0);
    EXPECT_EQ(s.dlg.count("send"), 0);
}

TEST(BandStrip, AClickInTheChipOpensItsMenuAPlainClickAboveDoesNothing) {
    StripScene s;
    click(s.g, 300, 410); // above the track, no chip shown
    EXPECT_FALSE(s.g.IsPopupMenuOpen());
    EXPECT_EQ(s.dlg.count("send"), 0);

    hover(s.g, 447, kCy);
    ASSERT_EQ(s.strip->shownChip(), 1);
    const IRECT chip = s.strip->chipRect(1);
    EXPECT_EQ(chip, IRECT(391, 404.5f, 457, 422.5f)); // held inside the strip
    click(s.g, chip.MW(), chip.MH());
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    EXPECT_TRUE(s.g.GetOpenPopupMenu()->GetItem(3)->GetChecked());
    ASSERT_TRUE(s.g.ChoosePopupMenuItem(0));
    EXPECT_EQ(s.dlg.value(kLowPassSlope), 0.0);
}

TEST(BandStrip, ADoubleClickReturnsBothCutoffsToTheirDefaults) {
    StripScene s;
    s.drag(181, 181);
    s.drag(361, 361);
    ASSERT_NEAR(s.dlg.value(kHighPass), 141.42, 0.05);
    ASSERT_NEAR(s.dlg.value(kLowPass), 4472.1, 0.05);
    const size_t start = s.dlg.calls.size();
    s.g.OnMouseDblClick(300, kCy, kLeft);
    s.g.OnMouseUp(300, kCy, kLeft);
    EXPECT_EQ(s.dlg.value(kHighPass), 20.0);
    EXPECT_EQ(s.dlg.value(kLowPass), 20000.0);
    const std::vector<std::string> calls = s.callsSince(start);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "send 4"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "send 5"), calls.end());
}

TEST(BandStrip, TheChipGoes300msAfterTheMouseLeavesUnlessItComesBack) {
    using namespace std::chrono_literals;
    {
        SCOPED_TRACE("leaving the strip");
        StripScene s;
        hover(s.g, 451, kCy);
        ASSERT_EQ(s.strip->shownChip(), 1);
        s.g.OnMouseOut();
        s.strip->IsDirty();
        EXPECT_EQ(s.strip->shownChip(), 1);
        std::this_thread::sleep_for(330ms);
        EXPECT_TRUE(s.strip->IsDirty());
        EXPECT_EQ(s.strip->shownChip(), -1);
    }
    {
        SCOPED_TRACE("back onto the chip in time");
        StripScene s;
        hover(s.g, 451, kCy);
        hover(s.g, 300, 410); // above the track, away from the chip: it starts to fade
        const IRECT chip = s.strip->chipRect(1);
        hover(s.g, chip.MW(), chip.MH());
        std::this_thread::sleep_for(330ms);
        s.strip->IsDirty();
        EXPECT_EQ(s.strip->shownChip(), 1);
    }
}

TEST(BandStrip, ARebuildDropsTheOpenSlopeMenu) {
    StripScene s;
    s.g.OnMouseDown(400, 410, kRight);
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    s.g.RemoveAllControls();
    EXPECT_FALSE(s.g.IsPopupMenuOpen());
    EXPECT_FALSE(s.g.ChoosePopupMenuItem(4));
    s.g.OnMouseUp(400, 410, kRight);
    EXPECT_EQ(s.dlg.value(kLowPassSlope), 3.0);
    EXPECT_EQ(s.dlg.count("send"), 0);
}

class BandStripPixels : public ::testing::TestWithParam<float> {};

TEST_P(BandStripPixels, TrackBandHandlesAndChip) {
    StripScene s(GetParam());
    s.g.Draw(s.g.GetBounds());
    {
        SCOPED_TRACE("both bands on at their ends");
        EXPECT_TRUE(colourNear(pixelAt(s.g, 150, kCy), kAccent));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 400, kCy), kAccent));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 271, kCy), kBackground)); // the seam
        EXPECT_TRUE(colourNear(pixelAt(s.g, 150, kCy - 3.f), kBackground));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 91, kCy), kHandleOn));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 451, kCy), kHandleOn));
    }
    s.drag(181, 181);
    hover(s.g, 181, kCy);
    s.g.Draw(s.g.GetBounds());
    {
        SCOPED_TRACE("the high-pass at 141 Hz, its chip shown");
        EXPECT_TRUE(colourNear(pixelAt(s.g, 120, kCy), over(kTrack, kBackground)));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 200, kCy), kAccent));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 181, kCy), kHandleOn));
        const IRECT chip = s.strip->chipRect(0);
        EXPECT_TRUE(colourNear(pixelAt(s.g, chip.L + 3.f, chip.MH()), over(kChip, kBackground)));
        EXPECT_TRUE(colourNear(pixelAt(s.g, chip.L - 3.f, chip.MH()), kBackground));
    }
    s.g.Draw(s.g.GetBounds());
    s.dlg.GetParam(kHighPassOn)->Set(0.0);
    EXPECT_TRUE(s.strip->IsDirty());
    s.g.Draw(s.g.GetBounds());
    {
        SCOPED_TRACE("the high-pass off: the band starts at the left end, its handle dim");
        EXPECT_TRUE(colourNear(pixelAt(s.g, 120, kCy), kAccent));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 181, kCy), over(kHandleOff, kAccent)));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 271, kCy), kBackground));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, BandStripPixels, ::testing::Values(1.f, 2.f));

} // namespace

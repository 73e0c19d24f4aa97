// The input and output level meters: the target band dragged and typed, the
// status colours, the peak marker and the readout, drawn at scales 1 and 2.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControlsTestSupport1.h"
#include "controls/LevelMeterControl.h"
#include "editor/ControlTags.h"

using namespace tamberly::test::controls_rig;
using brackmoore::controls::LevelMeterControl;

namespace {

const IColor kAccent(255, 60, 200, 120);
const IColor kWhite(255, 250, 250, 250);
const IColor kBelow(255, 232, 176, 63);
const IColor kAbove(255, 235, 64, 52);
const IColor kHighlight(18, 250, 250, 250);
const IRECT kReadoutRow(25, 122, 107, 144);

IVStyle meterStyle() {
    return plainStyle()
        .WithColor(kBG, COLOR_TRANSPARENT)
        .WithColor(kFG, kAccent)
        .WithColor(kFR, kWhite)
        .WithColor(kHL, kHighlight);
}

LevelMeterControl* makeInputMeter() {
    return new LevelMeterControl(IRECT(25, 122, 107, 304), meterStyle(), kVocalTarget, -20.f, 4.f, true, 22.f, false,
                                 16.f, styleText(14.f, kWhite), styleText(12.5f, IColor(107, 250, 250, 250)));
}

LevelMeterControl* makeOutputMeter() {
    return new LevelMeterControl(IRECT(435, 122, 517, 304), meterStyle(), -1, -12.f, 3.f, false, 22.f, false, 16.f,
                                 styleText(14.f, kWhite));
}

// One channel of meter data in dB, as the idle poll forwards it.
void sendLevels(RecordingDelegate& dlg, int tag, double peakDb, double averageDb) {
    iplug::ISenderData<1> d;
    d.ctrlTag = tag;
    d.vals[0] = std::isfinite(peakDb) ? static_cast<float>(std::pow(10.0, peakDb / 20.0)) : 0.f;
    d.vals[1] = std::isfinite(averageDb) ? static_cast<float>(std::pow(10.0, averageDb / 20.0)) : 0.f;
    dlg.SendControlMsgFromDelegate(tag, 0, sizeof d, &d);
}

void sendVocalLevel(RecordingDelegate& dlg, float db) {
    dlg.SendControlMsgFromDelegate(kCtrlTagInputMeter, kMsgVocalLevel, sizeof db, &db);
}

struct InputMeterScene {
    explicit InputMeterScene(float scale)
        : g(openEditor(dlg, scale, [this](IGraphics& gr) {
              meter = static_cast<LevelMeterControl*>(gr.AttachControl(makeInputMeter(), kCtrlTagInputMeter));
          })) {}
    void press(float x, float y, const IMouseMod& mod = kLeft) {
        g.OnMouseDown(x, y, mod);
        g.OnMouseUp(x, y, mod);
    }
    RecordingDelegate dlg;
    LevelMeterControl* meter = nullptr;
    IGraphics& g;
};

class LevelMeterAtScale : public ::testing::TestWithParam<float> {};

TEST_P(LevelMeterAtScale, APressMovesTheTargetToItsHeightAsOneGesture) {
    InputMeterScene s(GetParam());
    struct Case {
        float y;
        double db;
    };
    // 8/3 canvas units per dB on the track (58,144)-(74,304); not snapped to the 0.5 dB step.
    const Case cases[] = {{224, -24}, {200, -15}, {201, -15.375}, {130, -6}, {303.5f, -36}};
    for (const Case& c : cases) {
        s.dlg.calls.clear();
        s.press(66, c.y);
        EXPECT_NEAR(s.dlg.value(kVocalTarget), c.db, 1e-4) << c.y;
        EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 17", "send 17", "end 17"})) << c.y;
    }
    // A drag: one gesture for the whole press; below the track the target holds its minimum.
    s.dlg.calls.clear();
    s.g.OnMouseDown(66, 224, kLeft);
    s.g.OnMouseMove(66, 200, kLeft);
    s.g.OnMouseMove(66, 201, kLeft);
    EXPECT_NEAR(s.dlg.value(kVocalTarget), -15.375, 1e-4);
    s.g.OnMouseMove(66, 400, kLeft);
    s.g.OnMouseUp(66, 400, kLeft);
    EXPECT_NEAR(s.dlg.value(kVocalTarget), -36, 1e-9);
    EXPECT_EQ(s.dlg.calls,
              (std::vector<std::string>{"begin 17", "send 17", "send 17", "send 17", "send 17", "end 17"}));
    // The meter is bound to no parameter: a right press drags too, no host menu.
    s.dlg.calls.clear();
    s.press(66, 224, kRight);
    EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 17", "send 17", "end 17"}));
}

TEST_P(LevelMeterAtScale, TheGrabZoneReachesTheEdgeBarsLeftOfTheTrackAndItsRightEdge) {
    InputMeterScene s(GetParam());
    struct Case {
        float x;
        bool grabs;
    };
    // Track 58..74, width 16: the zone starts 0.1875 x 16 = 3 left of it.
    const Case cases[] = {{54.9f, false}, {55.f, true}, {66.f, true}, {74.f, true}, {74.5f, false}, {30.f, false}};
    for (const Case& c : cases) {
        s.dlg.calls.clear();
        s.press(c.x, 224);
        EXPECT_EQ(s.dlg.count("begin 17"), c.grabs ? 1 : 0) << c.x;
        EXPECT_EQ(s.dlg.calls.size(), c.grabs ? 3u : 0u) << c.x;
        s.g.OnMouseMove(c.x, 224, IMouseMod());
        EXPECT_EQ(s.meter->isHoveringTarget(), c.grabs) << c.x;
        s.g.OnMouseOut();
        EXPECT_FALSE(s.meter->isHoveringTarget());
    }
}

TEST_P(LevelMeterAtScale, DrawsBandLevelPeakMarkerAndEdges) {
    InputMeterScene s(GetParam());
    IGraphics& g = s.g;
    // Band edges at y 203.5 (target + 4 dB) and 224.83 (target - 4 dB).
    s.dlg.GetParam(kVocalTarget)->Set(-20.3125);
    // Level -10 dB reaches y 186.67; the peak's centre is at y 167.5; the vocal marker at 240.
    sendLevels(s.dlg, kCtrlTagInputMeter, -2.8125, -10.0);
    sendVocalLevel(s.dlg, -30.f);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 66, 214, over(IColor(122, 0, 0, 0), kAccent));    // the bar inside the band, shaded
    EXPECT_PIXEL(g, 66, 195, kAccent);                                // the bar above the band
    EXPECT_PIXEL(g, 66, 232, kAccent);                                // the bar below the band
    EXPECT_PIXEL(g, 66, 167.5f, over(IColor(209, 250, 250, 250)));    // the peak, above the bar
    EXPECT_PIXEL(g, 66, 152, COLOR_BLACK);                            // above the peak
    EXPECT_PIXEL(g, 56, 214, COLOR_BLACK);                            // the band spans the track only
    EXPECT_PIXEL(g, 56.5f, 203.5f, over(IColor(204, 250, 250, 250))); // an edge bar past the track
    EXPECT_PIXEL(g, 56, 240, kBelow);                                 // the vocal marker past the track
    EXPECT_PIXEL(g, 70, 240, kBelow);                                 // and over the bar
    EXPECT_PIXEL(g, 53, 240, COLOR_BLACK);
    EXPECT_EQ(s.meter->readoutString(), "-2.8 dB");
    EXPECT_TRUE(inkIs(g, kReadoutRow, kBelow));

    // Hovering the band: the base's highlight on the level bar, the stronger shade and edges.
    g.OnMouseMove(66, 214, IMouseMod());
    ASSERT_TRUE(s.meter->isHoveringTarget());
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 66, 214, over(IColor(158, 0, 0, 0), over(kHighlight, kAccent)));
    EXPECT_PIXEL(g, 66, 195, over(kHighlight, kAccent));
    EXPECT_PIXEL(g, 56.5f, 203.5f, kWhite);
    EXPECT_EQ(s.meter->readoutString(), "target -20.3");

    // Silence: the band alone, translucent accent beneath where the bar was.
    g.OnMouseOut();
    sendLevels(s.dlg, kCtrlTagInputMeter, -INFINITY, -INFINITY);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 66, 214, over(kAccent.WithAlpha(38)));
    EXPECT_PIXEL(g, 66, 195, COLOR_BLACK);
    EXPECT_PIXEL(g, 66, 232, COLOR_BLACK);
    EXPECT_EQ(s.meter->readoutString(), "-inf");

    // A peak above the range: the marker at the track's top in the over colour.
    sendLevels(s.dlg, kCtrlTagInputMeter, 8.0, -INFINITY);
    g.Draw(g.GetBounds());
    EXPECT_TRUE(inkIs(g, IRECT(60, 142.5f, 72, 145.5f), kAbove));
}

TEST_P(LevelMeterAtScale, StatusColourFollowsTheVocalLevelAgainstTheBand) {
    struct Case {
        float vocalDb;
        IColor colour; // marker and readout; for no marker, the readout's own white
        bool marker;
    };
    // Target -20 dB, tolerance 4 dB.
    const Case cases[] = {
        {-30.f, kBelow, true},  {-20.f, kAccent, true}, {-16.f, kAccent, true}, {-24.f, kAccent, true},
        {-15.9f, kAbove, true}, {-10.f, kAbove, true},  {-54.f, kWhite, false}, {-96.f, kWhite, false},
    };
    for (const Case& c : cases) {
        InputMeterScene s(GetParam());
        sendLevels(s.dlg, kCtrlTagInputMeter, -6.0, -INFINITY);
        sendVocalLevel(s.dlg, c.vocalDb);
        EXPECT_EQ(s.meter->vocalLevel(), c.vocalDb);
        s.g.Draw(s.g.GetBounds());
        EXPECT_TRUE(inkIs(s.g, kReadoutRow, c.colour)) << c.vocalDb;
        EXPECT_EQ(s.meter->readoutString(), "-6.0 dB");
        const float y = 304.f - (c.vocalDb + 54.f) * 8.f / 3.f;
        if (c.marker && std::fabs(c.vocalDb + 16.f) > 1.f &&
            std::fabs(c.vocalDb + 24.f) > 1.f) { // clear of the edge bars
            EXPECT_PIXEL(s.g, 56, y, c.colour) << c.vocalDb;
        }
        if (!c.marker) {
            EXPECT_TRUE(noInk(s.g, IRECT(54, 290, 58, 306))) << c.vocalDb;
        }
    }
}

TEST_P(LevelMeterAtScale, ReadoutShowsThePeakOrMinusInfinity) {
    struct Case {
        double peakDb;
        const char* text;
    };
    const Case cases[] = {
        {-INFINITY, "-inf"}, {-60.0, "-inf"},    {-53.51, "-inf"},
        {-53.4, "-53.4 dB"}, {-0.04, "-0.0 dB"}, {3.0, "3.0 dB"},
    };
    for (const Case& c : cases) {
        InputMeterScene s(GetParam());
        sendLevels(s.dlg, kCtrlTagInputMeter, c.peakDb, -INFINITY);
        s.g.Draw(s.g.GetBounds());
        EXPECT_EQ(s.meter->readoutString(), c.text) << c.peakDb;
        EXPECT_TRUE(inkIs(s.g, kReadoutRow, kWhite)) << c.peakDb;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, LevelMeterAtScale, ::testing::Values(1.f, 2.f), scaleName);

// Opens the target entry with a double-click, types text and commits it.
void typeTarget(InputMeterScene& s, const char* text) {
    s.g.OnMouseDblClick(66, 224, kLeft);
    s.g.OnMouseUp(66, 224, kLeft);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    s.g.TypeText(text);
    s.g.CommitTextEntry();
}

TEST(LevelMeter, DoubleClickOpensTheTargetEntryOverTheReadout) {
    InputMeterScene s(1.f);
    s.dlg.GetParam(kVocalTarget)->Set(-18.25);
    s.g.OnMouseDown(66, 224, kLeft);
    s.g.OnMouseUp(66, 224, kLeft);
    s.g.OnMouseDblClick(66, 224, kLeft);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    EXPECT_EQ(s.g.GetTextEntryControl(), s.meter);
    EXPECT_EQ(s.g.GetTextEntryRect(), kReadoutRow);
    EXPECT_EQ(s.g.GetTextEntryString(), "-24.0"); // the press before it moved the target
    s.g.OnMouseUp(66, 224, kLeft);
    EXPECT_FALSE(s.meter->isDragging());
    EXPECT_EQ(s.dlg.count("begin 17"), s.dlg.count("end 17"));
    s.g.CancelTextEntry();
    EXPECT_NEAR(s.dlg.value(kVocalTarget), -24, 1e-9);
    // Outside the zone a double-click opens nothing.
    s.g.OnMouseDblClick(40, 224, kLeft);
    s.g.OnMouseUp(40, 224, kLeft);
    EXPECT_FALSE(s.g.IsTextEntryOpen());
}

TEST(LevelMeter, TypedTargetsAreReadAsStrtodReadsThemAndClamped) {
    struct Case {
        const char* text;
        double db; // NAN: unchanged, nothing sent
    };
    const Case cases[] = {
        {"-18 dB", -18},         {"-50", -36}, {"x12", NAN},  {"nan", NAN}, {"-2e1", -20},
        {" -7.25 or so", -7.25}, {"-5", -6},   {"-inf", -36}, {"", NAN},    {"- 12", NAN},
    };
    for (const Case& c : cases) {
        InputMeterScene s(1.f);
        typeTarget(s, c.text);
        if (std::isnan(c.db)) {
            EXPECT_EQ(s.dlg.value(kVocalTarget), -20.0) << c.text;
            EXPECT_TRUE(s.dlg.calls.empty()) << c.text;
        } else {
            EXPECT_NEAR(s.dlg.value(kVocalTarget), c.db, 1e-9) << c.text;
            EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 17", "send 17", "end 17"})) << c.text;
        }
    }
}

TEST(LevelMeter, TypedTargetKeepsItsPointUnderADecimalCommaLocale) {
    CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale installed";
    InputMeterScene s(1.f);
    typeTarget(s, "-18.5");
    EXPECT_NEAR(s.dlg.value(kVocalTarget), -18.5, 1e-9);
    // The entry shows the value with a point, and committing it unchanged keeps it.
    s.g.OnMouseDblClick(66, 224, kLeft);
    s.g.OnMouseUp(66, 224, kLeft);
    EXPECT_EQ(s.g.GetTextEntryString(), "-18.5");
    s.g.CommitTextEntry();
    EXPECT_NEAR(s.dlg.value(kVocalTarget), -18.5, 1e-9);
}

TEST(LevelMeter, VocalLevelMessageNeedsExactlyOneFloat) {
    InputMeterScene s(1.f);
    const double wide = -20.0;
    s.dlg.SendControlMsgFromDelegate(kCtrlTagInputMeter, kMsgVocalLevel, sizeof wide, &wide);
    EXPECT_EQ(s.meter->vocalLevel(), -96.f);
    sendVocalLevel(s.dlg, -21.5f);
    EXPECT_EQ(s.meter->vocalLevel(), -21.5f);
    EXPECT_TRUE(s.meter->IsDirty());
}

class OutputMeterAtScale : public ::testing::TestWithParam<float> {};

TEST_P(OutputMeterAtScale, IgnoresTheMouseAndDrawsNoBand) {
    RecordingDelegate dlg;
    LevelMeterControl* meter = nullptr;
    IGraphics& g = openEditor(dlg, GetParam(), [&](IGraphics& gr) {
        meter = static_cast<LevelMeterControl*>(gr.AttachControl(makeOutputMeter(), kCtrlTagOutputMeter));
    });
    // Its track is (468,144)-(484,304).
    g.OnMouseMove(476, 224, IMouseMod());
    EXPECT_FALSE(meter->isHoveringTarget());
    g.OnMouseDown(476, 224, kLeft);
    g.OnMouseMove(476, 200, kLeft);
    g.OnMouseUp(476, 200, kLeft);
    g.OnMouseDblClick(476, 224, kLeft);
    g.OnMouseUp(476, 224, kLeft);
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_FALSE(g.IsTextEntryOpen());
    EXPECT_FALSE(meter->isDragging());
    g.OnMouseOut();
    float vocal = -14.f;
    meter->OnMsgFromDelegate(kMsgVocalLevel, sizeof vocal, &vocal);
    sendLevels(dlg, kCtrlTagOutputMeter, -6.0, -INFINITY);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 476, 217, COLOR_BLACK); // no band around -12 dB
    EXPECT_PIXEL(g, 466, 218, COLOR_BLACK); // no vocal marker at -14 dB
    EXPECT_TRUE(noInk(g, IRECT(460, 190, 492, 240)));
    EXPECT_TRUE(inkIs(g, IRECT(435, 122, 517, 144), kWhite));
    EXPECT_EQ(meter->readoutString(), "-6.0 dB");
}

INSTANTIATE_TEST_SUITE_P(Scales, OutputMeterAtScale, ::testing::Values(1.f, 2.f), scaleName);

} // namespace

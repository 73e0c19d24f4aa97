// The voice-floor handle beside the input meter, its typed values, and the
// reading and sending of typed values in general.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "ControlsTestSupport1.h"
#include "controls/LevelMeterControl.h"
#include "controls/TypedValue.h"
#include "controls/VoiceFloorHandle.h"
#include "editor/ControlTags.h"

using namespace tamberly::test::controls_rig;
using brackmoore::controls::LevelMeterControl;
using brackmoore::controls::parseTypedValue;
using brackmoore::controls::VoiceFloorHandle;
namespace typed_value = brackmoore::controls::typed_value;

namespace {

const IColor kAccent(255, 60, 200, 120);
const IColor kOff(90, 250, 250, 250);
const IColor kLabelBackground(255, 20, 20, 20);
const IRECT kTrack(58, 144, 74, 304);

VoiceFloorHandle* makeHandle() {
    return new VoiceFloorHandle(IRECT(25, 122, 107, 304), kVoiceFloor, kTrack, -54.f, 6.f,
                                styleText(12.5f, IColor(107, 250, 250, 250)), kAccent, 1.f, kOff, kLabelBackground,
                                false, styleText(14.f, IColor(255, 250, 250, 250)));
}

LevelMeterControl* makeInputMeter() {
    const IVStyle style = plainStyle().WithColor(kBG, COLOR_TRANSPARENT).WithColor(kFG, kAccent);
    return new LevelMeterControl(IRECT(25, 122, 107, 304), style, kVocalTarget, -20.f, 4.f, true, 22.f, false, 16.f,
                                 styleText(14.f, IColor(255, 250, 250, 250)));
}

// The pointer's height for a floor level: +6 dB at the track's top, -54 dB at its bottom.
float pointerY(double db) { return 144.f + 160.f * std::clamp(static_cast<float>((6.0 - db) / 60.0), 0.f, 1.f); }

struct HandleScene {
    explicit HandleScene(float scale = 1.f, bool withMeter = false)
        : g(openEditor(dlg, scale, [this, withMeter](IGraphics& gr) {
              if (withMeter)
                  meter = static_cast<LevelMeterControl*>(gr.AttachControl(makeInputMeter(), kCtrlTagInputMeter));
              handle = static_cast<VoiceFloorHandle*>(gr.AttachControl(makeHandle(), kCtrlTagVoiceFloor));
          })) {}
    RecordingDelegate dlg;
    LevelMeterControl* meter = nullptr;
    VoiceFloorHandle* handle = nullptr;
    IGraphics& g;
};

TEST(ParseTypedValue, ReadsSignBlanksAndEitherSeparator) {
    struct Case {
        const char* text;
        double min, max;
        std::optional<double> value;
    };
    const double lo = -100, hi = 100;
    const Case cases[] = {
        {"-30", lo, hi, -30.0},
        {"\xE2\x88\x92"
         "30",
         lo, hi, -30.0}, // U+2212 MINUS SIGN
        {"- 30 dB", lo, hi, -30.0},
        {"\t +7 ", lo, hi, 7.0},
        {"-32,5", lo, hi, -32.5},
        {"-12.75dB", lo, hi, -12.75},
        {",5", lo, hi, 0.5},
        {".25", lo, hi, 0.25},
        {"5,", lo, hi, 5.0},
        {"5.x", lo, hi, 5.0},
        {"1e3", lo, hi, 1.0}, // no exponent
        {"1,2,3", lo, hi, 1.2},
        {"--5", lo, hi, std::nullopt},
        {"+-5", lo, hi, std::nullopt},
        {"", lo, hi, std::nullopt},
        {"   ", lo, hi, std::nullopt},
        {"-", lo, hi, std::nullopt},
        {"- ", lo, hi, std::nullopt},
        {"\xE2\x88\x92", lo, hi, std::nullopt},
        {"abc", lo, hi, std::nullopt},
        {".x", lo, hi, std::nullopt},
        {"off", lo, hi, std::nullopt},
        {"30", -80, 0, 0.0},    // clamped to the maximum
        {"-90", -80, 0, -80.0}, // and the minimum
        {"1000000000000000000000000", -80, 0, 0.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = parseTypedValue(c.text, c.min, c.max);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-12) << '"' << c.text << '"';
        }
    }
}

TEST(VoiceFloorHandle, OffIsTheWordAloneBetweenBlanks) {
    struct Case {
        const char* text;
        bool off;
    };
    const Case cases[] = {{"off", true},   {" \tOFF \n", true}, {"Off", true},  {"off!", false}, {"of", false},
                          {"o ff", false}, {"", false},         {"   ", false}, {"offf", false}, {"-80", false}};
    for (const Case& c : cases) EXPECT_EQ(VoiceFloorHandle::isOff(c.text), c.off) << '"' << c.text << '"';
}

TEST(VoiceFloorHandle, APressNearThePointerGrabsItElsewhereTheFloorJumps) {
    HandleScene s;
    // Floor -50 dB: pointer at y 293.33.
    ASSERT_EQ(s.dlg.value(kVoiceFloor), -50.0);
    s.g.OnMouseDown(83, 290, kLeft);
    EXPECT_EQ(s.dlg.value(kVoiceFloor), -50.0); // no jump
    EXPECT_EQ(s.dlg.count("send"), 0);
    // The pointer stays 3.33 below the mouse: at mouse y 250 it sits at 253.33, -35 dB.
    s.g.OnMouseMove(83, 250, kLeft);
    EXPECT_NEAR(s.dlg.value(kVoiceFloor), -35.0, 1e-3);
    s.g.OnMouseUp(83, 250, kLeft);
    EXPECT_EQ(s.dlg.calls.front(), "begin 13");
    EXPECT_EQ(s.dlg.calls.back(), "end 13");
    EXPECT_FALSE(s.handle->isDragging());

    // Farther than 8 units from the pointer: the floor moves to the press at once.
    s.dlg.calls.clear();
    s.g.OnMouseDown(83, 224, kLeft);
    EXPECT_NEAR(s.dlg.value(kVoiceFloor), -24.0, 1e-4);
    s.g.OnMouseMove(83, 200, kLeft);
    EXPECT_NEAR(s.dlg.value(kVoiceFloor), -15.0, 1e-4);
    // Above the 0 dB height the floor holds 0 dB.
    s.g.OnMouseMove(83, 150, kLeft);
    EXPECT_EQ(s.dlg.value(kVoiceFloor), 0.0);
    s.g.OnMouseUp(83, 150, kLeft);
    EXPECT_EQ(s.dlg.count("begin 13"), 1);
    EXPECT_EQ(s.dlg.count("end 13"), 1);
}

TEST(VoiceFloorHandle, TheLowestTwoPercentOfTheTrackSwitchTheFloorOff) {
    struct Case {
        float y;
        double db;
    };
    // f = (y - 144) / 160; above 0.98 the minimum, else 6 - 60 f.
    const Case cases[] = {{300.f, -52.5}, {300.6f, -52.725}, {301.f, -80.0}, {304.f, -80.0}, {350.f, -80.0}};
    for (const Case& c : cases) {
        HandleScene s;
        s.g.OnMouseDown(83, 200, kLeft);
        s.g.OnMouseMove(83, c.y, kLeft);
        s.g.OnMouseUp(83, c.y, kLeft);
        EXPECT_NEAR(s.dlg.value(kVoiceFloor), c.db, 1e-3) << c.y;
    }
}

class VoiceFloorAtScale : public ::testing::TestWithParam<float> {};

TEST_P(VoiceFloorAtScale, DrawsDashedLinePointerAndLabel) {
    HandleScene s(GetParam());
    IGraphics& g = s.g;
    // Floor at y 250.5: a 1-unit line covering 250..251.
    s.dlg.GetParam(kVoiceFloor)->Set(-33.9375);
    g.Draw(g.GetBounds());
    // Dashes from 56 to 76: [56,59] [62,65] [68,71] [74,76].
    EXPECT_PIXEL(g, 56.5f, 250.5f, kAccent);
    EXPECT_PIXEL(g, 60.5f, 250.5f, COLOR_BLACK);
    EXPECT_PIXEL(g, 69.5f, 250.5f, kAccent);
    EXPECT_PIXEL(g, 75.5f, 250.5f, kAccent);
    EXPECT_PIXEL(g, 76.5f, 250.5f, COLOR_BLACK);
    EXPECT_PIXEL(g, 66, 249.5f, COLOR_BLACK);
    // The pointer: tip at x 77, base at 89.8 from y 242.5 to 258.5.
    EXPECT_PIXEL(g, 86, 250.5f, kAccent);
    EXPECT_PIXEL(g, 86, 243, COLOR_BLACK);
    EXPECT_PIXEL(g, 91, 250.5f, COLOR_BLACK);
    EXPECT_PIXEL(g, 26, 123, COLOR_BLACK); // no label while not hovered

    // Hovered: the label over the meter's readout row.
    g.OnMouseMove(86, 250, IMouseMod());
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 26, 123, kLabelBackground);
    EXPECT_EQ(s.handle->labelString(), "floor -34 dB");

    // Off: the floor at the track's bottom in the off colour.
    s.dlg.GetParam(kVoiceFloor)->Set(-80);
    g.Draw(g.GetBounds());
    EXPECT_EQ(s.handle->labelString(), "floor off");
    EXPECT_PIXEL(g, 86, 302, over(kOff));
    EXPECT_PIXEL(g, 86, 250.5f, COLOR_BLACK);
    g.OnMouseOut();
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 26, 123, COLOR_BLACK);
}

INSTANTIATE_TEST_SUITE_P(Scales, VoiceFloorAtScale, ::testing::Values(1.f, 2.f), scaleName);

TEST(VoiceFloorHandle, TheMeterKeepsTheTrackAndItsLeftSide) {
    struct Case {
        float x;
        const char* gets; // "meter", "handle" or "none"
    };
    // Track 58..74: the handle from 74 (its right edge) to the control's right side.
    const Case cases[] = {{56, "meter"},  {66, "meter"},      {73.9f, "meter"}, {74, "handle"},
                          {83, "handle"}, {106.9f, "handle"}, {40, "none"}};
    for (const Case& c : cases) {
        HandleScene s(1.f, true);
        s.g.OnMouseDown(c.x, 224, kLeft);
        s.g.OnMouseUp(c.x, 224, kLeft);
        const bool meter = s.dlg.count("begin 17") == 1, handle = s.dlg.count("begin 13") == 1;
        EXPECT_EQ(meter, std::string(c.gets) == "meter") << c.x;
        EXPECT_EQ(handle, std::string(c.gets) == "handle") << c.x;
        if (std::string(c.gets) == "none") {
            EXPECT_TRUE(s.dlg.calls.empty()) << c.x;
        }
    }
}

// Opens the floor entry with a double-click on the pointer, types text and commits it.
void typeFloor(HandleScene& s, const char* text) {
    s.g.OnMouseDblClick(83, pointerY(s.dlg.value(kVoiceFloor)), kLeft);
    s.g.OnMouseUp(83, 200, kLeft);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    s.g.TypeText(text);
    s.g.CommitTextEntry();
}

TEST(VoiceFloorHandle, DoubleClickShowsOffOrTheValueInTheLabelRow) {
    HandleScene s;
    s.dlg.GetParam(kVoiceFloor)->Set(-42.5);
    s.g.OnMouseDblClick(83, 200, kLeft);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    EXPECT_EQ(s.g.GetTextEntryString(), "-42.5");
    EXPECT_EQ(s.g.GetTextEntryRect(), IRECT(25, 122, 107, 144));
    EXPECT_EQ(s.handle->GetTextEntryLength(), 16);
    s.g.OnMouseUp(83, 200, kLeft);
    s.g.CancelTextEntry();
    EXPECT_EQ(s.dlg.value(kVoiceFloor), -42.5);
    EXPECT_FALSE(s.handle->isDragging());
    s.dlg.GetParam(kVoiceFloor)->Set(-80);
    s.g.OnMouseDblClick(83, 200, kLeft);
    EXPECT_EQ(s.g.GetTextEntryString(), "off");
}

TEST(VoiceFloorHandle, TypedFloorsAreOneGestureEach) {
    struct Case {
        const char* text;
        double db; // NAN: unchanged, nothing sent
    };
    const Case cases[] = {
        {"-30", -30},
        {"\xE2\x88\x92"
         "30",
         -30},
        {"- 30 dB", -30},
        {"30", 0},
        {"-90", -80},
        {"-32,5", -32.5},
        {"  OFF ", -80},
        {"off!", NAN},
        {"dB", NAN},
        {"-", NAN},
        {"", NAN},
    };
    for (const Case& c : cases) {
        HandleScene s;
        typeFloor(s, c.text);
        // The double-click's own empty gesture, as for any press on the handle.
        EXPECT_EQ(s.dlg.count("begin 13"), s.dlg.count("end 13")) << c.text;
        if (std::isnan(c.db)) {
            EXPECT_EQ(s.dlg.value(kVoiceFloor), -50.0) << c.text;
            EXPECT_EQ(s.dlg.count("send"), 0) << c.text;
        } else {
            EXPECT_NEAR(s.dlg.value(kVoiceFloor), c.db, 1e-9) << c.text;
            ASSERT_GE(s.dlg.calls.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(s.dlg.calls.end() - 3, s.dlg.calls.end()),
                      (std::vector<std::string>{"begin 13", "send 13", "end 13"}))
                << c.text;
            EXPECT_NEAR(s.handle->GetValue(0), s.dlg.GetParam(kVoiceFloor)->GetNormalized(), 1e-12) << c.text;
        }
    }
}

// A control with two slots: slot 0 bound to one parameter, slot 1 to another.
class TwoSlotControl : public IControl {
public:
    TwoSlotControl(int first, int second) : IControl(IRECT(200, 200, 220, 220), std::vector<int>{first, second}) {}
    void Draw(IGraphics&) override {}
};

TEST(SendTypedValue, RefreshesTheSlotBoundToTheParameterInEveryControl) {
    RecordingDelegate dlg;
    TwoSlotControl* other = nullptr;
    VoiceFloorHandle* handle = nullptr;
    openEditor(dlg, 1.f, [&](IGraphics& g) {
        handle = static_cast<VoiceFloorHandle*>(g.AttachControl(makeHandle()));
        other = static_cast<TwoSlotControl*>(g.AttachControl(new TwoSlotControl(kInput, kVoiceFloor)));
    });
    const double inputBefore = other->GetValue(0);
    ASSERT_TRUE(typed_value::sendTypedValue(*handle, kVoiceFloor, "-30 dB"));
    const double expected = dlg.GetParam(kVoiceFloor)->ToNormalized(-30);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"begin 13", "send 13", "end 13"})); // no second send
    EXPECT_DOUBLE_EQ(other->GetValue(1), expected);
    EXPECT_DOUBLE_EQ(other->GetValue(0), inputBefore);
    EXPECT_DOUBLE_EQ(handle->GetValue(0), expected);
    EXPECT_TRUE(other->IsDirty());

    dlg.calls.clear();
    EXPECT_FALSE(typed_value::sendTypedValue(*handle, kVoiceFloor, "loud"));
    EXPECT_FALSE(typed_value::sendTypedValue(*handle, kVoiceFloor, nullptr));
    EXPECT_FALSE(typed_value::sendTypedValue(*handle, -1, "-30"));
    EXPECT_FALSE(typed_value::sendTypedValue(*handle, kNumParams, "-30"));
    EXPECT_TRUE(dlg.calls.empty());
}

} // namespace

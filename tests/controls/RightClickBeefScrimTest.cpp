// The right-click wrapper, the BEEF selector (on the real plug-in, whose
// selection rebinds the saturation knob and readout) and the scrim.

#include <gtest/gtest.h>

#include "ControlsTestSupport2.h"
#include "controls/BeefSelectControl.h"
#include "controls/RightClickable.h"
#include "controls/ScrimControl.h"
#include "editor/ControlTags.h"
#include "plugin/BrackmooreDeFeedback.h"

using namespace tamberly::test::controls2;
using brackmoore::controls::RightClickable;

namespace {

const IColor kBackground(255, 60, 60, 60);
const IColor kAccent(255, 40, 160, 220);

std::string rectText(const IRECT& r) {
    return std::to_string(static_cast<int>(r.L)) + "," + std::to_string(static_cast<int>(r.T)) + "," +
           std::to_string(static_cast<int>(r.R)) + "," + std::to_string(static_cast<int>(r.B));
}

// A switch that flips on every click it receives, as the editor's pills do.
class FlipControl : public IControl {
public:
    FlipControl(const IRECT& r, int param) : IControl(r, param) {}
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override {
        SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
        SetDirty(true);
    }
};

struct Scene {
    explicit Scene(float scale = 1.f) : g(dlg, 542, 476, 60, scale) {
        g.LoadFont("Roboto-Regular", robotoRegularPath());
        g.AttachPanelBackground(IPattern(kBackground));
        dlg.graphics = &g;
    }
    // A hook that records the rectangle it was called with.
    RightClickable<FlipControl>::RightClickHook recorder() {
        return [this](const IRECT& r) { dlg.calls.push_back("rightclick " + rectText(r)); };
    }
    RecordingDelegate dlg;
    IGraphics g;
};

// ---------------------------------------------------------------- right-click wrapper

TEST(RightClickable, ARightClickOnAWrappedReadoutNeverReachesTheHostMenu) {
    const IRECT r(8, 444, 88, 458);
    const IText caption(12.5f, IColor(107, 250, 250, 250), "Roboto-Regular");
    for (const IMouseMod& mod : {kRight, kControlLeft}) {
        SCOPED_TRACE(mod.R ? "right button" : "control and left button");
        Scene s;
        auto* readout = s.g.AttachControl(
            new RightClickable<ICaptionControl>(s.recorder(), r, kHighPass, caption, COLOR_TRANSPARENT, true));
        EXPECT_EQ(readout->NVals(), 2);
        EXPECT_EQ(readout->GetParamIdx(1), kNoParameter);
        s.g.OnMouseDown(48, 451, mod);
        EXPECT_EQ(s.dlg.calls, (std::vector<std::string>{"begin 4", "end 4", "rightclick 8,444,88,458"}));
        EXPECT_FALSE(s.g.IsTextEntryOpen());
        s.g.OnMouseUp(48, 451, mod);
        EXPECT_EQ(s.dlg.count("hostmenu"), 0);
    }
    {
        SCOPED_TRACE("unwrapped, the toolkit hands the click to the host");
        Scene s;
        s.g.AttachControl(new ICaptionControl(r, kHighPass, caption, COLOR_TRANSPARENT, true));
        click(s.g, 48, 451, kRight);
        EXPECT_EQ(s.dlg.calls, std::vector<std::string>{"hostmenu 4"});
    }
    {
        SCOPED_TRACE("a left click is the readout's own: its text entry");
        Scene s;
        s.g.AttachControl(
            new RightClickable<ICaptionControl>(s.recorder(), r, kHighPass, caption, COLOR_TRANSPARENT, true));
        click(s.g, 48, 451);
        EXPECT_TRUE(s.g.IsTextEntryOpen());
        EXPECT_EQ(s.dlg.count("rightclick"), 0);
    }
}

TEST(RightClickable, ASwitchFlipsOnALeftClickOnlyUnlessItHasNoHook) {
    Scene s;
    const IRECT r(471, 422, 517, 442);
    auto* lp = s.g.AttachControl(new RightClickable<FlipControl>(s.recorder(), r, kLowPassOn));
    ASSERT_EQ(lp->GetValue(), 1.0);
    click(s.g, 490, 432, kRight);
    EXPECT_EQ(lp->GetValue(), 1.0);
    EXPECT_EQ(s.dlg.count("rightclick 471,422,517,442"), 1);
    EXPECT_EQ(s.dlg.count("send"), 0);
    click(s.g, 490, 432);
    EXPECT_EQ(lp->GetValue(), 0.0);
    EXPECT_EQ(s.dlg.value(kLowPassOn), 0.0);

    // Without a hook a right click is the switch's own click, still not the host's.
    auto* hp = s.g.AttachControl(new RightClickable<FlipControl>(nullptr, IRECT(25, 422, 71, 442), kHighPassOn));
    click(s.g, 48, 432, kRight);
    EXPECT_EQ(hp->GetValue(), 0.0);
    EXPECT_EQ(s.dlg.count("hostmenu"), 0);
}

TEST(RightClickable, ADoubleClickReturnsTheValueToItsDefault) {
    Scene s;
    auto* readout = s.g.AttachControl(
        new RightClickable<ICaptionControl>(s.recorder(), IRECT(8, 444, 88, 458), kHighPass,
                                            IText(12.5f, COLOR_WHITE, "Roboto-Regular"), COLOR_TRANSPARENT, true));
    s.dlg.GetParam(kHighPass)->Set(300.0);
    readout->SetValue(s.dlg.GetParam(kHighPass)->GetNormalized());
    // The first press opens the readout's entry; the double click drops it.
    click(s.g, 48, 451);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    s.g.OnMouseDblClick(48, 451, kLeft);
    s.g.OnMouseUp(48, 451, kLeft);
    EXPECT_FALSE(s.g.IsTextEntryOpen());
    EXPECT_EQ(s.dlg.value(kHighPass), 20.0);
    EXPECT_EQ(s.dlg.count("send 4"), 1);
}

// ---------------------------------------------------------------- BEEF selector

const IRECT kBeef(435, 376, 517, 390);

BeefSelectControl* makeBeef(IGraphics& g) {
    const IText letter(10.f, COLOR_WHITE, "Roboto-Regular");
    return static_cast<BeefSelectControl*>(g.AttachControl(
        new BeefSelectControl(kBeef, kBeefKnob, kAccent, IText(14.f, IColor(255, 250, 250, 250), "Roboto-Regular"),
                              letter, letter.WithFGColor(COLOR_BLACK), 12.f, 2.f),
        kCtrlTagBeefSelect));
}

TEST(BeefSelect, OnlyTheUnselectedButtonSendsAValue) {
    Scene s;
    BeefSelectControl* beef = makeBeef(s.g);
    EXPECT_EQ(beef->lowButton(), IRECT(435, 377, 447, 389));
    EXPECT_EQ(beef->highButton(), IRECT(505, 377, 517, 389));
    struct Step {
        const char* name;
        float x, y;
        double value; // "BEEF Knob" after the click
        int sends;    // sends so far
    };
    const Step steps[] = {
        {"H selects High", 511, 383, 1.0, 1},         {"H again sends nothing", 511, 383, 1.0, 1},
        {"the title does nothing", 476, 383, 1.0, 1}, {"just right of the L button does nothing", 447, 383, 1.0, 1},
        {"L selects Low", 436, 377, 0.0, 2},          {"L again sends nothing", 441, 388.9f, 0.0, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        click(s.g, step.x, step.y);
        EXPECT_EQ(s.dlg.value(kBeefKnob), step.value);
        EXPECT_EQ(s.dlg.count("send 21"), step.sends);
    }
    click(s.g, 511, 383);
    s.g.OnMouseDblClick(476, 383, kLeft); // the toolkit's default: back to "Low"
    s.g.OnMouseUp(476, 383, kLeft);
    EXPECT_EQ(s.dlg.value(kBeefKnob), 0.0);
}

// The plug-in rebinds the saturation knob and its readout when "BEEF Knob"
// changes from the selector.
TEST(BeefSelect, TheChoiceRebindsTheSaturationKnobAndItsReadout) {
    PerUserFolder home;
    BrackmooreDeFeedback plug{iplug::InstanceInfo{}};
    auto* g = static_cast<IGraphics*>(plug.OpenWindow(nullptr, nullptr));
    ASSERT_NE(g, nullptr);
    g->RemoveAllControls();
    plug.GetParam(kSaturation)->Set(10.0);
    plug.GetParam(kTopSaturation)->Set(40.0);
    IControl* knob =
        g->AttachControl(new IVKnobControl(IRECT(446, 314, 506, 374), kSaturation), kCtrlTagSaturationKnob);
    IControl* readout =
        g->AttachControl(new ICaptionControl(IRECT(435, 390, 517, 402), kSaturation), kCtrlTagSaturationValue);
    makeBeef(*g);
    struct Choice {
        float x;
        int param;
        double normalized;
    };
    for (const Choice& c : {Choice{511, kTopSaturation, 0.4}, Choice{441, kSaturation, 0.1}}) {
        SCOPED_TRACE(c.param);
        click(*g, c.x, 383);
        for (IControl* control : {knob, readout}) {
            EXPECT_EQ(control->GetParamIdx(0), c.param);
            EXPECT_DOUBLE_EQ(control->GetValue(0), c.normalized);
        }
    }
    plug.CloseWindow();
}

class BeefSelectPixels : public ::testing::TestWithParam<float> {};

TEST_P(BeefSelectPixels, TheSelectedButtonIsFilled) {
    Scene s(GetParam());
    BeefSelectControl* beef = makeBeef(s.g);
    // Inside each button, clear of its letter and its outline.
    const float lx = beef->lowButton().L + 1.5f, hx = beef->highButton().L + 1.5f, y = 383.f;
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, lx, y), kAccent));
    EXPECT_TRUE(colourNear(pixelAt(s.g, hx, y), kBackground));
    click(s.g, 511, 383);
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, lx, y), kBackground));
    EXPECT_TRUE(colourNear(pixelAt(s.g, hx, y), kAccent));
}

INSTANTIATE_TEST_SUITE_P(Scales, BeefSelectPixels, ::testing::Values(1.f, 2.f));

// ---------------------------------------------------------------- scrim

struct Counter : IControl {
    Counter(const IRECT& r, int param = kNoParameter) : IControl(r, param) {}
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++downs; }
    void OnMouseOver(float x, float y, const IMouseMod& mod) override {
        ++overs;
        IControl::OnMouseOver(x, y, mod);
    }
    int downs = 0, overs = 0;
};

class ScrimPixels : public ::testing::TestWithParam<float> {};

TEST_P(ScrimPixels, ItDarkensTheBodyWhileTheBypassIsOnAndTakesNoMouse) {
    Scene s(GetParam());
    s.g.EnableMouseOver(true);
    auto* knob = static_cast<Counter*>(s.g.AttachControl(new Counter(IRECT(100, 200, 160, 260))));
    auto* bypass = s.g.AttachControl(new FlipControl(IRECT(429, 45, 517, 73), kSoftBypass));
    s.g.AttachControl(new ScrimControl(IRECT(0, 76, 542, 476), kSoftBypass), kCtrlTagScrim);

    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, 130, 230), kBackground));
    click(s.g, 470, 59); // the bypass switch turns the scrim on at once
    s.g.Draw(s.g.GetBounds());
    const IColor dark = over(IColor(179, 10, 10, 10), kBackground);
    EXPECT_TRUE(colourNear(pixelAt(s.g, 130, 230), dark));
    EXPECT_TRUE(colourNear(pixelAt(s.g, 130, 75.5f), kBackground)); // the title row stays clear
    EXPECT_TRUE(colourNear(pixelAt(s.g, 470, 59), kBackground));

    // Clicks and hovering still reach the controls beneath.
    click(s.g, 130, 230);
    EXPECT_EQ(knob->downs, 1);
    EXPECT_GE(knob->overs, 1);
    EXPECT_EQ(s.g.GetMouseControl(300, 300), nullptr);
    click(s.g, 300, 300, kRight);
    EXPECT_EQ(s.dlg.count("hostmenu"), 0);

    click(s.g, 470, 59);
    EXPECT_EQ(bypass->GetValue(), 0.0);
    s.g.Draw(s.g.GetBounds());
    EXPECT_TRUE(colourNear(pixelAt(s.g, 130, 230), kBackground));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrimPixels, ::testing::Values(1.f, 2.f));

} // namespace

// The editor as the layout builds it on a headless context: which control
// sits where under which tag and parameter, the title, the logo, the scrim,
// and what a rebuild with another accent recolours.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"
#include "MenuDescription.h"
#include "controls/BandStripControl.h"
#include "controls/BeefSelectControl.h"
#include "controls/CornerScaleControl.h"
#include "controls/DotSliderControl.h"
#include "controls/LevelMeterControl.h"
#include "controls/PillToggleControl.h"
#include "controls/PresetBarControl.h"
#include "controls/ReductionMeterControl.h"
#include "controls/RideMeterControl.h"
#include "controls/RightClickable.h"
#include "controls/RingKnobControl.h"
#include "controls/ScrimControl.h"
#include "controls/UpdatePillControl.h"
#include "controls/VoiceFloorHandle.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyles.h"
#include "editor/KebabMenuControl.h"
#include "igraphics/IStockControls.h"
#include "params/EParams.h"
#include "plugin/audio/AudioPath.h"
#include "updates/UpdateCheck.h"

using namespace tamberly::test;
using namespace brackmoore::controls;
using brackmoore::editor::logoRect;
using iplug::igraphics::EAlign;
using iplug::igraphics::ICaptionControl;
using iplug::igraphics::IPanelControl;
using iplug::igraphics::ISVGControl;
using iplug::igraphics::IText;
using iplug::igraphics::ITextControl;

namespace {

constexpr int kNone = -1;

struct Expected {
    int tag;
    const std::type_info& type;
    int param;
    IRECT rect;
};

float cx(int i) { return 66.f + 82.f * i; }

// Every tagged control, in tag order. The band strip's first value is its
// own high-pass cutoff.
std::vector<Expected> taggedInventory(const IRECT& logo) {
    return {
        {kCtrlTagInputMeter, typeid(LevelMeterControl), kNone, {25, 122, 107, 304}},
        {kCtrlTagOutputMeter, typeid(LevelMeterControl), kNone, {435, 122, 517, 304}},
        {kCtrlTagTitle, typeid(ITextControl), kNone, {25, 44, 365, 74}},
        {kCtrlTagInputKnob, typeid(RingKnobControl), ::kInput, {36, 314, 96, 374}},
        {kCtrlTagBypassPill, typeid(PillToggleControl), kSoftBypass, {429, 45, 517, 73}},
        {kCtrlTagBleedSlider, typeid(DotSliderControl), kBleedReduction, {139, 126, 157, 322}},
        {kCtrlTagFeedbackSlider, typeid(DotSliderControl), kFeedbackReduction, {221, 126, 239, 322}},
        {kCtrlTagBleedReduction, typeid(ReductionMeterControl), kNone, {107, 305, 189, 406}},
        {kCtrlTagFeedbackReduction, typeid(ReductionMeterControl), kNone, {189, 305, 271, 406}},
        {kCtrlTagHighPassValue, typeid(RightClickable<ICaptionControl>), kHighPass, {8, 444, 88, 458}},
        {kCtrlTagHighPassSwitch, typeid(RightClickable<PillToggleControl>), kHighPassOn, {25, 422, 71, 442}},
        {kCtrlTagLowPassValue, typeid(RightClickable<ICaptionControl>), kLowPass, {454, 444, 534, 458}},
        {kCtrlTagLowPassSwitch, typeid(RightClickable<PillToggleControl>), kLowPassOn, {471, 422, 517, 442}},
        {kCtrlTagStatusLine, typeid(ITextControl), kNone, {25, 460, 517, 472}},
        {kCtrlTagMainPanel, typeid(IPanelControl), kNone, {13, 86, 529, 410}},
        {kCtrlTagLogo, typeid(ISVGControl), kNone, logo},
        {kCtrlTagDivider, typeid(IPanelControl), kNone, {25, 304, 517, 305}},
        {kCtrlTagBandStrip, typeid(BandStripControl), kHighPass, {85, 404, 457, 440}},
        {kCtrlTagAirSlider, typeid(DotSliderControl), kAir, {303, 126, 321, 322}},
        {kCtrlTagAirFreqKnob, typeid(RingKnobControl), kAirFreq, {282, 314, 342, 374}},
        {kCtrlTagAirFreqValue, typeid(ICaptionControl), kAirFreq, {271, 390, 353, 402}},
        {kCtrlTagRideMeter, typeid(RideMeterControl), kNone, {353, 122, 435, 304}},
        {kCtrlTagVoiceFloor, typeid(VoiceFloorHandle), kVoiceFloor, {25, 122, 107, 304}},
        {kCtrlTagRideStrengthKnob, typeid(RingKnobControl), kRideStrength, {364, 314, 424, 374}},
        {kCtrlTagSaturationKnob, typeid(RingKnobControl), kSaturation, {446, 314, 506, 374}},
        {kCtrlTagBeefSelect, typeid(BeefSelectControl), kBeefKnob, {435, 376, 517, 390}},
        {kCtrlTagUpdatePill, typeid(UpdatePillControl), kNone, {281, 45, 421, 73}},
        {kCtrlTagColumnHead + 0, typeid(ITextControl), kNone, {cx(0) - 41, 106, cx(0) + 41, 122}},
        {kCtrlTagColumnHead + 1, typeid(ITextControl), kNone, {cx(1) - 41, 106, cx(1) + 41, 122}},
        {kCtrlTagColumnHead + 2, typeid(ITextControl), kNone, {cx(2) - 41, 106, cx(2) + 41, 122}},
        {kCtrlTagColumnHead + 3, typeid(ITextControl), kNone, {cx(3) - 41, 106, cx(3) + 41, 122}},
        {kCtrlTagColumnHead + 4, typeid(ITextControl), kNone, {cx(4) - 41, 106, cx(4) + 41, 122}},
        {kCtrlTagColumnHead + 5, typeid(ITextControl), kNone, {cx(5) - 41, 106, cx(5) + 41, 122}},
        {kCtrlTagColumnValue + 1, typeid(ICaptionControl), kBleedReduction, {cx(1) - 41, 122, cx(1) + 41, 140}},
        {kCtrlTagColumnValue + 2, typeid(ICaptionControl), kFeedbackReduction, {cx(2) - 41, 122, cx(2) + 41, 140}},
        {kCtrlTagColumnValue + 3, typeid(ICaptionControl), kAir, {cx(3) - 41, 122, cx(3) + 41, 140}},
        {kCtrlTagInputValue, typeid(ICaptionControl), ::kInput, {25, 390, 107, 402}},
        {kCtrlTagRideStrengthValue, typeid(ICaptionControl), kRideStrength, {353, 390, 435, 402}},
        {kCtrlTagSaturationValue, typeid(ICaptionControl), kSaturation, {435, 390, 517, 402}},
        {kCtrlTagGainCaption, typeid(ITextControl), kNone, {25, 376, 107, 390}},
        {kCtrlTagFreqCaption, typeid(ITextControl), kNone, {271, 376, 353, 390}},
        {kCtrlTagRangeCaption, typeid(ITextControl), kNone, {353, 376, 435, 390}},
        {kCtrlTagScrim, typeid(ScrimControl), kSoftBypass, {0, 76, 542, 476}},
    };
}

// The untagged controls in attach order.
std::vector<Expected> untaggedInventory() {
    std::vector<Expected> v = {
        {kNone, typeid(CornerScaleControl), kNone, {529, 463, 541, 475}},
        {kNone, typeid(IPanelControl), kNone, {58, 144, 74, 304}},
        {kNone, typeid(IPanelControl), kNone, {468, 144, 484, 304}},
        {kNone, typeid(KebabMenuControl), kNone, {}},
        {kNone, typeid(PresetBarControl), kNone, {0, 0, 542, 32}},
    };
    for (float y : {160.f, 192.f, 224.f, 256.f, 288.f}) {
        v.push_back({kNone, typeid(ITextControl), kNone, {23, y - 6, 51, y + 6}});
        v.push_back({kNone, typeid(ITextControl), kNone, {491, y - 6, 519, y + 6}});
        v.push_back({kNone, typeid(IPanelControl), kNone, {53, y, 56, y + 1}});
        v.push_back({kNone, typeid(IPanelControl), kNone, {486, y, 489, y + 1}});
    }
    for (int i = 0; i < 6; ++i)
        v.push_back({kNone, typeid(IPanelControl), kNone, {cx(i) - 0.5f, 301, cx(i) + 0.5f, 308}});
    for (int k = 0; k < 5; ++k)
        v.push_back({kNone, typeid(ITextControl), kNone, {99.f + 82 * k, 297, 111.f + 82 * k, 309}});
    return v;
}

void expectControl(const IControl& c, const Expected& e) {
    EXPECT_EQ(std::string(typeid(c).name()), e.type.name()) << "tag " << e.tag;
    EXPECT_EQ(c.GetParamIdx(0), e.param) << "tag " << e.tag;
    EXPECT_EQ(c.GetRECT(), e.rect) << "tag " << e.tag << ": " << c.GetRECT().L << ", " << c.GetRECT().T << ", "
                                   << c.GetRECT().R << ", " << c.GetRECT().B;
}

const char* str(const IControl* c) {
    auto* t = dynamic_cast<const ITextControl*>(c);
    return t ? t->GetStr() : "(not a text control)";
}

std::string svgOfSize(const std::string& w, const std::string& h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\"><rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/></svg>";
}

// Whether some pixel of r is strongly coloured with the channel order of
// colour c (a tint of c at any alpha over the dark editor keeps that order).
bool showsHueOf(EditorFixture& f, const IRECT& r, const IColor& c) {
    auto order = [](int R, int G, int B) { return (R > G) * 4 + (G > B) * 2 + (R > B); };
    const int want = order(c.R, c.G, c.B);
    for (float y = r.T; y < r.B; y += 1.f)
        for (float x = r.L; x < r.R; x += 1.f) {
            const IColor p = f.pixel(x, y);
            const int hi = std::max({p.R, p.G, p.B}), lo = std::min({p.R, p.G, p.B});
            if (hi - lo >= 24 && p.R != p.G && p.G != p.B && p.R != p.B && order(p.R, p.G, p.B) == want)
                return true;
        }
    return false;
}

} // namespace

TEST(EditorLayout, EveryControlUnderItsTagParameterAndRectangle) {
    EditorFixture f;
    IGraphics& ui = *f.ui;
    ASSERT_EQ(ui.NControls(), 80) << "the background and 79 controls";
    EXPECT_EQ(ui.GetControl(0), ui.GetBackgroundControl());

    auto* logo = f.control<ISVGControl>(kCtrlTagLogo);
    ASSERT_NE(logo, nullptr) << "our lockup loads";
    const auto logoArea = logoRect(logo->GetSVG().W(), logo->GetSVG().H());
    ASSERT_TRUE(logoArea);
    for (const Expected& e : taggedInventory(*logoArea)) {
        const IControl* c = ui.GetControlWithTag(e.tag);
        ASSERT_NE(c, nullptr) << "tag " << e.tag;
        expectControl(*c, e);
    }
    EXPECT_EQ(ui.GetControlWithTag(102), nullptr);

    std::vector<const IControl*> untagged;
    int tagged = 0;
    for (int i = 1; i < ui.NControls(); ++i)
        if (ui.GetControl(i)->GetTag() == kNone)
            untagged.push_back(ui.GetControl(i));
        else
            ++tagged;
    EXPECT_EQ(tagged, 43);
    const auto expected = untaggedInventory();
    ASSERT_EQ(untagged.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expectControl(*untagged[i], expected[i]);
    EXPECT_EQ(ui.GetControl(1), untagged[0]) << "the corner handle is attached first";
    EXPECT_EQ(ui.GetControl(ui.NControls() - 1), ui.GetControlWithTag(kCtrlTagScrim)) << "the scrim draws last";

    const char* scale[] = {"0", "-12", "-24", "-36", "-48"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(str(untagged[5 + 4 * i]), scale[i]);
        EXPECT_STREQ(str(untagged[6 + 4 * i]), scale[i]);
    }
    const char* heads[] = {"INPUT", "DE-BLEED", "DE-FEEDBACK", "ADD AIR", "RIDE", "OUTPUT"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(str(ui.GetControlWithTag(kCtrlTagColumnHead + i)), heads[i]);
    EXPECT_STREQ(str(ui.GetControlWithTag(kCtrlTagGainCaption)), "GAIN");
    EXPECT_STREQ(str(ui.GetControlWithTag(kCtrlTagFreqCaption)), "FREQ");
    EXPECT_STREQ(str(ui.GetControlWithTag(kCtrlTagRangeCaption)), "RANGE");
    EXPECT_STREQ(str(untagged[31]), "\xE2\x80\xBA");
    EXPECT_EQ(str(ui.GetControlWithTag(kCtrlTagStatusLine)), f.d.plug->modelStatus);
}

TEST(EditorLayout, StylesFontsAndTheToolkitSettings) {
    EditorFixture f;
    IGraphics& ui = *f.ui;
    EXPECT_TRUE(ui.HasFont("Roboto-Regular"));
    EXPECT_TRUE(ui.HasFont("RobotoCondensed-Bold"));
    EXPECT_FALSE(ui.GetLayoutOnResize());
    EXPECT_TRUE(ui.MouseOverEnabled());
    EXPECT_EQ(ui.GetBackgroundControl()->GetUI(), &ui);
    EXPECT_EQ(static_cast<IPanelControl*>(ui.GetBackgroundControl())->GetColor(), IColor(255, 10, 10, 10));
    EXPECT_EQ(f.control<IPanelControl>(kCtrlTagMainPanel)->GetColor(), IColor(255, 20, 20, 20));
    EXPECT_EQ(f.control<IPanelControl>(kCtrlTagDivider)->GetColor(), IColor(41, 250, 250, 250));

    const IColor accent = f.d.plug->resolvedAccent(255);
    const auto st = brackmoore::editor::editorStyles(1.f, accent);
    const struct {
        int tag;
        IText text;
        float size;
        const char* font;
        int alpha;
        EAlign align;
    } texts[] = {
        {kCtrlTagTitle, st.title, 23.f, "RobotoCondensed-Bold", 255, EAlign::Near},
        {kCtrlTagColumnHead + 2, st.head, 12.f, "Roboto-Regular", 107, EAlign::Center},
        {kCtrlTagColumnValue + 1, st.value, 14.f, "Roboto-Regular", 255, EAlign::Center},
        {kCtrlTagGainCaption, st.value, 14.f, "Roboto-Regular", 255, EAlign::Center},
        {kCtrlTagInputValue, st.caption, 12.5f, "Roboto-Regular", 107, EAlign::Center},
        {kCtrlTagHighPassValue, st.caption, 12.5f, "Roboto-Regular", 107, EAlign::Center},
        {kCtrlTagStatusLine, st.status, 12.f, "Roboto-Regular", 56, EAlign::Center},
    };
    for (const auto& t : texts) {
        const IText& got = f.ui->GetControlWithTag(t.tag)->GetText();
        EXPECT_EQ(got, t.text) << t.tag;
        EXPECT_EQ(got.mSize, t.size) << t.tag;
        EXPECT_EQ(got.mFont, t.font) << t.tag;
        EXPECT_EQ(got.mFGColor, IColor(t.alpha, 250, 250, 250)) << t.tag;
        EXPECT_EQ(got.mAlign, t.align) << t.tag;
    }
    EXPECT_TRUE(f.control<ICaptionControl>(kCtrlTagInputValue)->GetBGColor().IsTransparent());
    EXPECT_TRUE(f.control<ITextControl>(kCtrlTagTitle)->GetBGColor().IsTransparent());

    using iplug::igraphics::kFG;
    using iplug::igraphics::kX1;
    EXPECT_EQ(f.control<LevelMeterControl>(kCtrlTagInputMeter)->GetColor(kFG), accent);
    EXPECT_EQ(f.control<DotSliderControl>(kCtrlTagAirSlider)->GetColor(kX1), accent);
    EXPECT_EQ(f.control<DotSliderControl>(kCtrlTagAirSlider)->GetHandleSize(), 18.f);
    EXPECT_EQ(f.control<DotSliderControl>(kCtrlTagAirSlider)->GetTrackSize(), 3.f);
    EXPECT_EQ(f.control<RingKnobControl>(kCtrlTagInputKnob)->GetColor(kX1), accent);
    EXPECT_EQ(f.control<RingKnobControl>(kCtrlTagInputKnob)->GetColor(kFG), IColor(255, 30, 30, 30));
    EXPECT_FALSE(f.control<RingKnobControl>(kCtrlTagInputKnob)->GetStyle().showLabel);
}

TEST(EditorLayout, TheEditorSizeIsStoredAtTheStartOfEveryBuild) {
    EditorFixture f;
    f.close();
    f.d.plug->SetEditorSize(813, 714);
    f.open();
    EXPECT_FLOAT_EQ(f.ui->GetDrawScale(), 1.5f);
    f.d.plug->SetEditorSize(1, 1);
    f.ui->RemoveAllControls();
    f.d.plug->LayoutUI(f.ui);
    EXPECT_EQ(f.d.plug->GetEditorWidth(), 813);
    EXPECT_EQ(f.d.plug->GetEditorHeight(), 714);
    EXPECT_EQ(f.d.plug->titleRect, IRECT(25, 44, 365, 74)) << "canvas units at any draw scale";
}

TEST(EditorLayout, TheTitleIsTheTrackLabelOrTheProductName) {
    EditorFixture f;
    EXPECT_STREQ(f.control<ITextControl>(kCtrlTagTitle)->GetStr(), "TAMBERLY");
    f.close();
    f.d.plug->lastTrackLabel.Set("#3: Vox");
    f.open();
    EXPECT_STREQ(f.control<ITextControl>(kCtrlTagTitle)->GetStr(), "#3: Vox");
}

TEST(EditorLayout, TheTitleEndsBeforeTheUpdatePillAndNeverDrawsPastIt) {
    EXPECT_EQ(brackmoore::editor::titleBesidePill({25, 44, 365, 74}, {281, 45, 421, 73}), IRECT(25, 44, 273, 74));
    EXPECT_EQ(brackmoore::editor::titleBesidePill({25, 44, 365, 74}, {}), IRECT(25, 44, 365, 74));
    EXPECT_EQ(brackmoore::editor::titleBesidePill({25, 44, 365, 74}, {400, 45, 421, 73}), IRECT(25, 44, 365, 74))
        << "never past its own rectangle";

    EditorFixture f;
    f.close();
    f.d.plug->lastTrackLabel.Set("#12: A track name far too long for the editor's header row");
    f.open();
    brackmoore::updates::UpdateCheck& check = *f.d.plug->updateCheck;
    auto notice = [&](std::optional<brackmoore::updates::Notice> n) {
        std::lock_guard<std::mutex> lock(check.mutex);
        check.notice = std::move(n);
        ++check.revision;
    };
    notice(brackmoore::updates::Notice{"0.14.0", "https://brackmoore.com/tamberly"});
    f.draw();
    auto* pill = f.control<UpdatePillControl>(kCtrlTagUpdatePill);
    auto* title = f.control<ITextControl>(kCtrlTagTitle);
    const IRECT p = pill->pill();
    ASSERT_FALSE(p.Empty());
    EXPECT_FLOAT_EQ(title->GetRECT().R, p.L - p.H() * 8.f / 28.f);
    EXPECT_EQ(title->GetTargetRECT(), title->GetRECT());
    // Nothing of the title between its end and the pill.
    for (float y = 44; y < 74; y += 1)
        for (float x = std::ceil(title->GetRECT().R); x < std::floor(p.L); x += 1)
            ASSERT_EQ(f.pixel(x, y), IColor(255, 10, 10, 10)) << x << ", " << y;

    notice(std::nullopt);
    f.draw();
    EXPECT_EQ(title->GetRECT(), IRECT(25, 44, 365, 74)) << "no pill: the whole rectangle again";
}

TEST(EditorLayout, TheLogoRectangleFollowsTheDrawingsAspect) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(logoRect(200, 40), IRECT(226, 442, 316, 460));
    for (auto [w, h] : {std::pair{0.f, 40.f},
                        {200.f, 0.f},
                        {-200.f, 40.f},
                        {200.f, -40.f},
                        {inf, 40.f},
                        {200.f, inf},
                        {nan, 40.f},
                        {200.f, nan},
                        {3e38f, 1e-38f}})
        EXPECT_FALSE(logoRect(w, h)) << w << " x " << h;

    EditorFixture f(ResourceFolder::Logo::Given, svgOfSize("200", "40"));
    auto* logo = f.control<ISVGControl>(kCtrlTagLogo);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetRECT(), IRECT(226, 442, 316, 460));
    f.draw();
    EXPECT_EQ(f.pixel(230, 450), IColor(255, 250, 250, 250)) << "the drawing fills its rectangle";
    EXPECT_EQ(f.pixel(222, 450), IColor(255, 10, 10, 10));
}

TEST(EditorLayout, AMissingOrDegenerateLogoShowsTheTextInstead) {
    const struct {
        const char* what;
        ResourceFolder::Logo logo;
        std::string svg;
    } cases[] = {
        {"missing", ResourceFolder::Logo::None, ""},
        {"not a drawing", ResourceFolder::Logo::Given, "not svg"},
        {"height rounds to zero", ResourceFolder::Logo::Given, svgOfSize("200", "1e-50")},
        {"width beyond a float", ResourceFolder::Logo::Given, svgOfSize("1e40", "40")},
    };
    for (const auto& c : cases) {
        EditorFixture f(c.logo, c.svg);
        IControl* logo = f.ui->GetControlWithTag(kCtrlTagLogo);
        ASSERT_NE(logo, nullptr) << c.what;
        EXPECT_EQ(typeid(*logo), typeid(ITextControl)) << c.what;
        EXPECT_STREQ(str(logo), "TAMBERLY") << c.what;
        EXPECT_EQ(logo->GetRECT(), IRECT(25, 442, 517, 460)) << c.what;
        const IText& t = logo->GetText();
        EXPECT_EQ(t.mFont, "RobotoCondensed-Bold") << c.what;
        EXPECT_EQ(t.mSize, 15.f) << c.what;
        EXPECT_EQ(t.mFGColor, IColor(107, 250, 250, 250)) << c.what;
        EXPECT_EQ(f.ui->NControls(), 80) << c.what;
    }
}

TEST(EditorLayout, TheScrimDarkensOnlyTheBodyAndNeverTakesTheMouse) {
    EditorFixture f;
    auto* scrim = f.control<ScrimControl>(kCtrlTagScrim);
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->GetIgnoreMouse());
    f.draw();
    // Points on the body panel, on the HP pill near the bottom edge, and on
    // the header row's bypass pill and title.
    const std::pair<float, float> body{20, 200}, bottom{30, 432}, pill{440, 59}, title{30, 60};
    auto at = [&](std::pair<float, float> p) { return f.pixel(p.first, p.second); };
    const IColor bodyBefore = at(body), bottomBefore = at(bottom), pillBefore = at(pill), titleBefore = at(title);
    f.setParameter(kSoftBypass, 1.0);
    f.draw();
    EXPECT_LT(at(body).R, bodyBefore.R) << "the body is darkened";
    EXPECT_LT(at(bottom).R, bottomBefore.R) << "down to the bottom edge";
    EXPECT_EQ(at(title), titleBefore) << "the header row stays";
    EXPECT_NE(at(pill), pillBefore) << "the bypass pill shows BYPASSED, undimmed";

    // The controls beneath keep the mouse; the bypass pill and the preset bar stay usable.
    EXPECT_EQ(f.ui->GetMouseControl(148, 200), f.ui->GetControlWithTag(kCtrlTagBleedSlider));
    EXPECT_EQ(f.ui->GetMouseControl(470, 59), f.ui->GetControlWithTag(kCtrlTagBypassPill));
    EXPECT_EQ(typeid(*f.ui->GetMouseControl(100, 16)), typeid(PresetBarControl));
}

TEST(EditorLayout, RightClicksOnTheFilterSwitchesAndValuesOpenTheirBandsSlopeMenu) {
    EditorFixture f;
    f.setParameter(kHighPassSlope, 1.0 / 5.0); // 12 dB/oct
    f.setParameter(kLowPassSlope, 1.0);        // 48 dB/oct
    const struct {
        int tag;
        const char* ticked;
    } cases[] = {{kCtrlTagHighPassSwitch, "12 dB/oct"},
                 {kCtrlTagHighPassValue, "12 dB/oct"},
                 {kCtrlTagLowPassSwitch, "48 dB/oct"},
                 {kCtrlTagLowPassValue, "48 dB/oct"}};
    for (const auto& c : cases) {
        const IRECT r = f.ui->GetControlWithTag(c.tag)->GetRECT();
        f.ui->OnMouseDown(r.MW(), r.MH(), iplug::igraphics::IMouseMod(false, true));
        f.ui->OnMouseUp(r.MW(), r.MH(), iplug::igraphics::IMouseMod(false, true));
        ASSERT_TRUE(f.ui->IsPopupMenuOpen()) << c.tag;
        const iplug::igraphics::IPopupMenu& menu = *f.ui->GetOpenPopupMenu();
        EXPECT_EQ(ticked(menu), std::vector<std::string>{c.ticked}) << c.tag;
        const IRECT m = f.ui->GetPopupMenuRect();
        EXPECT_TRUE(std::fabs(m.T - r.B) < 1.f || std::fabs(m.B - r.T) < 1.f) << c.tag << ": at the control";
        f.ui->DismissPopupMenu();
        EXPECT_EQ(f.handler.menuRequests.size(), 0u) << "never the host's parameter menu";
    }
}

TEST(EditorLayout, ARebuildWithANewAccentRecoloursEveryAccentPart) {
    EditorFixture f;
    BrackmooreDeFeedback& plug = *f.d.plug;
    // Values at which each accent part shows: slider fills, knob arcs, a boost.
    for (int p : {kBleedReduction, kFeedbackReduction, kAir, kAirFreq, kRideStrength, kSaturation})
        f.setParameter(p, 0.6);
    f.setParameter(::kInput, 0.8);
    plug.audio->rideMeter = 0.8f;
    plug.setAccentIndex(0);
    plug.OnIdle();
    const IColor green(255, 21, 232, 121), blue(255, 0, 184, 255);

    const int tags[] = {kCtrlTagInputMeter,       kCtrlTagVoiceFloor,     kCtrlTagRideMeter,  kCtrlTagBleedSlider,
                        kCtrlTagFeedbackSlider,   kCtrlTagAirSlider,      kCtrlTagInputKnob,  kCtrlTagAirFreqKnob,
                        kCtrlTagRideStrengthKnob, kCtrlTagSaturationKnob, kCtrlTagBypassPill, kCtrlTagHighPassSwitch,
                        kCtrlTagLowPassSwitch,    kCtrlTagBandStrip,      kCtrlTagBeefSelect};
    auto expectHue = [&](const IColor& now, const IColor& before) {
        f.draw();
        for (int tag : tags) {
            const IRECT r = f.ui->GetControlWithTag(tag)->GetRECT();
            EXPECT_TRUE(showsHueOf(f, r, now)) << "tag " << tag;
            EXPECT_FALSE(showsHueOf(f, r, before)) << "tag " << tag;
        }
    };
    expectHue(green, blue);
    // The input meter's target band: the accent at alpha 38 over the track.
    const IColor bandGreen = f.pixel(66, 213);

    plug.setAccentIndex(3);
    plug.OnIdle();
    expectHue(blue, green);
    const IColor bandBlue = f.pixel(66, 213);
    EXPECT_GT(bandBlue.B, bandBlue.G);
    EXPECT_GT(bandGreen.G, bandGreen.B);
    EXPECT_EQ(f.control<LevelMeterControl>(kCtrlTagOutputMeter)->GetColor(iplug::igraphics::kFG), blue);
    EXPECT_EQ(f.control<IPanelControl>(kCtrlTagMainPanel)->GetColor(), IColor(255, 20, 20, 20));
    EXPECT_EQ(f.control<DotSliderControl>(kCtrlTagAirSlider)->GetValue(), f.d.plug->GetParam(kAir)->GetNormalized())
        << "the new controls show the current values";
}

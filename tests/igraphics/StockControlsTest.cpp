// The stock controls: meter receiving side, slider and knob dragging,
// caption display and editing, text control.

#include <gtest/gtest.h>

#include <cmath>

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

const IMouseMod kLeft(true);
const IMouseMod kShiftLeft(true, false, true);

// Opens the delegate's editor with the given controls attached.
IGraphics& Open(FakeDelegate& dlg, std::function<void(IGraphics*)> layout) {
    dlg.mLayoutFunc = std::move(layout);
    dlg.OpenWindow(nullptr, nullptr);
    return *dlg.GetUI();
}

using Meter = IVPeakAvgMeterControl<1>;

TEST(Meter, SenderRecordsBecomeLevelAndPeak) {
    struct Case {
        float peak, avg;
        double level; // control value
        double peakNorm;
    };
    const Case cases[] = {
        {1.f, 0.1f, 34.0 / 60.0, 54.0 / 60.0},             // 0 dB peak, -20 dB average
        {2.f, 4.f, 1.0, (20 * std::log10(2.0) + 54) / 60}, // above the range: level clamped, peak not
        {0.001f, 0.0001f, 0.0, -6.0 / 60.0},               // -60 / -80 dB: below the range
    };
    for (const Case& c : cases) {
        FakeDelegate dlg;
        Meter* m = nullptr;
        Open(dlg, [&](IGraphics* g) {
            m = static_cast<Meter*>(
                g->AttachControl(new Meter(IRECT(0, 0, 20, 160), "", DEFAULT_STYLE, EDirection::Vertical, {}, 0,
                                           Meter::EResponse::Log, -54.f, 6.f, {}),
                                 100));
        });
        iplug::ISenderData<1> d;
        d.ctrlTag = 100;
        d.vals[0] = c.peak;
        d.vals[1] = c.avg;
        m->ClearDirty();
        dlg.SendControlMsgFromDelegate(100, 0, sizeof d, &d);
        EXPECT_NEAR(m->GetValue(0), c.level, 1e-6) << c.avg;
        EXPECT_NEAR(m->GetPeakValue(0), c.peakNorm, 1e-6) << c.peak;
        EXPECT_TRUE(m->IsDirty());
    }
    // Silence: no level, a peak that is not finite; other ids and sizes are ignored.
    FakeDelegate dlg;
    Meter* m = nullptr;
    Open(dlg, [&](IGraphics* g) {
        m = static_cast<Meter*>(
            g->AttachControl(new Meter(IRECT(0, 0, 20, 160), "", DEFAULT_STYLE, EDirection::Vertical, {}, 0,
                                       Meter::EResponse::Log, -54.f, 6.f, {}),
                             100));
    });
    iplug::ISenderData<1> d;
    dlg.SendControlMsgFromDelegate(100, 0, sizeof d, &d);
    EXPECT_EQ(m->GetValue(0), 0.0);
    EXPECT_FALSE(std::isfinite(m->GetPeakValue(0)));
    d.vals[1] = 1.f;
    dlg.SendControlMsgFromDelegate(100, 8001, sizeof d, &d);
    dlg.SendControlMsgFromDelegate(100, 0, 4, &d);
    EXPECT_EQ(m->GetValue(0), 0.0);
}

TEST(Meter, DrawsTheLevelFromTheBottomAndHighlightsTheHoveredTrack) {
    FakeDelegate dlg;
    Meter* m = nullptr;
    IGraphics& g = Open(dlg, [&](IGraphics* gr) {
        gr->EnableMouseOver(true);
        const IVStyle style = DEFAULT_STYLE.WithColor(kFG, IColor(255, 0, 200, 0))
                                  .WithColor(kHL, IColor(255, 0, 0, 200))
                                  .WithShowLabel(false)
                                  .WithShowValue(false)
                                  .WithDrawFrame(false);
        m = static_cast<Meter*>(gr->AttachControl(new Meter(IRECT(0, 0, 20, 160), "", style, EDirection::Vertical, {},
                                                            0, Meter::EResponse::Log, -54.f, 6.f, {})));
    });
    m->SetValue(0.5, 0);
    g.Draw(g.GetBounds());
    EXPECT_EQ(g.GetPixel(10, 150), IColor(255, 0, 200, 0));
    EXPECT_EQ(g.GetPixel(10, 60), COLOR_BLACK);
    g.OnMouseMove(10, 100, IMouseMod());
    EXPECT_EQ(m->GetMouseOverTrack(), 0);
    g.Draw(g.GetBounds());
    EXPECT_EQ(g.GetPixel(10, 150), IColor(255, 0, 0, 200));
    g.OnMouseOut();
    EXPECT_EQ(m->GetMouseOverTrack(), -1);
}

TEST(Slider, ClickJumpsDragFollowsShiftIsFinerDoubleClickResets) {
    FakeDelegate dlg;
    IVSliderControl* s = nullptr;
    IGraphics& g = Open(dlg, [&](IGraphics* gr) {
        s = static_cast<IVSliderControl*>(gr->AttachControl(
            new IVSliderControl(IRECT(0, 0, 20, 200), 0, "", DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false),
                                true, EDirection::Vertical, 4.0, 18.f, 3.f, false, 0.f, 0.f)));
    });
    // The handle's centre travels from 191 (bottom) to 9 (top).
    EXPECT_EQ(s->GetTrackBounds(), IRECT(8.5f, 9, 11.5f, 191));
    g.OnMouseDown(10, 100, kLeft);
    EXPECT_NEAR(s->GetValue(), 0.5, 1e-6);
    g.OnMouseMove(10, 54.5f, kLeft);
    EXPECT_NEAR(s->GetValue(), 0.75, 1e-6);
    g.OnMouseMove(10, -300, kLeft);
    EXPECT_DOUBLE_EQ(s->GetValue(), 1.0);
    g.OnMouseUp(10, -300, kLeft);
    EXPECT_EQ(dlg.calls.front(), "begin 0");
    EXPECT_EQ(dlg.Count("end 0"), 1);
    EXPECT_NEAR(dlg.GetParam(0)->Value(), 24.0, 1e-9);
    // Shift: a press on the track does not jump, the drag is 1/gearing as fast.
    g.OnMouseDown(10, 191, kShiftLeft);
    g.OnMouseMove(10, 191 + 91, kShiftLeft);
    g.OnMouseUp(10, 191 + 91, kShiftLeft);
    EXPECT_NEAR(s->GetValue(), 1.0 - 0.5 / 4.0, 1e-6);
    g.OnMouseDblClick(10, 100, kLeft);
    g.OnMouseUp(10, 100, kLeft);
    EXPECT_DOUBLE_EQ(s->GetValue(), dlg.GetParam(0)->GetDefault(true));
    EXPECT_NEAR(dlg.GetParam(0)->Value(), 0.0, 1e-9);
}

TEST(Knob, DragTurnsByGearingAndTheIndicatorFollowsTheValue) {
    struct RecordingKnob : IVKnobControl {
        using IVKnobControl::IVKnobControl;
        void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) override {
            angles.push_back(angle);
            IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
        }
        std::vector<float> angles;
    };
    FakeDelegate dlg;
    RecordingKnob* k = nullptr;
    IGraphics& g = Open(dlg, [&](IGraphics* gr) {
        k = static_cast<RecordingKnob*>(gr->AttachControl(
            new RecordingKnob(IRECT(0, 0, 60, 60), 0, "", DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false),
                              false, false, -135.f, 135.f, -135.f, EDirection::Vertical, 4.0, 2.f)));
        gr->AttachControl(new ProbeControl(IRECT(80, 80, 120, 120), 1));
    });
    EXPECT_DOUBLE_EQ(k->GetValue(), 0.5); // the parameter's value on attaching
    g.OnMouseDown(30, 30, kLeft);
    g.OnMouseMove(30, -30, kLeft); // 60 up: a quarter of 60 x 4
    g.OnMouseUp(30, -30, kLeft);
    EXPECT_NEAR(k->GetValue(), 0.75, 1e-6);
    g.Draw(g.GetBounds());
    ASSERT_FALSE(k->angles.empty());
    EXPECT_NEAR(k->angles.back(), 67.5f, 1e-3);
    EXPECT_FLOAT_EQ(k->GetAngle1(), -135.f);
    EXPECT_FLOAT_EQ(k->GetTrackSize(), 2.f);
    EXPECT_EQ(dlg.Count("begin 0"), 1);
    EXPECT_EQ(dlg.Count("end 0"), 1);
    // The wheel turns it inside a gesture of its own; a control that ignores the
    // wheel gets no gesture.
    g.OnMouseWheel(30, 30, IMouseMod(), 1.f);
    EXPECT_NEAR(k->GetValue(), 0.76, 1e-6);
    EXPECT_EQ(dlg.Count("begin 0"), 2);
    EXPECT_EQ(dlg.Count("end 0"), 2);
    g.OnMouseWheel(100, 100, IMouseMod(), 1.f);
    EXPECT_EQ(dlg.Count("begin"), 2);
}

TEST(Caption, ShowsTheValueWithLabelAndEditsItByTextOrMenu) {
    FakeDelegate dlg;
    ICaptionControl* freq = nullptr;
    ICaptionControl* mode = nullptr;
    IGraphics& g = Open(dlg, [&](IGraphics* gr) {
        freq = static_cast<ICaptionControl*>(
            gr->AttachControl(new ICaptionControl(IRECT(0, 0, 80, 14), 1, IText(12.f), COLOR_TRANSPARENT, true)));
        mode = static_cast<ICaptionControl*>(
            gr->AttachControl(new ICaptionControl(IRECT(100, 0, 180, 14), 2, IText(12.f), COLOR_TRANSPARENT, true)));
    });
    EXPECT_EQ(freq->GetCaption(), "1000 Hz");
    EXPECT_EQ(mode->GetCaption(), "Low");
    dlg.SendParameterValueFromDelegate(1, 250.0, false);
    EXPECT_EQ(freq->GetCaption(), "250 Hz");

    g.OnMouseDown(40, 7, kLeft);
    g.OnMouseUp(40, 7, kLeft);
    ASSERT_TRUE(g.IsTextEntryOpen());
    EXPECT_EQ(g.GetTextEntryString(), "250");
    dlg.calls.clear();
    g.TypeText("4000");
    g.CommitTextEntry();
    EXPECT_NEAR(dlg.GetParam(1)->Value(), 4000.0, 1e-6);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"begin 1", "send 1", "end 1"}));
    EXPECT_EQ(freq->GetCaption(), "4000 Hz");

    g.OnMouseDown(140, 7, kLeft);
    g.OnMouseUp(140, 7, kLeft);
    ASSERT_TRUE(g.IsPopupMenuOpen());
    EXPECT_TRUE(g.GetOpenPopupMenu()->GetItem(0)->GetChecked());
    g.ChoosePopupMenuItem(1);
    EXPECT_EQ(dlg.GetParam(2)->Int(), 1);
    EXPECT_EQ(mode->GetCaption(), "High");
}

TEST(TextControl, SetStrRedrawsOnlyOnChangeAndTakesNoMouse) {
    FakeDelegate dlg;
    ITextControl* t = nullptr;
    ProbeControl* below = nullptr;
    IGraphics& g = Open(dlg, [&](IGraphics* gr) {
        below = static_cast<ProbeControl*>(gr->AttachControl(new ProbeControl(IRECT(0, 0, 100, 20))));
        t = static_cast<ITextControl*>(gr->AttachControl(new ITextControl(IRECT(0, 0, 100, 20), "TAMBERLY"), 103));
    });
    t->ClearDirty();
    t->SetStr("TAMBERLY");
    EXPECT_FALSE(t->IsDirty());
    t->SetStr("#3: Vox");
    EXPECT_TRUE(t->IsDirty());
    EXPECT_STREQ(t->GetStr(), "#3: Vox");
    g.OnMouseDown(50, 10, kLeft);
    EXPECT_EQ(below->log, (std::vector<std::string>{"down"}));
}

TEST(Editor, PlaceholderShowsWithoutALayoutAndHeadlessPNGIsWritten) {
    FakeDelegate dlg;
    SetResourceDirectory("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
    ASSERT_NE(dlg.OpenWindow(nullptr, nullptr), nullptr);
    IGraphics& g = *dlg.GetUI();
    EXPECT_EQ(g.NControls(), 2);
    const std::string png = ::testing::TempDir() + "tamberly_placeholder.png";
    ASSERT_TRUE(g.WritePNG(png.c_str()));
    EXPECT_EQ(g.GetPixel(5, 5), IColor(255, 10, 10, 10));
    int bright = 0;
    for (int x = 200; x < 340; ++x) bright += g.GetPixel(x, 238).R > 200;
    EXPECT_GT(bright, 5);
    SetResourceDirectory("");
}

} // namespace

// The pill toggle (plain and inverted) and the corner scale handle.

#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestSupport1.h"
#include "controls/CornerScaleControl.h"
#include "controls/PillToggleControl.h"
#include "editor/ControlTags.h"

using namespace tamberly::test::controls_rig;

namespace {

const IColor kAccent(255, 60, 200, 120);
const IColor kBody(255, 20, 20, 20);
const IColor kBorder(56, 250, 250, 250);
const IColor kBorderLit(107, 250, 250, 250);
const IColor kDot(56, 250, 250, 250);
const IText kPillText = styleText(11.5f, IColor(107, 250, 250, 250));

class PillAtScale : public ::testing::TestWithParam<float> {};

TEST_P(PillAtScale, TheBypassPillIsLitWhileActiveAndEachClickToggles) {
    RecordingDelegate dlg;
    PillToggleControl* pill = nullptr;
    IGraphics& g = openEditor(dlg, GetParam(), [&](IGraphics& gr) {
        pill = static_cast<PillToggleControl*>(
            gr.AttachControl(new PillToggleControl(IRECT(429, 45, 517, 73), kSoftBypass, "ACTIVE", "BYPASSED",
                                                   kPillText, 1.f, kAccent, true),
                             kCtrlTagBypassPill));
    });
    struct State {
        double bypass;
        const char* text;
        bool lit;
        IColor border, dot;
    };
    const State states[] = {
        {0, "ACTIVE", true, over(kBorderLit, kBody), kAccent},
        {1, "BYPASSED", false, over(kBorder, kBody), over(kDot, kBody)},
        {0, "ACTIVE", true, over(kBorderLit, kBody), kAccent},
    };
    for (size_t i = 0; i < std::size(states); ++i) {
        const State& st = states[i];
        if (i > 0) {
            dlg.calls.clear();
            g.OnMouseDown(473, 59, kLeft);
            g.OnMouseUp(473, 59, kLeft);
            EXPECT_EQ(dlg.calls, (std::vector<std::string>{"begin 8", "send 8", "end 8"}));
        }
        EXPECT_EQ(dlg.value(kSoftBypass), st.bypass);
        EXPECT_EQ(pill->shownText(), st.text);
        EXPECT_EQ(pill->isLit(), st.lit);
        g.Draw(g.GetBounds());
        // Radius 14; the 1-unit outline along the top; the dot of diameter 5 from x 437.4, centred at y 59.
        EXPECT_PIXEL(g, 473, 45.5f, st.border) << st.text;
        EXPECT_PIXEL(g, 439.9f, 59, st.dot) << st.text;
        EXPECT_PIXEL(g, 433.5f, 59, kBody) << st.text;
        EXPECT_PIXEL(g, 429.5f, 45.5f, COLOR_BLACK) << st.text; // outside the rounded end
        EXPECT_FALSE(noInk(g, IRECT(445, 50, 505, 68))) << st.text;
    }
    // A right click is the host's: the pill does not toggle.
    dlg.calls.clear();
    g.OnMouseDown(473, 59, kRight);
    g.OnMouseUp(473, 59, kRight);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"hostmenu 8"}));
    EXPECT_EQ(dlg.value(kSoftBypass), 0);
}

TEST_P(PillAtScale, APlainPillIsLitExactlyWhileItsParameterIsOn) {
    RecordingDelegate dlg;
    PillToggleControl* pill = nullptr;
    IGraphics& g = openEditor(dlg, GetParam(), [&](IGraphics& gr) {
        pill = static_cast<PillToggleControl*>(gr.AttachControl(
            new PillToggleControl(IRECT(25, 422, 71, 442), kHighPassOn, "HP", "HP", kPillText, 1.f, kAccent),
            kCtrlTagHighPassSwitch));
    });
    // Radius 10: the dot from x 31, centred at (33.5, 432).
    ASSERT_EQ(dlg.value(kHighPassOn), 1);
    g.Draw(g.GetBounds());
    EXPECT_TRUE(pill->isLit());
    EXPECT_PIXEL(g, 33.5f, 432, kAccent);
    EXPECT_PIXEL(g, 48, 422.5f, over(kBorderLit, kBody));
    g.OnMouseDown(48, 432, kLeft);
    g.OnMouseUp(48, 432, kLeft);
    EXPECT_EQ(dlg.value(kHighPassOn), 0);
    g.Draw(g.GetBounds());
    EXPECT_FALSE(pill->isLit());
    EXPECT_EQ(pill->shownText(), "HP");
    EXPECT_PIXEL(g, 33.5f, 432, over(kDot, kBody));
    EXPECT_PIXEL(g, 48, 422.5f, over(kBorder, kBody));
}

INSTANTIATE_TEST_SUITE_P(Scales, PillAtScale, ::testing::Values(1.f, 2.f), scaleName);

struct CornerScene {
    explicit CornerScene(float scale)
        : g(openEditor(dlg, scale, [this](IGraphics& gr) {
              corner = gr.AttachControl(new CornerScaleControl(IRECT(529, 463, 541, 475)));
          })) {}
    // A press on the triangle, one movement by (dx, dy) and the release.
    void drag(float dx, float dy) {
        g.OnMouseDown(535, 469, kLeft);
        g.OnMouseMove(535 + dx, 469 + dy, kLeft);
        g.OnMouseUp(535 + dx, 469 + dy, kLeft);
    }
    RecordingDelegate dlg;
    IControl* corner = nullptr;
    IGraphics& g;
};

TEST(CornerScale, TheLargerComponentOfEachMovementCountsWithItsSign) {
    struct Case {
        float startScale, dx, dy;
        float scale;
    };
    const float minScale = 406.f / 542.f;
    const Case cases[] = {
        {1, 50, 0, 592.f / 542},
        {1, -50, 0, 492.f / 542},
        {1, 0, 30, 572.f / 542},
        {1, 0, -30, 512.f / 542},
        {1, -10, 3, 532.f / 542},
        {1, 3, -10, 532.f / 542},
        {1, 10, -3, 552.f / 542},
        {1, -200, 0, minScale},
        {1, 0, -300, minScale},
        {1, 700, 0, 2.f},
        {1, 0, 700, 2.f},
        {2, -10, 0, 1064.f / 542},
        {2, 0, -400, minScale},
        {minScale, 20, 0, (406.f + 20.f * minScale) / 542}, // 20 canvas units are 15 points here
    };
    for (const Case& c : cases) {
        CornerScene s(c.startScale);
        s.drag(c.dx, c.dy);
        EXPECT_NEAR(s.g.GetDrawScale(), c.scale, 1e-6) << c.startScale << " " << c.dx << "," << c.dy;
        EXPECT_EQ(s.g.Width(), 542);
        EXPECT_EQ(s.g.Height(), 476);
        EXPECT_EQ(s.dlg.count("editorresize"), 1);
        EXPECT_FALSE(s.dlg.constrained.empty()); // the plug-in's size constraint was consulted
    }
}

TEST(CornerScale, MovementsAddUpInPointsAcrossTheResizesOfOneDrag) {
    CornerScene s(1.f);
    s.g.OnMouseDown(535, 469, kLeft);
    s.g.OnMouseMove(525, 469, kLeft);
    const float s1 = s.g.GetDrawScale();
    ASSERT_NEAR(s1, 532.f / 542, 1e-6);
    // The pointer goes on 10 window points left: in canvas units of the new scale.
    s.g.OnMouseMove(515 / s1, 469 / s1, kLeft);
    s.g.OnMouseUp(515 / s1, 469 / s1, kLeft);
    EXPECT_NEAR(s.g.GetDrawScale(), 522.f / 542, 1e-5);
    EXPECT_EQ(s.dlg.count("editorresize"), 2);
}

TEST(CornerScale, ADragThatKeepsTheClampedScaleMakesNoResize) {
    for (const float start : {2.f, 406.f / 542.f}) {
        CornerScene s(start);
        s.drag(start == 2.f ? 40.f : -40.f, 0);
        EXPECT_NEAR(s.g.GetDrawScale(), start, 1e-6);
        EXPECT_EQ(s.dlg.count("editorresize"), 0) << start;
    }
}

TEST(CornerScale, DoubleClickReturnsToFullSize) {
    CornerScene s(2.f);
    s.g.OnMouseDblClick(535, 469, kLeft);
    s.g.OnMouseUp(535, 469, kLeft);
    EXPECT_EQ(s.g.GetDrawScale(), 1.f);
    EXPECT_EQ(s.dlg.calls.back(), "editorresize 542x476");
}

class CornerAtScale : public ::testing::TestWithParam<float> {};

TEST_P(CornerAtScale, HoverSetsTheResizeCursorAndRestoresTheOneBefore) {
    CornerScene s(GetParam());
    IGraphics& g = s.g;
    g.SetMouseCursor(ECursor::HAND);
    g.Draw(g.GetBounds());
    // The lower-right half of the square, below the line from (529,475) to (541,463).
    EXPECT_PIXEL(g, 539, 473, over(IColor(80, 250, 250, 250)));
    EXPECT_PIXEL(g, 531, 465, COLOR_BLACK);
    g.OnMouseMove(535, 470, IMouseMod());
    EXPECT_EQ(g.GetMouseCursor(), ECursor::SIZENWSE);
    g.OnMouseMove(536, 471, IMouseMod());
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 539, 473, over(IColor(180, 250, 250, 250)));
    g.OnMouseMove(500, 400, IMouseMod());
    EXPECT_EQ(g.GetMouseCursor(), ECursor::HAND);
    g.Draw(g.GetBounds());
    EXPECT_PIXEL(g, 539, 473, over(IColor(80, 250, 250, 250)));
    // Again, and out of the editor.
    g.OnMouseMove(535, 470, IMouseMod());
    EXPECT_EQ(g.GetMouseCursor(), ECursor::SIZENWSE);
    g.OnMouseOut();
    EXPECT_EQ(g.GetMouseCursor(), ECursor::HAND);
}

INSTANTIATE_TEST_SUITE_P(Scales, CornerAtScale, ::testing::Values(1.f, 2.f), scaleName);

} // namespace

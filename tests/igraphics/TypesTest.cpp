// Geometry and colour helpers.

#include <gtest/gtest.h>

#include "igraphics/IGraphicsStructs.h"

using namespace iplug::igraphics;

namespace {

TEST(IRECT, ContainmentIsHalfOpenAndTheEmptyRectContainsNothing) {
    struct Case {
        IRECT r;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, 10, 20, true},                                            // top-left corner belongs
        {{10, 20, 30, 40}, 29.99f, 39.99f, true}, {{10, 20, 30, 40}, 30, 30, false}, // right edge does not
        {{10, 20, 30, 40}, 20, 40, false},                                           // bottom edge does not
        {{10, 20, 30, 40}, 9.99f, 30, false},     {{0, 0, 0, 0}, 0, 0, false},       // the empty rect
        {{281, 45, 421, 73}, 281, 45, true},      {{5, 5, 5, 9}, 5, 6, false},       // zero width
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.r.Contains(c.x, c.y), c.inside)
            << c.r.L << "," << c.r.T << "," << c.r.R << "," << c.r.B << " @ " << c.x << "," << c.y;
    EXPECT_TRUE(IRECT().Empty());
    EXPECT_FALSE(IRECT(0, 0, 0, 1).Empty());
    EXPECT_EQ(IRECT(1, 2, 3, 4), IRECT(1, 2, 3, 4));
    EXPECT_NE(IRECT(1, 2, 3, 4), IRECT(1, 2, 3, 5));
}

TEST(IRECT, HelpersTheControlsUse) {
    const IRECT r(25, 122, 107, 304);
    struct Case {
        const char* name;
        IRECT got, want;
    };
    const Case cases[] = {
        {"grown", r.GetPadded(4), IRECT(21, 118, 111, 308)},
        {"shrunk left and right", r.GetHShrunk(2), IRECT(27, 122, 105, 304)},
        {"10% trimmed top and bottom", IRECT(0, 0, 10, 100).GetVTrimmedFrac(0.1f), IRECT(0, 10, 10, 90)},
        {"top strip", r.GetFromTop(22), IRECT(25, 122, 107, 144)},
        {"below the top strip", r.GetReducedFromTop(22), IRECT(25, 144, 107, 304)},
        {"bottom strip", r.GetFromBottom(20), IRECT(25, 284, 107, 304)},
        {"right strip", r.GetFromRight(30), IRECT(77, 122, 107, 304)},
        {"centred column", r.GetReducedFromTop(22).GetCentredColumn(16), IRECT(58, 144, 74, 304)},
        {"centred inside", IRECT(0, 0, 100, 20).GetCentredInside(220, 20), IRECT(-60, 0, 160, 20)},
        {"placed", IRECT(25, 44, 365, 74).GetPlaced(10, 20, 2), IRECT(60, 108, 740, 168)},
        {"right edge set", IRECT(25, 44, 365, 74).WithRight(273), IRECT(25, 44, 273, 74)},
        {"union", IRECT(0, 0, 10, 10).Union(IRECT(5, 5, 20, 8)), IRECT(0, 0, 20, 10)},
        {"union with empty", IRECT().Union(IRECT(5, 5, 20, 8)), IRECT(5, 5, 20, 8)},
        {"intersection", IRECT(0, 0, 10, 10).Intersect(IRECT(5, 5, 20, 8)), IRECT(5, 5, 10, 8)},
        {"no intersection", IRECT(0, 0, 10, 10).Intersect(IRECT(10, 0, 20, 8)), IRECT()},
        {"second of three", IRECT(0, 0, 90, 10).SubRectHorizontal(3, 1), IRECT(30, 0, 60, 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_FLOAT_EQ(r.W(), 82);
    EXPECT_FLOAT_EQ(r.H(), 182);
    EXPECT_FLOAT_EQ(r.MW(), 66);
    EXPECT_FLOAT_EQ(r.MH(), 213);
    IRECT cut(0, 0, 100, 50);
    EXPECT_EQ(cut.ReduceFromTop(10), IRECT(0, 0, 100, 10));
    EXPECT_EQ(cut, IRECT(0, 10, 100, 50));
}

TEST(IColor, ConstantsAndAlphaCopies) {
    EXPECT_EQ(COLOR_WHITE, IColor(255, 255, 255, 255));
    EXPECT_EQ(COLOR_BLACK, IColor(255, 0, 0, 0));
    EXPECT_EQ(COLOR_TRANSPARENT.A, 0);
    EXPECT_EQ(IColor(255, 1, 2, 3).WithAlpha(38), IColor(38, 1, 2, 3));
    EXPECT_EQ(IColor(10, 1, 2, 3).WithOpacity(1.f), IColor(255, 1, 2, 3));
    const IText t(14.f, COLOR_WHITE, "Roboto-Regular");
    EXPECT_EQ(t.WithFGColor(COLOR_BLACK).mFGColor, COLOR_BLACK);
    EXPECT_EQ(t.WithAlign(EAlign::Near).mAlign, EAlign::Near);
    EXPECT_EQ(t.mVAlign, EVAlign::Middle);
    EXPECT_TRUE(IMouseMod(true, false, false, true).IsRightClick());
    EXPECT_TRUE(IMouseMod(false, true).IsRightClick());
    EXPECT_FALSE(IMouseMod(true).IsRightClick());
    const IVStyle s = DEFAULT_STYLE.WithShowLabel(false).WithColor(kX1, COLOR_WHITE);
    EXPECT_FALSE(s.showLabel);
    EXPECT_EQ(s.GetColor(kX1), COLOR_WHITE);
    EXPECT_EQ(s.GetColor(kFG), DEFAULT_STYLE.GetColor(kFG));
}

} // namespace

// Each drawing operation lands on the pixels it should, at several scales.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

const IColor kInk(255, 200, 40, 30);

struct Probe {
    float x, y; // canvas units
    bool inked;
};

struct DrawCase {
    const char* name;
    std::function<void(IGraphics&)> draw;
    std::vector<Probe> probes;
};

bool IsInk(const IColor& c) {
    return c.A == 255 && std::abs(c.R - kInk.R) <= 2 && std::abs(c.G - kInk.G) <= 2 && std::abs(c.B - kInk.B) <= 2;
}
bool IsBlack(const IColor& c) { return c.A == 255 && c.R < 8 && c.G < 8 && c.B < 8; }

std::vector<DrawCase> Cases() {
    return {
        {"FillRect",
         [](IGraphics& g) { g.FillRect(kInk, IRECT(10, 10, 30, 20)); },
         {{10.2f, 10.2f, true}, {29.8f, 19.8f, true}, {30.2f, 15, false}, {20, 9.8f, false}}},
        {"DrawRect",
         [](IGraphics& g) { g.DrawRect(kInk, IRECT(10, 10, 30, 20), nullptr, 1.f); },
         {{10.5f, 15, true}, {29.5f, 15, true}, {20, 10.5f, true}, {20, 15, false}, {31, 15, false}}},
        {"FillRoundRect",
         [](IGraphics& g) { g.FillRoundRect(kInk, IRECT(10, 10, 40, 30), 8.f); },
         {{25, 20, true}, {10.5f, 20, true}, {10.6f, 10.6f, false}, {39.4f, 29.4f, false}}},
        {"DrawRoundRect",
         [](IGraphics& g) { g.DrawRoundRect(kInk, IRECT(10, 10, 40, 30), 6.f, nullptr, 2.f); },
         {{11, 20, true}, {25, 11, true}, {25, 20, false}, {10.4f, 10.4f, false}}},
        {"FillCircle",
         [](IGraphics& g) { g.FillCircle(kInk, 50, 40, 10); },
         {{50, 40, true}, {58, 40, true}, {61, 40, false}, {57.5f, 47.5f, false}}},
        {"DrawCircle",
         [](IGraphics& g) { g.DrawCircle(kInk, 50, 40, 10, nullptr, 3.f); },
         {{59.5f, 40, true}, {50, 30.5f, true}, {50, 40, false}, {55, 40, false}, {62, 40, false}}},
        {"FillEllipse",
         [](IGraphics& g) { g.FillEllipse(kInk, IRECT(20, 30, 60, 50)); },
         {{40, 40, true}, {21, 40, true}, {40, 31, true}, {21, 31, false}}},
        // 0 degrees is 12 o'clock, clockwise: 0..90 covers the upper right quarter.
        {"DrawArc",
         [](IGraphics& g) { g.DrawArc(kInk, 50, 40, 20, 0.f, 90.f, nullptr, 4.f); },
         {{50 + 14.14f, 40 - 14.14f, true},
          {50.5f, 20, true},
          {69.7f, 36.5f, true},
          {30, 40, false},
          {50, 60, false},
          {50, 40, false}}},
        {"DrawLine",
         [](IGraphics& g) { g.DrawLine(kInk, 10, 50, 80, 50, nullptr, 2.f); },
         {{40, 50, true}, {40, 49.5f, true}, {40, 52.5f, false}, {85, 50, false}}},
        {"FillTriangle",
         [](IGraphics& g) { g.FillTriangle(kInk, 10, 60, 50, 60, 10, 20); },
         {{15, 55, true}, {40, 58, true}, {12, 25, true}, {45, 50, false}, {30, 25, false}}},
        {"FillConvexPolygon",
         [](IGraphics& g) {
             const float x[4] = {60, 90, 90, 60}, y[4] = {10, 10, 30, 40};
             g.FillConvexPolygon(kInk, x, y, 4);
         },
         {{75, 20, true}, {61, 38, true}, {89, 38, false}, {95, 20, false}}},
    };
}

class DrawingAtScale : public ::testing::TestWithParam<float> {};

TEST_P(DrawingAtScale, OperationsCoverTheirPixels) {
    const float scale = GetParam();
    for (const DrawCase& c : Cases()) {
        FakeDelegate dlg;
        IGraphics g(dlg, 100, 80, 60, scale);
        g.AttachControl(
            new ProbeControl(g.GetBounds(), kNoParameter, [&](IGraphics& gr, ProbeControl&) { c.draw(gr); }));
        g.Draw(g.GetBounds());
        ASSERT_EQ(g.SurfaceWidth(), static_cast<int>(std::lround(100 * scale)));
        for (const Probe& p : c.probes) {
            const IColor px = g.GetPixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
            if (p.inked)
                EXPECT_TRUE(IsInk(px)) << c.name << " at " << p.x << "," << p.y << " scale " << scale << ": " << px.A
                                       << "," << px.R << "," << px.G << "," << px.B;
            else
                EXPECT_TRUE(IsBlack(px)) << c.name << " at " << p.x << "," << p.y << " scale " << scale << ": " << px.A
                                         << "," << px.R << "," << px.G << "," << px.B;
        }
    }
}

// Text is placed by its alignment and cut at the rectangle's sides.
TEST_P(DrawingAtScale, TextAlignsAndIsCutAtItsSides) {
    const float scale = GetParam();
    struct TextCase {
        EAlign align;
        float inkFrom, inkTo; // fractions: where the text's box lies in the rectangle
    };
    const IRECT box(10, 10, 90, 40);
    for (const TextCase& tc :
         {TextCase{EAlign::Near, 0, 0}, TextCase{EAlign::Far, 1, 1}, TextCase{EAlign::Center, 0.5f, 0.5f}}) {
        FakeDelegate dlg;
        IGraphics g(dlg, 100, 50, 60, scale);
        ASSERT_TRUE(g.LoadFont("Roboto-Regular", RobotoRegularPath()));
        const IText style(16.f, kInk, "Roboto-Regular", tc.align);
        g.AttachControl(new ProbeControl(g.GetBounds(), kNoParameter,
                                         [&](IGraphics& gr, ProbeControl&) { gr.DrawText(style, "HHH", box); }));
        g.Draw(g.GetBounds());
        const float w = g.MeasureText(style, "HHH");
        ASSERT_LT(w, box.W());
        const float from = box.L + tc.inkFrom * (box.W() - w), to = from + w;
        int inkCount = 0;
        for (int py = 0; py < g.SurfaceHeight(); ++py)
            for (int px = 0; px < g.SurfaceWidth(); ++px)
                if (!IsBlack(g.GetPixel(px, py))) {
                    ++inkCount;
                    const float x = px / scale;
                    EXPECT_GE(x, from - 1) << "align " << static_cast<int>(tc.align);
                    EXPECT_LE(x, to + 1) << "align " << static_cast<int>(tc.align);
                }
        EXPECT_GT(inkCount, 30);
    }
    // A text wider than its rectangle leaves no ink beyond the right edge.
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 50, 60, scale);
    g.LoadFont("Roboto-Regular", RobotoRegularPath());
    const IText style(20.f, kInk, "Roboto-Regular", EAlign::Near);
    g.AttachControl(new ProbeControl(g.GetBounds(), kNoParameter, [&](IGraphics& gr, ProbeControl&) {
        gr.DrawText(style, "HHHHHHHHHH", IRECT(10, 10, 50, 40));
    }));
    g.Draw(g.GetBounds());
    for (int py = 0; py < g.SurfaceHeight(); ++py)
        for (int px = static_cast<int>(std::ceil(50 * scale)); px < g.SurfaceWidth(); ++px)
            ASSERT_TRUE(IsBlack(g.GetPixel(px, py))) << px << "," << py;
    EXPECT_TRUE(IsInk(g.GetPixel(static_cast<int>(11.5f * scale), static_cast<int>(25 * scale))) ||
                !IsBlack(g.GetPixel(static_cast<int>(12 * scale), static_cast<int>(25 * scale))));
}

TEST_P(DrawingAtScale, SvgIsReadAndDrawnIntoItsRectangle) {
    const float scale = GetParam();
    // Its own folder per process: ctest runs the scales side by side.
    const auto dir = std::filesystem::temp_directory_path() / ("tamberly_igraphics_svg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "box.svg";
    std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="40" viewBox="0 0 200 40">)"
                        << R"(<rect x="0" y="0" width="100" height="40" fill="#c8281e"/></svg>)";
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 50, 60, scale);
    const ISVG svg = g.LoadSVG(file.c_str(), "px", 72.f);
    ASSERT_TRUE(svg.IsValid());
    EXPECT_FLOAT_EQ(svg.W(), 200.f);
    EXPECT_FLOAT_EQ(svg.H(), 40.f);
    g.AttachControl(new ISVGControl(IRECT(0, 10, 100, 30), svg));
    g.Draw(g.GetBounds());
    EXPECT_TRUE(IsInk(g.GetPixel(static_cast<int>(25 * scale), static_cast<int>(20 * scale))));
    EXPECT_TRUE(IsBlack(g.GetPixel(static_cast<int>(75 * scale), static_cast<int>(20 * scale))));
    EXPECT_TRUE(IsBlack(g.GetPixel(static_cast<int>(25 * scale), static_cast<int>(35 * scale))));

    std::ofstream(dir / "broken.svg") << "<svg this is not";
    EXPECT_FALSE(g.LoadSVG((dir / "broken.svg").c_str()).IsValid());
    EXPECT_FALSE(g.LoadSVG((dir / "missing.svg").c_str()).IsValid());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_P(DrawingAtScale, PanelBackgroundAndPanelsFillAndLaterControlsDrawOver) {
    const float scale = GetParam();
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 50, 60, scale);
    g.AttachPanelBackground(IPattern(IColor(255, 10, 10, 10)));
    g.AttachControl(new IPanelControl(IRECT(10, 10, 60, 40), kInk));
    g.AttachControl(new IPanelControl(IRECT(40, 10, 90, 40), IColor(255, 0, 0, 200)));
    g.Draw(g.GetBounds());
    auto at = [&](float x, float y) { return g.GetPixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    EXPECT_EQ(at(5, 5), IColor(255, 10, 10, 10));
    EXPECT_TRUE(IsInk(at(20, 20)));
    EXPECT_EQ(at(50, 20), IColor(255, 0, 0, 200));
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawingAtScale, ::testing::Values(1.f, 1.5f, 2.f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             std::string s = "scale_" + std::to_string(info.param);
                             s.erase(s.find_last_not_of('0') + 1);
                             for (char& ch : s)
                                 if (ch == '.')
                                     ch = '_';
                             return s.back() == '_' ? s.substr(0, s.size() - 1) : s;
                         });

} // namespace

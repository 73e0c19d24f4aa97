// Text measurement with the real Roboto metrics, and the fallback font.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

// Sum of the glyphs' unscaled advance widths, read with FreeType directly.
double AdvanceWidth(const char* path, const char* ascii, double size) {
    FT_Library lib;
    FT_Face face;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, path, 0, &face), 0);
    double units = 0;
    for (const char* p = ascii; *p; ++p) {
        FT_Load_Char(face, static_cast<FT_ULong>(*p), FT_LOAD_NO_SCALE);
        units += face->glyph->advance.x;
    }
    const double w = units * size / face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return w;
}

struct MeasureCase {
    const char* font;
    const char* path;
    const char* text;
    float size;
};

TEST(MeasureText, GivesRobotoAdvanceWidths) {
    const MeasureCase cases[] = {
        {"Roboto-Regular", RobotoRegularPath(), "Save as", 11.f},
        {"Roboto-Regular", RobotoRegularPath(), "1.2.0 AVAILABLE", 11.5f},
        {"Roboto-Regular", RobotoRegularPath(), "no preset", 11.f},
        {"RobotoCondensed-Bold", RobotoCondensedBoldPath(), "TAMBERLY", 23.f},
        {"RobotoCondensed-Bold", RobotoCondensedBoldPath(), "Wide WAVES", 15.f},
    };
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476, 60, 2.f);
    ASSERT_TRUE(g.LoadFont("Roboto-Regular", RobotoRegularPath()));
    ASSERT_TRUE(g.LoadFont("RobotoCondensed-Bold", RobotoCondensedBoldPath()));
    for (const MeasureCase& c : cases) {
        const IText style(c.size, COLOR_WHITE, c.font);
        IRECT box(100, 10, 300, 30);
        const float w = g.MeasureText(style, c.text, box);
        EXPECT_NEAR(w, AdvanceWidth(c.path, c.text, c.size), 0.01) << c.text;
        // The box is the centred text's own box.
        EXPECT_NEAR(box.W(), w, 1e-3);
        EXPECT_NEAR(box.MW(), 200.f, 1e-3);
    }
    // Multi-byte text measures by its glyphs: the ellipsis is one glyph.
    const IText style(11.f, COLOR_WHITE, "Roboto-Regular");
    EXPECT_GT(g.MeasureText(style, "Vox\xE2\x80\xA6"), g.MeasureText(style, "Vox"));
    EXPECT_LT(g.MeasureText(style, "Vox\xE2\x80\xA6"), g.MeasureText(style, "Vox..."));
    EXPECT_EQ(g.MeasureText(style, ""), 0.f);
}

TEST(MeasureText, MissingFontFallsBackWithoutFailing) {
    FakeDelegate dlg;
    IGraphics g(dlg, 200, 50, 60, 1.f);
    EXPECT_FALSE(g.LoadFont("Roboto-Regular", "/nonexistent/Roboto-Regular.ttf"));
    EXPECT_FALSE(g.LoadFont("Other", "NotInResources.ttf"));
    EXPECT_FALSE(g.HasFont("Roboto-Regular"));
    const IText style(14.f, COLOR_WHITE, "Roboto-Regular");
    EXPECT_GT(g.MeasureText(style, "TAMBERLY"), 20.f);
    g.AttachControl(new ITextControl(g.GetBounds(), "TAMBERLY", style));
    g.Draw(g.GetBounds());
    int lit = 0;
    for (int y = 0; y < g.SurfaceHeight(); ++y)
        for (int x = 0; x < g.SurfaceWidth(); ++x) lit += g.GetPixel(x, y).R > 100;
    EXPECT_GT(lit, 20);
}

TEST(MeasureText, BareFileNamesAreFoundInTheResourceFolder) {
    SetResourceDirectory("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
    FakeDelegate dlg;
    IGraphics g(dlg, 100, 50);
    EXPECT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    EXPECT_FALSE(g.LoadFont("Nope", "../RobotoCondensed-Bold.ttf.missing"));
    SetResourceDirectory("");
}

} // namespace

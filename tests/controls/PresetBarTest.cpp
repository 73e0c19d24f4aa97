// The preset bar wired to a real plug-in instance, as the editor wires it,
// on a private per-user folder: its regions, stepping, the list popup, Save
// as, the two-click Delete, the fitted name and what it draws.

#include <gtest/gtest.h>

#include <algorithm>

#include "ControlsTestSupport2.h"
#include "controls/PresetBarControl.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "presets/FactoryPresets.h"

using namespace tamberly::test::controls2;
using brackmoore::controls::PresetBarControl;
using brackmoore::controls::PresetHooks;
using Region = PresetBarControl::Region;

namespace {

const IColor kBackground(255, 0, 0, 0);
const IColor kBarFill(255, 17, 17, 17);
const IColor kFill(255, 20, 20, 20);
const IColor kHovered = over(IColor(18, 250, 250, 250), kFill);

// The editor's hooks: each calls the plug-in's preset methods.
PresetHooks hooksFor(BrackmooreDeFeedback& p) {
    PresetHooks h;
    h.names = [&p] { return p.presetNames(); };
    h.current = [&p] { return p.presetName; };
    h.load = [&p](const std::string& n) { p.loadPresetNamed(n); };
    h.saveAs = [&p](const std::string& n) { p.savePresetAs(n); };
    h.remove = [&p](const std::string& n) { p.deletePresetNamed(n); };
    h.modified = [&p] { return p.presetModified; };
    h.factoryNames = [] {
        std::vector<std::string> names;
        for (const auto& preset : brackmoore::offline::factoryPresets()) names.push_back(preset.name);
        return names;
    };
    h.loadFactory = [&p](const std::string& n) { p.loadFactoryPresetNamed(n); };
    h.currentIsFactory = [&p] { return p.presetIsFactory; };
    return h;
}

struct BarScene {
    explicit BarScene(float scale = 1.f, bool withMenu = true, bool wired = true) : g(dlg, 542, 476, 60, scale) {
        g.LoadFont("Roboto-Regular", robotoRegularPath());
        g.AttachPanelBackground(IPattern(kBackground));
        PresetBarControl::MenuHook onMenu;
        if (withMenu)
            onMenu = [this](const IRECT& r) { menuButtonClicks.push_back(r); };
        bar = static_cast<PresetBarControl*>(g.AttachControl(new PresetBarControl(
            IRECT(0, 0, 542, 32), PresetBarControl::Style{}, wired ? hooksFor(plug) : PresetHooks{}, onMenu)));
        g.EnableMouseOver(true);
        dlg.graphics = &g;
    }

    PresetBarControl::Layout lay() const { return bar->layout(); }
    void press(const IRECT& r) { click(g, r.MW(), r.MH()); }
    void current(const std::string& name, bool factory) {
        plug.presetName = name;
        plug.presetIsFactory = factory;
    }
    // The name typed into the open "Save as" entry, committed.
    void typeName(const char* text) {
        ASSERT_TRUE(g.IsTextEntryOpen());
        g.PasteText(text);
        g.CommitTextEntry();
    }

    PerUserFolder home; // first: the plug-in finds its folder when it is made
    BrackmooreDeFeedback plug{iplug::InstanceInfo{}};
    RecordingDelegate dlg;
    IGraphics g;
    PresetBarControl* bar = nullptr;
    std::vector<IRECT> menuButtonClicks;
};

// ---------------------------------------------------------------- regions

struct Edges {
    int region;
    float L, R;
};

void checkRegions(const PresetBarControl& bar, const std::vector<Edges>& table) {
    constexpr float top = 5.76f, bottom = 26.24f, e = 0.02f;
    const PresetBarControl::Layout lay = bar.layout();
    const IRECT rects[] = {lay.prev, lay.name, lay.next, lay.save, lay.saveAs, lay.remove, lay.menuButton};
    for (const Edges& row : table) {
        SCOPED_TRACE(row.region);
        const IRECT& r = rects[row.region - 1];
        EXPECT_NEAR(r.L, row.L, 1e-3);
        EXPECT_NEAR(r.R, row.R, 1e-3);
        EXPECT_NEAR(r.T, top, 1e-3);
        EXPECT_NEAR(r.B, bottom, 1e-3);
        const float my = 0.5f * (top + bottom);
        EXPECT_EQ(bar.regionAt(row.L + e, my), row.region);
        EXPECT_EQ(bar.regionAt(row.R - e, my), row.region);
        EXPECT_EQ(bar.regionAt(0.5f * (row.L + row.R), top + e), row.region);
        EXPECT_EQ(bar.regionAt(0.5f * (row.L + row.R), bottom - e), row.region);
        EXPECT_EQ(bar.regionAt(0.5f * (row.L + row.R), top - e), Region::kNone);
        EXPECT_EQ(bar.regionAt(0.5f * (row.L + row.R), bottom + e), Region::kNone);
        EXPECT_NE(bar.regionAt(row.L - e, my), row.region);
        EXPECT_NE(bar.regionAt(row.R + e, my), row.region);
    }
    // The gaps: left of the arrow, after the next arrow, between the buttons.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        const float gapL = table[i].R, gapR = table[i + 1].L;
        if (gapR - gapL > 2 * e) {
            EXPECT_EQ(bar.regionAt(0.5f * (gapL + gapR), 16), Region::kNone) << "gap after " << table[i].region;
        }
    }
    EXPECT_EQ(bar.regionAt(table.front().L - 1.f, 16), Region::kNone);
    EXPECT_EQ(bar.regionAt(table.back().R + 1.f, 16), Region::kNone);
}

TEST(PresetBar, RegionsAtScaleOne) {
    // h = 20.48 (pad 5.76); buttons 3.4·h wide with gaps of 0.16·h.
    {
        SCOPED_TRACE("with the menu button: the name box takes the room that is left");
        BarScene s(1.f, true, false);
        checkRegions(*s.bar, {{Region::kPrev, 19.2656f, 39.7456f},
                              {Region::kName, 39.7456f, 245.64f},
                              {Region::kNext, 245.64f, 266.12f},
                              {Region::kSave, 276.36f, 345.992f},
                              {Region::kSaveAs, 349.2688f, 418.9008f},
                              {Region::kDelete, 422.1776f, 491.8096f},
                              {Region::kMenu, 502.0496f, 522.5296f}});
    }
    {
        SCOPED_TRACE("without it: the name box stops at its cap of 210");
        BarScene s(1.f, false, false);
        checkRegions(*s.bar, {{Region::kPrev, 19.2656f, 39.7456f},
                              {Region::kName, 39.7456f, 249.7456f},
                              {Region::kNext, 249.7456f, 270.2256f},
                              {Region::kSave, 280.4656f, 350.0976f},
                              {Region::kSaveAs, 353.3744f, 423.0064f},
                              {Region::kDelete, 426.2832f, 495.9152f}});
        EXPECT_TRUE(s.lay().menuButton.Empty());
        EXPECT_EQ(s.bar->regionAt(512, 16), Region::kNone);
    }
}

TEST(PresetBar, TheMenuButtonReportsItsRectangle) {
    BarScene s;
    s.press(s.lay().menuButton);
    ASSERT_EQ(s.menuButtonClicks.size(), 1u);
    EXPECT_EQ(s.menuButtonClicks[0], s.lay().menuButton);
}

// ---------------------------------------------------------------- stepping

struct StepCase {
    const char* current;
    bool currentFactory;
    int direction;
    const char* expected;
    bool expectedFactory;
};

void runSteps(BarScene& s, const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        SCOPED_TRACE(std::string(c.current) + (c.currentFactory ? " (factory) " : " ") + std::to_string(c.direction));
        s.current(c.current, c.currentFactory);
        s.press(c.direction < 0 ? s.lay().prev : s.lay().next);
        EXPECT_EQ(s.plug.presetName, c.expected);
        EXPECT_EQ(s.plug.presetIsFactory, c.expectedFactory);
    }
}

TEST(PresetBar, StepsAcrossFactoryAndUserPresetsAndWraps) {
    BarScene s;
    s.plug.savePresetAs("A");
    s.plug.savePresetAs("B");
    runSteps(s, {
                    {"", false, +1, "Live vocals", true},
                    {"", false, -1, "B", false},
                    {"Live vocals", true, +1, "A", false},
                    {"A", false, +1, "B", false},
                    {"B", false, +1, "Live vocals", true},
                    {"Live vocals", true, -1, "B", false},
                    {"B", false, -1, "A", false},
                    {"A", false, -1, "Live vocals", true},
                });
}

TEST(PresetBar, AUserPresetNamedLikeAFactoryOneIsFoundByKindToo) {
    BarScene s;
    s.plug.savePresetAs("A");
    s.plug.savePresetAs("Live vocals");
    // Entries: Live vocals (factory), A, Live vocals.
    runSteps(s, {
                    {"Live vocals", false, +1, "Live vocals", true},
                    {"Live vocals", true, -1, "Live vocals", false},
                    {"Live vocals", true, +1, "A", false},
                });
}

TEST(PresetBar, EmptyHooksAreNeutral) {
    RecordingDelegate dlg;
    IGraphics g(dlg, 542, 476);
    g.LoadFont("Roboto-Regular", robotoRegularPath());
    for (bool withFactoryLoad : {false, true}) {
        SCOPED_TRACE(withFactoryLoad);
        PresetHooks h;
        h.factoryNames = [] { return std::vector<std::string>{"F"}; };
        h.names = [] { return std::vector<std::string>{"U"}; };
        std::vector<std::string> loaded;
        if (withFactoryLoad)
            h.loadFactory = [&loaded](const std::string& n) { loaded.push_back("factory " + n); };
        auto* bar = static_cast<PresetBarControl*>(g.AttachControl(
            new PresetBarControl(IRECT(0, 0, 542, 32), PresetBarControl::Style{}, std::move(h), nullptr)));
        // Factory names count only with their load hook; user names without one.
        const std::vector<PresetBarControl::Entry> entries = bar->refreshNames();
        ASSERT_EQ(entries.size(), withFactoryLoad ? 2u : 1u);
        EXPECT_EQ(entries.back().name, "U");
        EXPECT_FALSE(entries.back().factory);
        // No current preset: Next goes to the first entry, Previous to the last (which has no load hook).
        bar->step(+1);
        bar->step(-1);
        EXPECT_EQ(loaded, withFactoryLoad ? std::vector<std::string>{"factory F"} : std::vector<std::string>{});
        g.Draw(g.GetBounds());
        g.RemoveAllControls();
    }
}

// ---------------------------------------------------------------- list popup

TEST(PresetBar, TheListHasTheFactorySubmenuASeparatorAndTheCheckMark) {
    BarScene s;
    s.plug.savePresetAs("A");
    s.plug.savePresetAs("B");
    s.current("A", false);
    s.press(s.lay().name);
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    IPopupMenu* root = s.g.GetOpenPopupMenu();
    ASSERT_EQ(root->NItems(), 4);
    EXPECT_STREQ(root->GetItemText(0), "Factory presets");
    EXPECT_EQ(root->GetItem(0)->GetTag(), -1);
    IPopupMenu* factory = root->GetItem(0)->GetSubmenu();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->NItems(), 1);
    EXPECT_STREQ(factory->GetItemText(0), "Live vocals");
    EXPECT_FALSE(factory->GetItem(0)->GetChecked());
    EXPECT_TRUE(root->GetItem(1)->GetIsSeparator());
    EXPECT_EQ(root->GetItem(1)->GetTag(), -1);
    EXPECT_STREQ(root->GetItemText(2), "A");
    EXPECT_TRUE(root->GetItem(2)->GetChecked());
    EXPECT_STREQ(root->GetItemText(3), "B");
    EXPECT_FALSE(root->GetItem(3)->GetChecked());
    // The menu hangs from the name box.
    EXPECT_FLOAT_EQ(s.g.GetPopupMenuRect(0).T, s.lay().name.B);

    // A choice in the factory submenu loads that factory preset.
    ASSERT_TRUE(s.g.ChoosePopupMenuItem(0));
    ASSERT_TRUE(s.g.ChoosePopupMenuItem(0, 1));
    EXPECT_FALSE(s.g.IsPopupMenuOpen());
    EXPECT_EQ(s.plug.presetName, "Live vocals");
    EXPECT_TRUE(s.plug.presetIsFactory);

    // Now the factory item carries the check mark; dismissing changes nothing.
    s.press(s.lay().name);
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    EXPECT_TRUE(s.g.GetOpenPopupMenu()->GetItem(0)->GetSubmenu()->GetItem(0)->GetChecked());
    EXPECT_FALSE(s.g.GetOpenPopupMenu()->GetItem(2)->GetChecked());
    s.g.DismissPopupMenu();
    EXPECT_EQ(s.plug.presetName, "Live vocals");

    // A user item loads that user preset.
    s.press(s.lay().name);
    ASSERT_TRUE(s.g.ChoosePopupMenuItem(3));
    EXPECT_EQ(s.plug.presetName, "B");
    EXPECT_FALSE(s.plug.presetIsFactory);
}

TEST(PresetBar, WithoutUserPresetsTheListHasNoSeparator) {
    BarScene s;
    s.press(s.lay().name);
    ASSERT_TRUE(s.g.IsPopupMenuOpen());
    ASSERT_EQ(s.g.GetOpenPopupMenu()->NItems(), 1);
    EXPECT_NE(s.g.GetOpenPopupMenu()->GetItem(0)->GetSubmenu(), nullptr);
}

// ---------------------------------------------------------------- save as

struct SaveCase {
    const char* name;
    std::string typed;
    std::vector<std::string> namesAfter; // of the user presets
};

TEST(PresetBar, SaveAsTrimsSpacesAndTabsOnly) {
    const std::string longName(100, 'x');
    const std::vector<SaveCase> cases = {
        {"blanks around the name go", "  Vox\t", {"Vox"}},
        {"blanks only save nothing", " \t  \t", {}},
        {"the entry holds at most 80 characters", longName, {std::string(80, 'x')}},
        {"a line feed stays in the name and is stored as a space", "Line\nFeed", {"Line Feed"}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        BarScene s;
        s.press(s.lay().saveAs);
        s.typeName(c.typed.c_str());
        EXPECT_EQ(s.plug.presetNames(), c.namesAfter);
        EXPECT_EQ(s.plug.presetName, c.namesAfter.empty() ? "" : c.namesAfter[0]);
    }
}

TEST(PresetBar, TheSaveAsEntryStartsFromTheCurrentNameOverTheNameBox) {
    BarScene s;
    s.plug.savePresetAs("Lead");
    s.press(s.lay().saveAs);
    ASSERT_TRUE(s.g.IsTextEntryOpen());
    EXPECT_EQ(s.g.GetTextEntryString(), "Lead");
    const IRECT box = s.lay().name;
    const IRECT entry = s.g.GetTextEntryRect();
    EXPECT_FLOAT_EQ(entry.MW(), box.MW());
    EXPECT_FLOAT_EQ(entry.W(), std::max(220.f, box.W()));
    EXPECT_FLOAT_EQ(entry.T, box.T);
    EXPECT_FLOAT_EQ(entry.B, box.B);
    s.g.CancelTextEntry();
    EXPECT_EQ(s.plug.presetNames(), std::vector<std::string>{"Lead"});
}

// ---------------------------------------------------------------- save and delete

TEST(PresetBar, DeleteTakesTwoClicksAndMovingAwayDisarmsIt) {
    BarScene s;
    s.plug.savePresetAs("A");
    const PresetBarControl::Layout lay = s.lay();
    s.press(lay.remove);
    EXPECT_EQ(s.bar->armedName(), "A");
    hover(s.g, lay.saveAs.MW(), lay.saveAs.MH());
    EXPECT_EQ(s.bar->armedName(), "");
    s.press(lay.remove);
    EXPECT_EQ(s.bar->armedName(), "A");
    s.g.OnMouseOut(); // out of the editor
    EXPECT_EQ(s.bar->armedName(), "");
    s.press(lay.remove);
    s.g.OnMouseDown(lay.next.MW(), lay.next.MH(), kLeft); // a click elsewhere, before any hover
    EXPECT_EQ(s.bar->armedName(), "");
    s.g.OnMouseUp(lay.next.MW(), lay.next.MH(), kLeft);
    s.current("A", false);
    EXPECT_EQ(s.plug.presetNames(), std::vector<std::string>{"A"});

    s.press(lay.remove);
    s.press(lay.remove);
    EXPECT_TRUE(s.plug.presetNames().empty());
    EXPECT_EQ(s.plug.presetName, "");
    EXPECT_TRUE(s.home.presetFiles().empty());
}

TEST(PresetBar, SaveAndDeleteAreInertForAFactoryPresetOrNone) {
    for (bool factory : {true, false}) {
        SCOPED_TRACE(factory ? "factory preset" : "no preset");
        BarScene s;
        if (factory)
            s.press(s.lay().next); // loads "Live vocals"
        ASSERT_EQ(s.plug.presetIsFactory, factory);
        s.press(s.lay().remove);
        EXPECT_EQ(s.bar->armedName(), "");
        s.press(s.lay().remove);
        s.press(s.lay().save);
        EXPECT_TRUE(s.home.presetFiles().empty());
        EXPECT_EQ(s.plug.presetIsFactory, factory);
    }
}

TEST(PresetBar, SaveRewritesTheCurrentUserPreset) {
    BarScene s;
    s.plug.savePresetAs("A");
    s.plug.GetParam(kInput)->Set(6.0);
    s.plug.notePresetDrift();
    ASSERT_TRUE(s.plug.presetModified);
    s.press(s.lay().save);
    EXPECT_FALSE(s.plug.presetModified);
    EXPECT_EQ(s.home.presetFiles(), std::vector<std::string>{"A.tmbpreset"});
}

// ---------------------------------------------------------------- the fitted name

// Every width gives the longest prefix, cut at a character boundary, that
// fits with "…", or the whole name when it fits.
TEST(PresetBar, ALongNameIsCutAtACharacterBoundary) {
    BarScene s;
    const IText style = IText(11.f, IColor(255, 250, 250, 250), "Roboto-Regular");
    const std::string ellipsis = "\xE2\x80\xA6";
    for (const std::string& name : {std::string("Lead vocal for the long room"),
                                    std::string("\xC3\x84rger \xC3\xBC"
                                                "ber \xC3\x96l und S\xC3\xBC\xC3\x9F"
                                                "es"),
                                    std::string("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\xAD\x8C"),
                                    std::string("\xF0\x9F\x8E\xA4\xF0\x9F\x8E\xA4\xF0\x9F\x8E\xA4 mic")}) {
        const float full = s.g.MeasureText(style, name.c_str());
        for (float width = 1.f; width < full + 10.f; width += 1.5f) {
            SCOPED_TRACE(name + " at " + std::to_string(width));
            const std::string shown = s.bar->fitted(s.g, style, name, width);
            if (width >= full) {
                EXPECT_EQ(shown, name);
                continue;
            }
            ASSERT_GE(shown.size(), ellipsis.size());
            ASSERT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis);
            const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
            ASSERT_EQ(name.compare(0, kept.size(), kept), 0);
            ASSERT_LT(kept.size(), name.size());
            EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << "a partial character";
            if (!kept.empty()) {
                EXPECT_LE(s.g.MeasureText(style, shown.c_str()), width);
            }
            // One character more would not fit.
            size_t next = kept.size() + 1;
            while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
            if (next < name.size()) {
                EXPECT_GT(s.g.MeasureText(style, (name.substr(0, next) + ellipsis).c_str()), width);
            }
        }
    }
}

// ---------------------------------------------------------------- a rebuild

TEST(PresetBar, ARebuildDropsTheOpenListAndTheOpenEntry) {
    {
        BarScene s;
        s.plug.savePresetAs("A");
        s.current("", false);
        s.press(s.lay().name);
        ASSERT_TRUE(s.g.IsPopupMenuOpen());
        s.g.RemoveAllControls();
        EXPECT_FALSE(s.g.IsPopupMenuOpen());
        EXPECT_FALSE(s.g.ChoosePopupMenuItem(2));
        EXPECT_EQ(s.plug.presetName, "");
    }
    {
        BarScene s;
        s.press(s.lay().saveAs);
        ASSERT_TRUE(s.g.IsTextEntryOpen());
        s.g.PasteText("Vox");
        s.g.RemoveAllControls();
        EXPECT_FALSE(s.g.IsTextEntryOpen());
        s.g.CommitTextEntry();
        EXPECT_TRUE(s.plug.presetNames().empty());
        EXPECT_TRUE(s.home.presetFiles().empty());
    }
}

// ---------------------------------------------------------------- pixels

bool anyWarm(const IGraphics& g, const IRECT& r) {
    for (float y = r.T; y < r.B; y += 0.5f)
        for (float x = r.L; x < r.R; x += 0.5f) {
            const IColor c = pixelAt(g, x, y);
            if (c.R - c.B > 60)
                return true;
        }
    return false;
}

// The horizontal extent and the brightest red level of the text ink in r.
struct Ink {
    float left = 1e9f, right = -1e9f;
    int brightest = 0;
};
Ink inkIn(const IGraphics& g, const IRECT& r) {
    Ink ink;
    const float step = 0.5f / g.GetTotalScale();
    for (float y = r.MH() - 4.f; y < r.MH() + 4.f; y += step)
        for (float x = r.L + 1.f; x < r.R - 1.f; x += step) {
            const int red = pixelAt(g, x, y).R;
            ink.brightest = std::max(ink.brightest, red);
            if (red > 60) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    return ink;
}

class PresetBarPixels : public ::testing::TestWithParam<float> {};

TEST_P(PresetBarPixels, DimInertHoveredAndArmedStates) {
    const float scale = GetParam();
    {
        SCOPED_TRACE("no presets at all: dim, inert arrows");
        BarScene s(scale, true, false);
        const PresetBarControl::Layout lay = s.lay();
        hover(s.g, lay.next.MW(), lay.next.MH());
        s.g.Draw(s.g.GetBounds());
        EXPECT_TRUE(colourNear(pixelAt(s.g, 5, 16), kBarFill));
        EXPECT_TRUE(colourNear(pixelAt(s.g, 300, 31.5f), over(IColor(26, 250, 250, 250), kBarFill)));
        const IColor dim = over(IColor(107, 250, 250, 250), kBarFill);
        for (const IRECT& arrow : {lay.prev, lay.next}) {
            EXPECT_TRUE(colourNear(pixelAt(s.g, arrow.MW() + 0.5f, arrow.MH()), dim));
            EXPECT_TRUE(colourNear(pixelAt(s.g, arrow.L + 1.f, arrow.T + 1.f), kBarFill)); // no hover fill
        }
        s.press(lay.next);
        EXPECT_FALSE(s.g.IsPopupMenuOpen());
        s.press(lay.name);
        EXPECT_FALSE(s.g.IsPopupMenuOpen());
        // The menu glyph: dim, bright while hovered.
        s.g.Draw(s.g.GetBounds());
        EXPECT_LT(pixelAt(s.g, lay.menuButton.MW(), lay.menuButton.MH()).R, 140);
        hover(s.g, lay.menuButton.MW(), lay.menuButton.MH());
        s.g.Draw(s.g.GetBounds());
        EXPECT_GT(pixelAt(s.g, lay.menuButton.MW(), lay.menuButton.MH()).R, 180);
    }
    {
        SCOPED_TRACE("a user preset: bright arrows, hovered Save, armed Delete");
        BarScene s(scale);
        s.plug.savePresetAs("A");
        const PresetBarControl::Layout lay = s.lay();
        hover(s.g, lay.save.MW(), lay.save.MH());
        s.g.Draw(s.g.GetBounds());
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.prev.MW() + 0.5f, lay.prev.MH()), IColor(255, 250, 250, 250)));
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.save.L + 3.f, lay.save.MH()), kHovered));
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.name.L + 3.f, lay.name.MH()), kFill));
        EXPECT_FALSE(anyWarm(s.g, lay.remove));
        s.press(lay.remove);
        s.g.Draw(s.g.GetBounds());
        EXPECT_TRUE(anyWarm(s.g, lay.remove));
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.remove.L + 3.f, lay.remove.MH()), kHovered));
        hover(s.g, lay.name.MW(), lay.name.MH());
        s.g.Draw(s.g.GetBounds());
        EXPECT_FALSE(anyWarm(s.g, lay.remove));
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.name.L + 3.f, lay.name.MH()), kHovered));
    }
    {
        SCOPED_TRACE("a factory preset: Save and Delete take no hover, Save as does");
        BarScene s(scale);
        s.press(s.lay().next);
        const PresetBarControl::Layout lay = s.lay();
        for (const IRECT& r : {lay.save, lay.remove}) {
            hover(s.g, r.MW(), r.MH());
            s.g.Draw(s.g.GetBounds());
            EXPECT_TRUE(colourNear(pixelAt(s.g, r.L + 3.f, r.MH()), kFill));
        }
        hover(s.g, lay.saveAs.MW(), lay.saveAs.MH());
        s.g.Draw(s.g.GetBounds());
        EXPECT_TRUE(colourNear(pixelAt(s.g, lay.saveAs.L + 3.f, lay.saveAs.MH()), kHovered));
    }
}

TEST_P(PresetBarPixels, TheNameDimWithoutAPresetAndMarkedWhenModified) {
    BarScene s(GetParam());
    const IRECT box = s.lay().name;
    s.g.Draw(s.g.GetBounds());
    const Ink none = inkIn(s.g, box);
    EXPECT_GT(none.right, none.left); // "no preset"
    EXPECT_LT(none.brightest, 140);
    s.plug.savePresetAs("A");
    s.g.Draw(s.g.GetBounds());
    const Ink plain = inkIn(s.g, box);
    EXPECT_GT(plain.brightest, 200);
    s.plug.presetModified = true;
    s.g.Draw(s.g.GetBounds());
    const Ink marked = inkIn(s.g, box);
    EXPECT_GT(marked.right - marked.left, plain.right - plain.left + 2.f); // "A*"
}

INSTANTIATE_TEST_SUITE_P(Scales, PresetBarPixels, ::testing::Values(1.f, 2.f));

} // namespace

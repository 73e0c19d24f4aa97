// The settings menu on its own: the items it builds from its getters, and
// the one setter each choice reaches.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../igraphics/FakeDelegate.h"
#include "MenuDescription.h"
#include "editor/KebabMenuControl.h"
#include "editor/WindowSizePresets.h"

using iplug::igraphics::IPopupMenu;
using tamberly::test::describe;
using tamberly::test::FakeDelegate;
using tamberly::test::ticked;

namespace {

// What the menu's getters report; an empty optional leaves that getter unset.
struct MenuState {
    std::optional<int> input;
    std::optional<bool> log;
    std::optional<float> scale;
    std::optional<int> accent;
    std::optional<bool> updatesOn;
};

// A menu whose setters write into `log` of the fixture ("input 1", "scale 2", ...).
struct Menu {
    explicit Menu(const MenuState& s, const char* version = "0.13.0")
        : state(s), control(
                        s.log ? std::function<bool()>([this] { return *state.log; }) : nullptr,
                        [this](bool v) {
                            calls.push_back(std::string("log ") + (v ? "on" : "off"));
                            if (state.log)
                                state.log = v;
                        },
                        s.scale ? std::function<float()>([this] { return *state.scale; }) : nullptr,
                        [this](float v) { calls.push_back("scale " + std::to_string(v)); },
                        s.accent ? std::function<int()>([this] { return *state.accent; }) : nullptr,
                        [this](int v) { calls.push_back("accent " + std::to_string(v)); }, version) {
        if (s.input)
            control.setInput([this] { return *state.input; },
                             [this](int v) { calls.push_back("input " + std::to_string(v)); });
        if (s.updatesOn)
            control.setUpdates(
                [this](IPopupMenu& m) {
                    m.AddItem("Check for updates", -1, *state.updatesOn ? IPopupMenu::Item::kChecked : 0);
                    m.AddSeparator();
                },
                [this](int i) { calls.push_back("updates " + std::to_string(i)); });
        control.buildMenu();
    }
    // Chooses item i as the toolkit reports it, and returns the calls it made.
    std::vector<std::string> choose(int i) {
        calls.clear();
        control.menu.SetChosenItemIdx(i);
        control.OnPopupMenuSelection(&control.menu, 0);
        return calls;
    }
    MenuState state;
    std::vector<std::string> calls;
    KebabMenuControl control;
};

const MenuState kEverything{1, true, 1.2490775f, 5, true};

} // namespace

TEST(SettingsMenu, ListsEverySectionWithItsTicks) {
    Menu m(kEverything);
    EXPECT_EQ(describe(m.control.menu), (std::vector<std::string>{"Input: auto",
                                                                  "Input: left channel only [x]",
                                                                  "---",
                                                                  "Write diagnostic log [x]",
                                                                  "---",
                                                                  "Window 0.75x",
                                                                  "Window 1x",
                                                                  "Window 1.25x [x]",
                                                                  "Window 1.5x",
                                                                  "Window 2x",
                                                                  "---",
                                                                  "Green",
                                                                  "Red",
                                                                  "Orange",
                                                                  "Blue",
                                                                  "Purple",
                                                                  "DAW color [x]",
                                                                  "---",
                                                                  "Check for updates [x]",
                                                                  "---",
                                                                  "Tamberly 0.13.0 (off)"}));
    using A = KebabMenuControl::Action;
    const std::vector<A> expected = {{A::kInput, 0},
                                     {A::kInput, 1},
                                     {},
                                     {A::kLog, 0},
                                     {},
                                     {A::kWindowSize, 0},
                                     {A::kWindowSize, 1},
                                     {A::kWindowSize, 2},
                                     {A::kWindowSize, 3},
                                     {A::kWindowSize, 4},
                                     {},
                                     {A::kAccent, 0},
                                     {A::kAccent, 1},
                                     {A::kAccent, 2},
                                     {A::kAccent, 3},
                                     {A::kAccent, 4},
                                     {A::kAccent, 5},
                                     {},
                                     {A::kUpdates, 0},
                                     {A::kUpdates, 1},
                                     {}};
    EXPECT_EQ(m.control.actions, expected);
}

TEST(SettingsMenu, TicksFollowTheGettersOfTheMoment) {
    const struct {
        const char* what;
        MenuState state;
        std::vector<std::string> ticks;
        const char* first;
    } cases[] = {
        {"no getters at all", {}, {"Window 1x", "Green"}, "Write diagnostic log"},
        {"input auto, log off", {0, false, 1.f, 0, false}, {"Input: auto", "Window 1x", "Green"}, "Input: auto"},
        {"scale 1.01 is still 1x",
         {std::nullopt, false, 1.01f, 3, std::nullopt},
         {"Window 1x", "Blue"},
         "Write diagnostic log"},
        {"scale 1.03 ticks no window",
         {std::nullopt, true, 1.03f, 5, std::nullopt},
         {"Write diagnostic log", "DAW color"},
         "Write diagnostic log"},
        {"accent 7 ticks no accent",
         {std::nullopt, false, 0.75f, 7, std::nullopt},
         {"Window 0.75x"},
         "Write diagnostic log"},
        {"scale 2",
         {1, false, 2.f, 4, true},
         {"Input: left channel only", "Window 2x", "Purple", "Check for updates"},
         "Input: auto"},
    };
    for (const auto& c : cases) {
        Menu m(c.state);
        EXPECT_EQ(ticked(m.control.menu), c.ticks) << c.what;
        EXPECT_STREQ(m.control.menu.GetItemText(0), c.first) << c.what;
        EXPECT_EQ(m.control.menu.NItems(), static_cast<int>(m.control.actions.size())) << c.what;
        bool anyInput = false;
        for (const auto& a : m.control.actions) anyInput |= a.kind == KebabMenuControl::Action::kInput;
        EXPECT_EQ(anyInput, c.state.input.has_value()) << c.what;
    }
    Menu noVersion({}, nullptr);
    EXPECT_STREQ(noVersion.control.menu.GetItemText(noVersion.control.menu.NItems() - 1), "Tamberly ");
}

TEST(SettingsMenu, EachChoiceCallsExactlyOneSetter) {
    Menu m(kEverything);
    const std::vector<std::vector<std::string>> expected = {{"input 0"},
                                                            {"input 1"},
                                                            {},
                                                            {"log off"},
                                                            {},
                                                            {"scale 0.750000"},
                                                            {"scale 1.000000"},
                                                            {"scale 1.250000"},
                                                            {"scale 1.500000"},
                                                            {"scale 2.000000"},
                                                            {},
                                                            {"accent 0"},
                                                            {"accent 1"},
                                                            {"accent 2"},
                                                            {"accent 3"},
                                                            {"accent 4"},
                                                            {"accent 5"},
                                                            {},
                                                            {"updates 0"},
                                                            {"updates 1"},
                                                            {}};
    ASSERT_EQ(static_cast<int>(expected.size()), m.control.menu.NItems());
    for (int i = 0; i < m.control.menu.NItems(); ++i) {
        m.state.log = true;
        EXPECT_EQ(m.choose(i), expected[static_cast<size_t>(i)]) << m.control.menu.GetItemText(i);
    }
    EXPECT_EQ(m.choose(m.control.menu.NItems()), std::vector<std::string>{}) << "past the end";
    EXPECT_EQ(m.choose(-1), std::vector<std::string>{}) << "nothing chosen";
    m.calls.clear();
    m.control.OnPopupMenuSelection(nullptr, 0);
    EXPECT_TRUE(m.calls.empty()) << "dismissed";

    // "Window 2x" passes exactly 2, whatever the scale of the moment.
    float passed = 0;
    m.control.scaleSet = [&](float s) { passed = s; };
    m.choose(9);
    EXPECT_EQ(passed, 2.0f);
}

TEST(SettingsMenu, TheLogSwitchFlipsOncePerChoiceAndTheNextOpeningShowsIt) {
    Menu m({std::nullopt, false, 1.f, 0, std::nullopt});
    EXPECT_EQ(m.choose(0), std::vector<std::string>{"log on"});
    m.control.buildMenu();
    EXPECT_TRUE(m.control.menu.IsItemChecked(0));
    EXPECT_EQ(m.choose(0), std::vector<std::string>{"log off"});
    m.control.buildMenu();
    EXPECT_FALSE(m.control.menu.IsItemChecked(0));

    // Without a getter the choice cannot know the switch: nothing is set.
    Menu blind({});
    EXPECT_EQ(blind.choose(0), std::vector<std::string>{});
}

TEST(SettingsMenu, IsAnInvisibleControlThatTheToolkitReportsChoicesTo) {
    FakeDelegate dlg;
    iplug::igraphics::IGraphics g(dlg, 542, 476);
    std::vector<float> scales;
    auto* menu = new KebabMenuControl(
        nullptr, nullptr, nullptr, [&](float s) { scales.push_back(s); }, nullptr, nullptr, "0.13.0");
    g.AttachControl(menu);
    EXPECT_TRUE(menu->IsHidden());
    EXPECT_TRUE(menu->GetIgnoreMouse());
    EXPECT_TRUE(menu->GetRECT().Empty());
    EXPECT_EQ(menu->GetParamIdx(), iplug::igraphics::kNoParameter);
    EXPECT_EQ(g.GetMouseControl(0, 0), nullptr);

    menu->buildMenu();
    g.CreatePopupMenu(*menu, menu->menu, iplug::igraphics::IRECT(500, 0, 520, 20), 0);
    ASSERT_TRUE(g.IsPopupMenuOpen());
    EXPECT_FALSE(g.ChoosePopupMenuItem(menu->menu.NItems() - 1)) << "the version line cannot be chosen";
    EXPECT_TRUE(g.ChoosePopupMenuItem(5)); // "Window 1.5x": no input section
    EXPECT_EQ(scales, std::vector<float>{1.5f});
}

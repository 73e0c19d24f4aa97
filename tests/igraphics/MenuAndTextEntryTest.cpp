// Popup menus chosen or dismissed; the text entry committed, cancelled and
// limited; both drawn over the editor.

#include <gtest/gtest.h>

#include "FakeDelegate.h"

using namespace tamberly::test;

namespace {

const IMouseMod kLeft(true);

struct MenuScene {
    FakeDelegate dlg;
    IGraphics g{dlg, 542, 476};
    ProbeControl* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(100, 40, 200, 60))));
    IPopupMenu menu{"root"};
    IPopupMenu* sub = nullptr;

    MenuScene() {
        g.LoadFont("Roboto-Regular", RobotoRegularPath());
        sub = new IPopupMenu("sub");
        sub->AddItem(new IPopupMenu::Item("Factory A", IPopupMenu::Item::kNoFlags, 0));
        sub->AddItem(new IPopupMenu::Item("Factory B", IPopupMenu::Item::kChecked, 1));
        menu.AddItem("Factory presets", sub);
        menu.AddSeparator();
        menu.AddItem(new IPopupMenu::Item("User", IPopupMenu::Item::kNoFlags, 2));
        menu.AddItem(new IPopupMenu::Item("Version", IPopupMenu::Item::kDisabled));
        g.CreatePopupMenu(*c, menu, c->GetRECT(), 0);
    }
    IRECT ItemRect(int level, int idx) const {
        // Items stack from the menu's top: 3 units of padding, 20 per item, 7 per separator.
        const IRECT r = g.GetPopupMenuRect(level);
        IPopupMenu* m = level == 0 ? const_cast<IPopupMenu*>(&menu) : sub;
        float y = r.T + 3.f;
        for (int i = 0; i < idx; ++i) y += m->GetItem(i)->GetIsSeparator() ? 7.f : 20.f;
        return IRECT(r.L, y, r.R, y + (m->GetItem(idx)->GetIsSeparator() ? 7.f : 20.f));
    }
};

struct MenuCase {
    const char* name;
    std::function<void(MenuScene&)> act;
    std::string expected; // the control's last log entry ("" when none)
};

TEST(PopupMenu, ChoicesAndDismissals) {
    const std::vector<MenuCase> cases = {
        {"a root item chosen by the driver", [](MenuScene& s) { EXPECT_TRUE(s.g.ChoosePopupMenuItem(2)); },
         "menu:2:root"},
        {"a submenu item: the submenu is delivered",
         [](MenuScene& s) {
             EXPECT_TRUE(s.g.ChoosePopupMenuItem(0)); // opens the submenu
             EXPECT_TRUE(s.g.IsPopupMenuOpen());
             EXPECT_TRUE(s.g.ChoosePopupMenuItem(1, 1));
             EXPECT_EQ(s.c->lastMenu->GetChosenItem()->GetTag(), 1);
             EXPECT_EQ(s.menu.GetChosenItemIdx(), 0);
         },
         "menu:1:sub"},
        {"separators and disabled items cannot be chosen",
         [](MenuScene& s) {
             EXPECT_FALSE(s.g.ChoosePopupMenuItem(1));
             EXPECT_FALSE(s.g.ChoosePopupMenuItem(3));
             EXPECT_TRUE(s.g.IsPopupMenuOpen());
         },
         ""},
        {"dismissed by the driver", [](MenuScene& s) { s.g.DismissPopupMenu(); }, "menu:null"},
        {"a click outside dismisses",
         [](MenuScene& s) {
             s.g.OnMouseDown(500, 450, kLeft);
             s.g.OnMouseUp(500, 450, kLeft);
         },
         "menu:null"},
        {"Escape dismisses",
         [](MenuScene& s) {
             IKeyPress k;
             k.vk = kVK_ESCAPE;
             EXPECT_TRUE(s.g.OnKeyDown(k));
         },
         "menu:null"},
        {"a click on an item chooses it",
         [](MenuScene& s) {
             const IRECT r = s.ItemRect(0, 2);
             s.g.OnMouseDown(r.MW(), r.MH(), kLeft);
             s.g.OnMouseUp(r.MW(), r.MH(), kLeft);
         },
         "menu:2:root"},
        {"hovering opens the submenu, a click there chooses",
         [](MenuScene& s) {
             const IRECT r = s.ItemRect(0, 0);
             s.g.OnMouseMove(r.MW(), r.MH(), IMouseMod());
             ASSERT_FALSE(s.g.GetPopupMenuRect(1).Empty());
             const IRECT sr = s.ItemRect(1, 0);
             s.g.OnMouseMove(sr.MW(), sr.MH(), IMouseMod());
             s.g.OnMouseDown(sr.MW(), sr.MH(), kLeft);
         },
         "menu:0:sub"},
        {"keys move and choose",
         [](MenuScene& s) {
             IKeyPress down;
             down.vk = kVK_DOWN;
             IKeyPress ret;
             ret.vk = kVK_RETURN;
             s.g.OnKeyDown(down); // "Factory presets"
             s.g.OnKeyDown(down); // the separator is skipped: "User"
             s.g.OnKeyDown(ret);
         },
         "menu:2:root"},
        {"Up from no highlight wraps to the last choosable item",
         [](MenuScene& s) {
             IKeyPress up;
             up.vk = kVK_UP;
             IKeyPress ret;
             ret.vk = kVK_RETURN;
             s.g.OnKeyDown(up); // "Version" is disabled: "User"
             s.g.OnKeyDown(ret);
         },
         "menu:2:root"},
        {"the control removed while its menu is open hears nothing",
         [](MenuScene& s) {
             s.c->log.push_back("kept");
             s.g.RemoveAllControls();
             EXPECT_FALSE(s.g.IsPopupMenuOpen());
             s.c = nullptr;
         },
         ""},
    };
    for (const MenuCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        MenuScene s;
        ASSERT_TRUE(s.g.IsPopupMenuOpen());
        // The menu opens below its anchor, inside the canvas.
        EXPECT_FLOAT_EQ(s.g.GetPopupMenuRect(0).T, 60.f);
        EXPECT_FLOAT_EQ(s.g.GetPopupMenuRect(0).L, 100.f);
        mc.act(s);
        if (!s.c)
            continue;
        EXPECT_EQ(s.c->log.empty() ? std::string() : s.c->log.back(), mc.expected);
        if (!mc.expected.empty()) {
            EXPECT_FALSE(s.g.IsPopupMenuOpen());
        }
    }
}

TEST(PopupMenu, ItemsFlagsAndReset) {
    IPopupMenu m("", 0, false);
    m.AddItem(new IPopupMenu::Item("A", IPopupMenu::Item::kChecked, 5));
    m.AddSeparator();
    m.AddItem("B", -1, IPopupMenu::Item::kDisabled);
    EXPECT_EQ(m.NItems(), 3);
    EXPECT_TRUE(m.GetItem(0)->GetChecked());
    EXPECT_EQ(m.GetItem(0)->GetTag(), 5);
    EXPECT_EQ(m.GetItem(1)->GetFlags(), 8);
    EXPECT_EQ(m.GetItem(2)->GetFlags(), 1);
    EXPECT_EQ(m.GetItem(2)->GetTag(), -1);
    m.SetChosenItemIdx(0);
    m.SetPrefix(2);
    m.Clear();
    EXPECT_EQ(m.NItems(), 0);
    EXPECT_EQ(m.GetChosenItemIdx(), -1);
    EXPECT_EQ(m.GetPrefix(), 0);
    EXPECT_EQ(m.GetChosenItem(), nullptr);
}

TEST(PopupMenu, MenuNearTheBottomOpensAboveItsAnchor) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476);
    auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(400, 440, 500, 460))));
    IPopupMenu m;
    for (int i = 0; i < 6; ++i) m.AddItem("Item");
    g.CreatePopupMenu(*c, m, c->GetRECT());
    const IRECT r = g.GetPopupMenuRect();
    EXPECT_FLOAT_EQ(r.B, 440.f);
    EXPECT_LE(r.R, 542.f);
}

// ---------------------------------------------------------------- text entry

struct EntryScene {
    FakeDelegate dlg;
    IGraphics g{dlg, 542, 476};
    ProbeControl* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(10, 10, 110, 30))));
    EntryScene(int limit, const char* initial) {
        g.LoadFont("Roboto-Regular", RobotoRegularPath());
        c->SetTextEntryLength(limit);
        g.CreateTextEntry(*c, IText(14.f, COLOR_WHITE), IRECT(10, 10, 110, 30), initial, 0);
    }
    void Key(int vk) {
        IKeyPress k;
        k.vk = vk;
        g.OnKeyDown(k);
    }
    void Chars(const char* s) {
        IKeyPress k;
        k.utf8 = s;
        g.OnKeyDown(k);
    }
};

struct EntryCase {
    const char* name;
    int limit;
    const char* initial;
    std::function<void(EntryScene&)> act;
    std::string expected;
};

TEST(TextEntry, CommitCancelAndLimit) {
    const std::vector<EntryCase> cases = {
        {"Return commits the typed text (the initial text was selected)", 16, "-20.0",
         [](EntryScene& s) {
             s.Chars("-18 dB");
             s.Key(kVK_RETURN);
         },
         "text:-18 dB"},
        {"Escape cancels with no text", 16, "-20.0",
         [](EntryScene& s) {
             s.Chars("5");
             s.Key(kVK_ESCAPE);
         },
         "text:null"},
        {"the length limit stops typing", 4, "",
         [](EntryScene& s) {
             s.Chars("123456");
             s.Key(kVK_RETURN);
         },
         "text:1234"},
        {"the limit counts characters, not bytes", 3, "",
         [](EntryScene& s) {
             s.Chars("\xE2\x88\x92"
                     "30dB");
             s.Key(kVK_RETURN);
         },
         "text:\xE2\x88\x92"
         "30"},
        {"the initial text obeys the limit", 3, "abcdef", [](EntryScene& s) { s.Key(kVK_RETURN); }, "text:abc"},
        {"backspace and arrows edit at the caret", 16, "off",
         [](EntryScene& s) {
             s.Key(kVK_END);
             s.Key(kVK_BACK);
             s.Key(kVK_LEFT);
             s.Chars("X");
             s.Key(kVK_RETURN);
         },
         "text:oXf"},
        {"a click outside commits", 16, "Vocals",
         [](EntryScene& s) {
             s.g.OnMouseDown(300, 300, kLeft);
             s.g.OnMouseUp(300, 300, kLeft);
         },
         "text:Vocals"},
        {"control characters are not typed", 16, "",
         [](EntryScene& s) {
             s.Chars("a\tb\x7f"
                     "c");
             s.g.CommitTextEntry();
         },
         "text:abc"},
    };
    for (const EntryCase& ec : cases) {
        SCOPED_TRACE(ec.name);
        EntryScene s(ec.limit, ec.initial);
        ASSERT_TRUE(s.g.IsTextEntryOpen());
        ec.act(s);
        EXPECT_FALSE(s.g.IsTextEntryOpen());
        ASSERT_FALSE(s.c->log.empty());
        EXPECT_EQ(s.c->log.back(), ec.expected);
    }
}

TEST(TextEntry, OnlyOneAtATimeAndDrawnOverTheEditor) {
    EntryScene s(16, "first");
    auto* other = static_cast<ProbeControl*>(s.g.AttachControl(new ProbeControl(IRECT(200, 10, 300, 30))));
    s.g.CreateTextEntry(*other, IText(14.f), IRECT(200, 10, 300, 30), "second", 0);
    EXPECT_EQ(s.g.GetTextEntryControl(), s.c);
    EXPECT_EQ(s.g.GetTextEntryString(), "first");
    s.g.Draw(s.g.GetBounds());
    EXPECT_EQ(s.g.GetPixel(105, 20), IText().mTextEntryBGColor);
    s.g.CommitTextEntry();
    EXPECT_TRUE(other->log.empty());
    s.g.Draw(s.g.GetBounds());
    EXPECT_EQ(s.g.GetPixel(105, 20), COLOR_BLACK);
}

// A double click on a control whose first press opened an entry over it is
// the control's double click; the entry closes without text.
TEST(TextEntry, DoubleClickOnTheOpeningControlCancelsTheEntry) {
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476);
    auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(10, 10, 110, 30))));
    c->onDown = [&](float, float, const IMouseMod&) { g.CreateTextEntry(*c, IText(14.f), c->GetRECT(), "1000 Hz"); };
    g.OnMouseDown(50, 20, kLeft);
    g.OnMouseUp(50, 20, kLeft);
    ASSERT_TRUE(g.IsTextEntryOpen());
    g.OnMouseDblClick(50, 20, kLeft);
    g.OnMouseUp(50, 20, kLeft);
    EXPECT_EQ(c->log, (std::vector<std::string>{"down", "up", "text:null", "dbl", "up"}));
}

} // namespace

namespace {

TEST(TextEntry, RemovingItsControlDropsTheCompletion) {
    static int completions = 0;
    struct Counting : ProbeControl {
        using ProbeControl::ProbeControl;
        void OnTextEntryCompletion(const char*, int) override { ++completions; }
    };
    FakeDelegate dlg;
    IGraphics g(dlg, 542, 476);
    auto* c = g.AttachControl(new Counting(IRECT(10, 10, 110, 30)));
    g.CreateTextEntry(*c, IText(14.f), c->GetRECT(), "typed");
    g.RemoveAllControls();
    EXPECT_FALSE(g.IsTextEntryOpen());
    g.CommitTextEntry();
    IKeyPress ret;
    ret.vk = kVK_RETURN;
    EXPECT_FALSE(g.OnKeyDown(ret));
    EXPECT_EQ(completions, 0);
}

} // namespace

namespace {

// A list longer than the canvas scrolls, by the wheel or by the keys.
TEST(PopupMenu, ALongMenuScrollsToItsLastItem) {
    for (bool byKeys : {false, true}) {
        FakeDelegate dlg;
        IGraphics g(dlg, 542, 476);
        auto* c = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(100, 0, 300, 20))));
        IPopupMenu m;
        for (int i = 0; i < 40; ++i) m.AddItem(new IPopupMenu::Item(("Preset " + std::to_string(i)).c_str(), 0, i));
        g.CreatePopupMenu(*c, m, c->GetRECT());
        const IRECT r = g.GetPopupMenuRect();
        EXPECT_LE(r.B, 476.f);
        EXPECT_FLOAT_EQ(r.H(), 476.f);
        if (byKeys) {
            IKeyPress up;
            up.vk = kVK_UP;
            IKeyPress ret;
            ret.vk = kVK_RETURN;
            g.OnKeyDown(up);
            g.Draw(g.GetBounds());
            g.OnKeyDown(ret);
        } else {
            for (int i = 0; i < 60; ++i) g.OnMouseWheel(r.MW(), r.MH(), IMouseMod(), -1.f);
            g.OnMouseDown(r.MW(), r.B - 12.f, kLeft); // the bottom item, now in view
        }
        ASSERT_NE(c->lastMenu, nullptr) << byKeys;
        EXPECT_EQ(c->lastMenu->GetChosenItem()->GetTag(), 39) << byKeys;
    }
}

} // namespace

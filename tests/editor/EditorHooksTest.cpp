// The settings menu and the preset bar wired to the real plug-in: what the
// menu shows for the plug-in's state, and what each choice does to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "MenuDescription.h"
#include "controls/LevelMeterControl.h"
#include "controls/PresetBarControl.h"
#include "editor/KebabMenuControl.h"
#include "presets/SupportFolder.h"
#include "updates/UpdateCheck.h"

using namespace tamberly::test;
using brackmoore::controls::PresetBarControl;
using iplug::igraphics::IPopupMenu;

namespace {

template <class C>
C* findControl(IGraphics& ui) {
    for (int i = 0; i < ui.NControls(); ++i)
        if (auto* c = dynamic_cast<C*>(ui.GetControl(i)))
            return c;
    return nullptr;
}

// The editor with its settings menu opened the way the user opens it: a
// click on the preset bar's menu button.
struct SettingsMenu : EditorFixture {
    IPopupMenu& openMenu() {
        auto* bar = findControl<PresetBarControl>(*ui);
        const IRECT button = bar->layout().menuButton;
        ui->OnMouseDown(button.MW(), button.MH(), iplug::igraphics::IMouseMod(true));
        ui->OnMouseUp(button.MW(), button.MH(), iplug::igraphics::IMouseMod(true));
        EXPECT_TRUE(ui->IsPopupMenuOpen());
        EXPECT_EQ(ui->GetOpenPopupMenu(), &findControl<KebabMenuControl>(*ui)->menu);
        return *ui->GetOpenPopupMenu();
    }
    int indexOf(const std::string& text) {
        const IPopupMenu& menu = findControl<KebabMenuControl>(*ui)->menu;
        for (int i = 0; i < menu.NItems(); ++i)
            if (text == menu.GetItemText(i))
                return i;
        ADD_FAILURE() << "no item " << text;
        return -1;
    }
    // Opens the menu and chooses the item with that text.
    void choose(const std::string& text) {
        openMenu();
        EXPECT_TRUE(ui->ChoosePopupMenuItem(indexOf(text))) << text;
    }
    int dirtyMarks() const {
        return static_cast<int>(std::count(handler.events.begin(), handler.events.end(), "dirty 1"));
    }
};

std::string preferencesText() { return readAll(brackmoore::files::preferencesFile()); }

} // namespace

TEST(SettingsMenuHooks, TheItemsShowThePluginsStateOfTheMoment) {
    SettingsMenu m;
    EXPECT_EQ(describe(m.openMenu()), (std::vector<std::string>{"Input: auto [x]",
                                                                "Input: left channel only",
                                                                "---",
                                                                "Write diagnostic log",
                                                                "---",
                                                                "Window 0.75x",
                                                                "Window 1x [x]",
                                                                "Window 1.25x",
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
    m.ui->DismissPopupMenu();

    const struct {
        const char* what;
        int input;
        bool log;
        int width, height; // the pending window size the editor reopens at
        int accent;
        bool updates;
        std::vector<std::string> ticked;
    } cases[] = {
        {"left channel, logging, 1.25x, blue, no update check",
         1,
         true,
         678,
         595,
         3,
         false,
         {"Input: left channel only", "Write diagnostic log", "Window 1.25x", "Blue"}},
        {"0.75x, purple", 0, false, 407, 357, 4, true, {"Input: auto", "Window 0.75x", "Purple", "Check for updates"}},
        {"2x, green", 0, false, 1084, 952, 0, true, {"Input: auto", "Window 2x", "Green", "Check for updates"}},
    };
    for (const auto& c : cases) {
        BrackmooreDeFeedback& plug = *m.d.plug;
        m.close();
        plug.setInputMode(c.input);
        plug.diagnosticLogEnabled = c.log;
        plug.setAccentIndex(c.accent);
        plug.updateCheck->setEnabled(c.updates);
        plug.SetEditorSize(c.width, c.height);
        m.open();
        if (c.width == 678) {
            EXPECT_FLOAT_EQ(plug.editorScale(), 677.f / 542.f) << "1.2490775: whole canvas points of scale 1.25";
        }
        const IPopupMenu& menu = m.openMenu();
        EXPECT_EQ(ticked(menu), c.ticked) << c.what << " at scale " << plug.editorScale();
        m.ui->DismissPopupMenu();
    }
    EXPECT_FLOAT_EQ(m.d.plug->editorScale(), 2.f);
}

TEST(SettingsMenuHooks, TheInputModeMarksTheProjectOnlyWhenItChanges) {
    SettingsMenu m;
    m.choose("Input: left channel only");
    EXPECT_EQ(m.d.plug->inputMode.load(), 1);
    EXPECT_EQ(m.dirtyMarks(), 1);
    m.choose("Input: left channel only");
    EXPECT_EQ(m.dirtyMarks(), 1) << "the same mode again";
    m.choose("Input: auto");
    EXPECT_EQ(m.d.plug->inputMode.load(), 0);
    EXPECT_EQ(m.dirtyMarks(), 2);
}

TEST(SettingsMenuHooks, TheAccentIsRebuiltOnTheNextIdleTickAndMarksTheProjectOnlyWhenItChanges) {
    SettingsMenu m;
    BrackmooreDeFeedback& plug = *m.d.plug;
    plug.OnIdle();
    const IControl* titleBefore = m.ui->GetControlWithTag(kCtrlTagTitle);

    m.choose("DAW color");
    EXPECT_EQ(m.dirtyMarks(), 0) << "the accent already in use";
    EXPECT_FALSE(plug.accentChanged.load());

    m.choose("Orange");
    EXPECT_EQ(plug.accentIndex(), 2);
    EXPECT_EQ(m.dirtyMarks(), 1);
    EXPECT_TRUE(plug.accentChanged.load());
    EXPECT_EQ(m.ui->GetControlWithTag(kCtrlTagTitle), titleBefore) << "not rebuilt inside the menu's callback";

    m.ui->GetControlWithTag(kCtrlTagTitle)->SetValue(0.25); // a mark only the old controls carry
    plug.OnIdle();
    EXPECT_FALSE(plug.accentChanged.load());
    EXPECT_EQ(m.ui->GetControlWithTag(kCtrlTagTitle)->GetValue(), 0.0) << "rebuilt on the next tick";
    EXPECT_EQ(m.control<brackmoore::controls::LevelMeterControl>(kCtrlTagInputMeter)->GetColor(iplug::igraphics::kFG),
              IColor(255, 255, 122, 0));

    m.choose("Orange");
    EXPECT_EQ(m.dirtyMarks(), 1) << "choosing it again changes nothing";
    EXPECT_FALSE(plug.accentChanged.load());
}

TEST(SettingsMenuHooks, TheLogSwitchRewritesThePreferencesEvenWhenTheyCannotBeWritten) {
    SettingsMenu m;
    BrackmooreDeFeedback& plug = *m.d.plug;
    m.choose("Write diagnostic log");
    EXPECT_TRUE(plug.diagnosticLogEnabled.load());
    EXPECT_NE(preferencesText().find("logging=1"), std::string::npos) << preferencesText();
    EXPECT_EQ(m.dirtyMarks(), 0) << "a machine setting, not the project's";
    m.openMenu();
    EXPECT_TRUE(m.ui->GetOpenPopupMenu()->IsItemChecked(m.indexOf("Write diagnostic log")));
    m.ui->DismissPopupMenu();

    // A folder where the file should be: the write fails, the switch still changes.
    const std::filesystem::path file = brackmoore::files::preferencesFile();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    m.choose("Write diagnostic log");
    EXPECT_FALSE(plug.diagnosticLogEnabled.load());
    EXPECT_FALSE(plug.preferences.logging);
    EXPECT_TRUE(std::filesystem::is_directory(file));

    std::filesystem::remove(file);
    m.choose("Write diagnostic log");
    EXPECT_TRUE(plug.diagnosticLogEnabled.load());
    EXPECT_NE(preferencesText().find("logging=1"), std::string::npos) << "written on the next switch";

    // A new instance starts with the switch as written.
    PluginDriver next;
    EXPECT_TRUE(next.plug->diagnosticLogEnabled.load());
}

TEST(SettingsMenuHooks, AWindowSizeResizesTheOpenEditor) {
    SettingsMenu m;
    const struct {
        const char* item;
        float drawScale;
        int width, height;
    } cases[] = {{"Window 1.5x", 1.5f, 813, 714},
                 {"Window 0.75x", 0.75f, 407, 357},
                 {"Window 2x", 2.f, 1084, 952},
                 {"Window 1x", 1.f, 542, 476}};
    for (const auto& c : cases) {
        m.choose(c.item);
        EXPECT_FLOAT_EQ(m.ui->GetDrawScale(), c.drawScale) << c.item;
        EXPECT_EQ(m.d.plug->GetEditorWidth(), c.width) << c.item;
        EXPECT_EQ(m.d.plug->GetEditorHeight(), c.height) << c.item;
    }
    EXPECT_EQ(m.dirtyMarks(), 0);
}

TEST(SettingsMenuHooks, CheckForUpdatesSwitchesTheUpdateCheck) {
    SettingsMenu m;
    brackmoore::updates::UpdateCheck& check = *m.d.plug->updateCheck;
    ASSERT_TRUE(check.enabled);
    m.choose("Check for updates");
    EXPECT_FALSE(check.enabled);
    EXPECT_TRUE(std::filesystem::exists(check.offFile()));
    m.openMenu();
    EXPECT_FALSE(m.ui->GetOpenPopupMenu()->IsItemChecked(m.indexOf("Check for updates")));
    m.ui->DismissPopupMenu();
    m.choose("Check for updates");
    EXPECT_TRUE(check.enabled);
    EXPECT_FALSE(std::filesystem::exists(check.offFile()));
}

TEST(PresetBarHooks, ThePresetBarReachesThePluginsPresets) {
    EditorFixture f;
    BrackmooreDeFeedback& plug = *f.d.plug;
    auto* bar = findControl<PresetBarControl>(*f.ui);
    ASSERT_NE(bar, nullptr);
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : bar->refreshNames()) out.push_back((e.factory ? "factory " : "user ") + e.name);
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"factory Live vocals"});

    // Save as: the prompt's text becomes a user preset and the current one.
    f.setParameter(::kInput, 0.75);
    bar->promptForName();
    ASSERT_TRUE(f.ui->IsTextEntryOpen());
    f.ui->TypeText("Lead vox");
    f.ui->CommitTextEntry();
    EXPECT_EQ(plug.presetName, "Lead vox");
    EXPECT_FALSE(plug.presetIsFactory);
    EXPECT_EQ(names(), (std::vector<std::string>{"factory Live vocals", "user Lead vox"}));

    bar->step(-1); // back to the factory preset
    EXPECT_EQ(plug.presetName, "Live vocals");
    EXPECT_TRUE(plug.presetIsFactory);
    bar->step(+1);
    EXPECT_EQ(plug.presetName, "Lead vox");
    EXPECT_DOUBLE_EQ(plug.GetParam(::kInput)->GetNormalized(), 0.75);
    f.setParameter(::kInput, 0.5);
    plug.notePresetDrift();
    EXPECT_TRUE(plug.presetModified);
}

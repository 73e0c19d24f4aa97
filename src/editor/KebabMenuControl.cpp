#include "editor/KebabMenuControl.h"

#include <cmath>
#include <string>

#include "editor/WindowSizePresets.h"
#include "editor/Accents.h"

using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using Item = IPopupMenu::Item;

KebabMenuControl::KebabMenuControl(std::function<bool()> logGet_, std::function<void(bool)> logSet_,
                                   std::function<float()> scaleGet_, std::function<void(float)> scaleSet_,
                                   std::function<int()> accentGet_, std::function<void(int)> accentSet_,
                                   const char* version_)
    : IControl(IRECT(), iplug::igraphics::kNoParameter, nullptr), logGet(std::move(logGet_)),
      logSet(std::move(logSet_)), scaleGet(std::move(scaleGet_)), scaleSet(std::move(scaleSet_)),
      accentGet(std::move(accentGet_)), accentSet(std::move(accentSet_)), version(version_ ? version_ : "") {
    SetIgnoreMouse(true);
    Hide(true);
}

void KebabMenuControl::setInput(std::function<int()> get, std::function<void(int)> set) {
    inputGet = std::move(get);
    inputSet = std::move(set);
}

void KebabMenuControl::setUpdates(std::function<void(IPopupMenu&)> items, std::function<void(int)> chosen) {
    updateItems = std::move(items);
    updateChosen = std::move(chosen);
}

void KebabMenuControl::add(const char* text, int flags, Action action) {
    menu.AddItem(text, -1, flags);
    actions.push_back(action);
}

void KebabMenuControl::addSeparator() {
    menu.AddSeparator();
    actions.push_back({});
}

void KebabMenuControl::buildMenu() {
    menu.Clear(true);
    actions.clear();
    auto tick = [](bool on) { return on ? Item::kChecked : Item::kNoFlags; };

    if (inputGet && inputSet) {
        const int mode = inputGet();
        add("Input: auto", tick(mode == 0), {Action::kInput, 0});
        add("Input: left channel only", tick(mode == 1), {Action::kInput, 1});
        addSeparator();
    }

    add("Write diagnostic log", tick(logGet && logGet()), {Action::kLog, 0});
    addSeparator();

    const float scale = scaleGet ? scaleGet() : 1.0f;
    namespace ws = brackmoore::controls::windowsize;
    for (int i = 0; i < static_cast<int>(ws::presets.size()); ++i) {
        const ws::Preset& p = ws::presets[static_cast<size_t>(i)];
        add(p.label, tick(std::fabs(scale - p.scale) < ws::kTickTolerance), {Action::kWindowSize, i});
    }
    addSeparator();

    const int accent = accentGet ? accentGet() : 0;
    const auto& accents = brackmoore::plugin::kAccents;
    for (int i = 0; i < static_cast<int>(accents.size()); ++i)
        add(accents[static_cast<size_t>(i)].name, tick(i == accent), {Action::kAccent, i});
    addSeparator();

    if (updateItems) {
        const int before = menu.NItems();
        updateItems(menu);
        for (int j = 0; j < menu.NItems() - before; ++j) actions.push_back({Action::kUpdates, j});
    }

    const std::string versionLine = std::string("Tamberly ") + version;
    add(versionLine.c_str(), Item::kDisabled, {});
}

void KebabMenuControl::OnPopupMenuSelection(IPopupMenu* chosenMenu, int) {
    if (!chosenMenu)
        return;
    const int c = chosenMenu->GetChosenItemIdx();
    if (c < 0 || c >= static_cast<int>(actions.size()))
        return;
    const Action a = actions[static_cast<size_t>(c)];
    switch (a.kind) {
    case Action::kInput:
        if (inputSet)
            inputSet(a.index);
        break;
    case Action::kLog:
        if (logGet && logSet)
            logSet(!logGet());
        SetDirty(false);
        break;
    case Action::kWindowSize:
        if (scaleSet)
            scaleSet(brackmoore::controls::windowsize::presets[static_cast<size_t>(a.index)].scale);
        break;
    case Action::kAccent:
        if (accentSet)
            accentSet(a.index);
        break;
    case Action::kUpdates:
        if (updateChosen)
            updateChosen(a.index);
        break;
    default: break;
    }
}

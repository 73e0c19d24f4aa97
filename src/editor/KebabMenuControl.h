#pragma once
// The settings menu behind the preset bar's menu button: an invisible
// control that builds the popup from its getters just before it opens,
// remembers what each item means, and turns a choice into one setter call.
// It knows nothing of the plug-in; every callback may be empty. Main thread
// only.

#include <cstdint>
#include <functional>
#include <vector>

#include "igraphics/IControl.h"
#include "igraphics/IPopupMenu.h"

class KebabMenuControl : public iplug::igraphics::IControl {
public:
    using IPopupMenu = iplug::igraphics::IPopupMenu;

    // What one menu item stands for; index is the item's position in its
    // section, which is also what the section's setter receives.
    struct Action {
        enum Kind : std::int32_t { kNone = 0, kInput = 1, kLog = 2, kWindowSize = 3, kAccent = 4, kUpdates = 6 };
        std::int32_t kind = kNone;
        std::int32_t index = 0;
        bool operator==(const Action&) const = default;
    };

    KebabMenuControl(std::function<bool()> logGet, std::function<void(bool)> logSet, std::function<float()> scaleGet,
                     std::function<void(float)> scaleSet, std::function<int()> accentGet,
                     std::function<void(int)> accentSet, const char* version = nullptr);
    ~KebabMenuControl() override = default;

    // The input-mode section appears only while both are set.
    void setInput(std::function<int()> get, std::function<void(int)> set);
    // items appends the update-check items; chosen gets the position of a
    // chosen one among them.
    void setUpdates(std::function<void(IPopupMenu&)> items, std::function<void(int)> chosen);

    // Rebuilds menu and actions from the callbacks' current values.
    void buildMenu();
    // The toolkit's report of a choice (a null menu: dismissed).
    void OnPopupMenuSelection(IPopupMenu* chosenMenu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics&) override {}

    std::function<bool()> logGet;
    std::function<void(bool)> logSet;
    std::function<float()> scaleGet;
    std::function<void(float)> scaleSet;
    std::function<int()> accentGet;
    std::function<void(int)> accentSet;
    std::function<int()> inputGet;
    std::function<void(int)> inputSet;
    std::function<void(IPopupMenu&)> updateItems;
    std::function<void(int)> updateChosen;
    const char* version;
    IPopupMenu menu{"", 0, false};
    // One entry per menu item, in menu order, separators included.
    std::vector<Action> actions;

private:
    void add(const char* text, int flags, Action action);
    void addSeparator();
};

#pragma once
// A popup menu as lines of text, for comparing what a menu shows.

#include <string>
#include <vector>

#include "igraphics/IPopupMenu.h"

namespace tamberly::test {

// Each item as text with markers: "[x]" ticked, "(off)" disabled, "---" a separator.
inline std::vector<std::string> describe(const iplug::igraphics::IPopupMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.NItems(); ++i) {
        const iplug::igraphics::IPopupMenu::Item& item = *menu.GetItem(i);
        if (item.GetIsSeparator()) {
            out.push_back("---");
            continue;
        }
        std::string s = item.GetText();
        if (item.GetChecked())
            s += " [x]";
        if (!item.GetEnabled())
            s += " (off)";
        out.push_back(s);
    }
    return out;
}

// The texts of the ticked items, in menu order.
inline std::vector<std::string> ticked(const iplug::igraphics::IPopupMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.NItems(); ++i)
        if (menu.IsItemChecked(i))
            out.push_back(menu.GetItemText(i));
    return out;
}

} // namespace tamberly::test

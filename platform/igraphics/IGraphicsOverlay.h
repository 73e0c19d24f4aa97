#pragma once
// Internal: the state of the popup menus and the text entry that the
// toolkit draws over the editor.

#include <string>

#include "igraphics/IGraphics.h"

namespace iplug::igraphics {

struct IGraphics::MenuLevel {
    IPopupMenu* menu = nullptr;
    IRECT rect;           // canvas units
    int highlighted = -1; // item under the pointer or chosen by keys
    int openSubmenu = -1; // item whose submenu is the next level
    float contentH = 0.f; // all items; more than the rect when the menu scrolls
    float scroll = 0.f;   // canvas units scrolled down
};

struct IGraphics::PopupState {
    IControl* control = nullptr;
    IPopupMenu* root = nullptr;
    int valIdx = 0;
};

struct IGraphics::TextEntry {
    IControl* control = nullptr;
    IText style;
    IRECT rect;
    std::string text;
    size_t caret = 0;  // byte offset
    size_t anchor = 0; // selection is [min(anchor, caret), max(anchor, caret))
    int valIdx = 0;
    int maxChars = 0;
    bool openedByClick = false; // opened while its control handled a press
};

} // namespace iplug::igraphics

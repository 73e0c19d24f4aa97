#pragma once
// The strip across the top of the editor: previous arrow, the current
// preset's name (a click lists every preset), next arrow, "Save", "Save as",
// "Delete" and the settings-menu button. It knows nothing of files: every
// preset operation goes through its PresetHooks. Main thread only.

#include <string>
#include <vector>

#include "controls/PresetHooks.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IPopupMenu.h"

namespace brackmoore::controls {

class PresetBarControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;
    using MenuHook = std::function<void(const IRECT& menuButton)>;

    // Defaults are the editor's values at layout scale 1; the layout scales
    // the text size and the insets with its scale.
    struct Style {
        IColor fill{255, 20, 20, 20};        // name box and buttons
        IColor outline{56, 250, 250, 250};   // their outlines
        IColor text{255, 250, 250, 250};     // bright texts and glyphs
        IColor dimText{107, 250, 250, 250};  // dim texts and glyphs, the label
        IColor hoverFill{18, 250, 250, 250}; // over a hovered button
        IColor warning{255, 255, 157, 46};   // the armed Delete button
        IText textStyle{11.f, IColor(107, 250, 250, 250), "Roboto-Regular"};
        float scale = 1.f; // scales the fixed widths
        std::string label; // optional, left of the buttons
        IColor barFill{255, 17, 17, 17};
        IColor bottomLine{26, 250, 250, 250};
        float insetLeft = 25.f;
        float insetRight = 25.f;
    };

    struct Entry {
        std::string name;
        bool factory = false;
    };

    enum Region { kNone = 0, kPrev, kName, kNext, kSave, kSaveAs, kDelete, kMenu };

    struct Layout {
        IRECT prev, name, next, save, saveAs, remove, menuButton;
    };

    PresetBarControl(const IRECT& rect, Style style, PresetHooks hooks, MenuHook onMenu);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void OnTextEntryCompletion(const char* text, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // The regions for the current rectangle and style; no side effects.
    Layout layout() const;
    // The region at a point (kNone when none).
    int regionAt(float x, float y) const;
    // Factory entries first, then user entries, from the hooks.
    const std::vector<Entry>& refreshNames();
    // Loads the entry before (-1) or after (+1) the current one, wrapping.
    void step(int direction);
    // Opens the list popup at the name box.
    void openList();
    // Opens the "Save as" text entry over the name box.
    void promptForName();
    // text, shortened with "…" at a character boundary to fit width.
    std::string fitted(iplug::igraphics::IGraphics& g, const IText& textStyle, const std::string& text, float width);
    void drawHamburger(iplug::igraphics::IGraphics& g, const IRECT& rect, bool hovered);

    // The name a first click on Delete armed; "" while disarmed.
    const std::string& armedName() const { return pendingDelete; }
    int hoveredRegion() const { return hoverRegion; }

private:
    float padding() const;
    std::string currentName() const;
    bool currentIsFactory() const;
    bool currentIsUserPreset() const;
    bool currentIsArmed() const;
    void disarm();
    void markDirty() { SetDirty(false); }
    void loadEntry(const Entry& entry);
    void drawButton(iplug::igraphics::IGraphics& g, const IRECT& r, bool hoverFilled, const IColor& outline,
                    const char* caption, const IColor& captionColour);
    void drawArrow(iplug::igraphics::IGraphics& g, const IRECT& r, bool hovered, int direction);

    Style style;
    PresetHooks hooks;
    MenuHook onMenu;
    iplug::igraphics::IPopupMenu listMenu{"", 0, false};
    std::vector<Entry> menuEntries; // what the open list was built from; item tags index it
    std::string pendingDelete;
    std::vector<Entry> entries;
    bool hasEntries = false;
    bool namesLoaded = false;
    std::string fitSource;
    std::string fitResult;
    float fitWidth = -1.f;
    int hoverRegion = kNone;
};

} // namespace brackmoore::controls

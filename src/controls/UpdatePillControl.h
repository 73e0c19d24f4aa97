#pragma once
// "0.14.0 AVAILABLE" on a coloured pill in the editor's header while the
// update check holds a notice; a click opens the notice's page. Without a
// notice the pill is empty, draws nothing and lets clicks through. It also
// gives the settings menu its "Check for updates" item. Main thread only;
// the update state is read under UpdateCheck::mutex, which the update
// worker takes when it stores a new state.

#include <functional>
#include <string>

#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IPopupMenu.h"
#include "updates/UpdateCheck.h"

namespace brackmoore::controls {

class UpdatePillControl : public iplug::igraphics::IControl {
public:
    using IRECT = iplug::igraphics::IRECT;
    // Called with the pill's new rectangle whenever it changes; all zero
    // when there is no notice.
    using RelayoutHook = std::function<void(const IRECT& pill)>;

    // check is not owned and must outlive the control (the plug-in
    // instance holds it).
    UpdatePillControl(const IRECT& bounds, const iplug::igraphics::IText& text, updates::UpdateCheck* check,
                      RelayoutHook onRelayout);
    ~UpdatePillControl() override = default;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    void SetText(const iplug::igraphics::IText& text) override;
    bool IsHit(float x, float y) const override;
    // Lays the pill out again whenever the update state's revision moved.
    bool IsDirty() override;

    // Recomputes text, page and rectangle from the current notice.
    void relayout();
    // Appends "Check for updates" (ticked while checking is on) and a separator.
    void addMenuItems(iplug::igraphics::IPopupMenu& menu) const;

    const IRECT& pill() const { return pillRect; }
    const std::string& pillText() const { return text; }
    bool hovered() const { return hover; }

private:
    iplug::igraphics::IColor pillColour{255, 252, 120, 92};
    iplug::igraphics::IColor pillHoverColour{255, 253, 146, 124};
    iplug::igraphics::IColor textColour{255, 10, 10, 10};
    updates::UpdateCheck* updateCheck;
    RelayoutHook onRelayout;
    int seenRevision = -1; // the first redraw poll always lays out
    IRECT pillRect;
    std::string text;
    std::string url;
    bool hover = false;
};

} // namespace brackmoore::controls

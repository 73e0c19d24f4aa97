#include "controls/UpdatePillControl.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace brackmoore::controls {

using namespace iplug::igraphics;

UpdatePillControl::UpdatePillControl(const IRECT& bounds, const IText& textStyle, updates::UpdateCheck* check,
                                     RelayoutHook hook)
    : IControl(bounds), updateCheck(check), onRelayout(std::move(hook)) {
    mText = textStyle;
}

void UpdatePillControl::relayout() {
    std::optional<updates::Notice> notice;
    if (updateCheck) {
        std::lock_guard lock(updateCheck->mutex);
        notice = updateCheck->notice;
    }
    text.clear();
    url.clear();
    IRECT next;
    if (notice && GetUI()) {
        text = notice->version + " AVAILABLE";
        url = notice->url;
        // H/3 of room either side of the text, growing leftwards from the
        // control's right edge, never wider than the control.
        const float w = GetUI()->MeasureText(mText, text.c_str());
        const float h = mRECT.H();
        const float width = std::min(w + 2.f * h / 3.f, mRECT.W());
        next = IRECT(mRECT.R - width, mRECT.T, mRECT.R, mRECT.B);
    }
    if (next != pillRect) {
        pillRect = next;
        if (onRelayout)
            onRelayout(pillRect);
    }
}

bool UpdatePillControl::IsDirty() {
    int revision = seenRevision;
    if (updateCheck) {
        std::lock_guard lock(updateCheck->mutex);
        revision = updateCheck->revision;
    }
    if (revision == seenRevision)
        return IControl::IsDirty();
    seenRevision = revision;
    relayout();
    return true;
}

void UpdatePillControl::Draw(IGraphics& g) {
    if (pillRect.Empty())
        relayout();
    if (pillRect.Empty())
        return;
    const float h = pillRect.H();
    const IRECT body(pillRect.L, pillRect.T + 0.1f * h, pillRect.R, pillRect.B - 0.1f * h);
    g.FillRoundRect(hover ? pillHoverColour : pillColour, body, body.H() / 6.f);
    g.DrawText(mText.WithFGColor(textColour).WithAlign(EAlign::Center), text.c_str(), body);
}

bool UpdatePillControl::IsHit(float x, float y) const { return pillRect.Contains(x, y); }

void UpdatePillControl::OnMouseDown(float, float, const IMouseMod&) {
    if (!url.empty() && GetUI())
        GetUI()->OpenURL(url.c_str(), nullptr, nullptr, nullptr);
}

void UpdatePillControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    const bool over = pillRect.Contains(x, y);
    if (over != hover) {
        hover = over;
        if (GetUI())
            GetUI()->SetMouseCursor(hover ? ECursor::HAND : ECursor::ARROW);
        SetDirty(false);
    }
    IControl::OnMouseOver(x, y, mod);
}

void UpdatePillControl::OnMouseOut() {
    if (hover && GetUI())
        GetUI()->SetMouseCursor(ECursor::ARROW);
    hover = false;
    SetDirty(false);
    IControl::OnMouseOut();
}

void UpdatePillControl::OnResize() {
    pillRect = IRECT();
    relayout();
}

void UpdatePillControl::SetText(const IText& textStyle) {
    IControl::SetText(textStyle);
    pillRect = IRECT();
    relayout();
}

void UpdatePillControl::addMenuItems(IPopupMenu& menu) const {
    bool enabled = false;
    if (updateCheck) {
        std::lock_guard lock(updateCheck->mutex);
        enabled = updateCheck->enabled;
    }
    menu.AddItem("Check for updates", -1, enabled ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
    menu.AddSeparator();
}

} // namespace brackmoore::controls

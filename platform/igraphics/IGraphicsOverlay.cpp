// Popup menus and the text entry, drawn by the toolkit over the editor.

#include "igraphics/IGraphicsOverlay.h"

#include <algorithm>
#include <cmath>

#include "igraphics/IGraphicsDefaults.h"

namespace iplug::igraphics {

namespace d = defaults;

namespace {

constexpr float kMenuPad = 3.f;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t PrevBoundary(const std::string& s, size_t i) {
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
    return i;
}

size_t NextBoundary(const std::string& s, size_t i) {
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

int CountChars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c))
            ++n;
    return n;
}

IText MenuText(const IColor& c) { return IText(d::kMenuTextSize, c, d::kMenuFont, EAlign::Near); }

float ItemHeight(const IPopupMenu::Item* item) {
    return item && item->GetIsSeparator() ? d::kMenuSeparatorHeight : d::kMenuItemHeight;
}

} // namespace

// ---------------------------------------------------------------- popup menus

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, float x, float y, int valIdx) {
    CreatePopupMenu(control, menu, IRECT(x, y, x, y), valIdx);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx) {
    if (IsPopupMenuOpen())
        DismissPopupMenu();
    if (menu.NItems() == 0)
        return;
    menu.SetChosenItemIdx(-1);
    mPopup = std::make_unique<PopupState>();
    mPopup->control = &control;
    mPopup->root = &menu;
    mPopup->valIdx = valIdx;
    OpenMenuLevel(menu, anchor, false);
}

IPopupMenu* IGraphics::GetOpenPopupMenu() const { return mPopup ? mPopup->root : nullptr; }

IRECT IGraphics::GetPopupMenuRect(int level) const {
    return level >= 0 && level < static_cast<int>(mMenuLevels.size()) ? mMenuLevels[static_cast<size_t>(level)].rect
                                                                      : IRECT();
}

void IGraphics::OpenMenuLevel(IPopupMenu& menu, const IRECT& anchor, bool beside) {
    float textW = 0.f;
    float h = 2 * kMenuPad;
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* item = menu.GetItem(i);
        h += ItemHeight(item);
        if (!item->GetIsSeparator())
            textW = std::max(textW, MeasureText(MenuText(d::kMenuTextColor), menu.GetDisplayText(i).c_str()));
    }
    const float w =
        std::max(d::kMenuMinWidth, d::kMenuCheckColumn + textW + d::kMenuArrowColumn + d::kMenuTextPadRight);
    const float cw = static_cast<float>(mWidth), ch = static_cast<float>(mHeight);
    float x, y;
    if (beside) {
        x = anchor.R - 2.f;
        if (x + w > cw)
            x = anchor.L - w + 2.f;
        y = anchor.T - kMenuPad;
    } else {
        x = anchor.L;
        y = anchor.B;
        if (y + h > ch && anchor.T - h >= 0.f)
            y = anchor.T - h;
    }
    // A menu taller than the canvas shows a canvas-high part and scrolls.
    const float contentH = h;
    h = std::min(h, ch);
    x = std::clamp(x, 0.f, std::max(0.f, cw - w));
    y = std::clamp(y, 0.f, std::max(0.f, ch - h));
    MenuLevel lvl;
    lvl.menu = &menu;
    lvl.rect = IRECT(x, y, x + w, y + h);
    lvl.contentH = contentH;
    mMenuLevels.push_back(lvl);
    MarkOverlayDirty(lvl.rect.GetPadded(1.f));
}

IRECT IGraphics::MenuItemRect(const MenuLevel& lvl, int idx) const {
    float y = lvl.rect.T + kMenuPad - lvl.scroll;
    for (int i = 0; i < lvl.menu->NItems(); ++i) {
        const float h = ItemHeight(lvl.menu->GetItem(i));
        if (i == idx)
            return IRECT(lvl.rect.L, y, lvl.rect.R, y + h);
        y += h;
    }
    return {};
}

int IGraphics::MenuItemAt(const MenuLevel& lvl, float x, float y) const {
    if (!lvl.rect.Contains(x, y))
        return -1;
    for (int i = 0; i < lvl.menu->NItems(); ++i)
        if (MenuItemRect(lvl, i).Contains(x, y))
            return i;
    return -1;
}

bool IGraphics::ScrollMenu(float x, float y, float d) {
    for (int l = static_cast<int>(mMenuLevels.size()) - 1; l >= 0; --l) {
        MenuLevel& lvl = mMenuLevels[static_cast<size_t>(l)];
        if (!lvl.rect.Contains(x, y))
            continue;
        const float maxScroll = std::max(0.f, lvl.contentH - lvl.rect.H());
        const float next = std::clamp(lvl.scroll - d * d::kMenuItemHeight, 0.f, maxScroll);
        if (next != lvl.scroll) {
            CloseMenuLevelsAbove(l);
            lvl.scroll = next;
            MarkOverlayDirty(lvl.rect);
        }
        return true;
    }
    return false;
}

void IGraphics::KeepMenuItemVisible(MenuLevel& lvl, int idx) {
    const IRECT r = MenuItemRect(lvl, idx);
    if (r.T < lvl.rect.T + kMenuPad)
        lvl.scroll -= lvl.rect.T + kMenuPad - r.T;
    else if (r.B > lvl.rect.B - kMenuPad)
        lvl.scroll += r.B - (lvl.rect.B - kMenuPad);
    lvl.scroll = std::clamp(lvl.scroll, 0.f, std::max(0.f, lvl.contentH - lvl.rect.H()));
}

void IGraphics::CloseMenuLevelsAbove(int level) {
    while (static_cast<int>(mMenuLevels.size()) > level + 1) {
        MarkOverlayDirty(mMenuLevels.back().rect.GetPadded(1.f));
        mMenuLevels.pop_back();
    }
    if (level >= 0 && level < static_cast<int>(mMenuLevels.size()))
        mMenuLevels[static_cast<size_t>(level)].openSubmenu = -1;
}

void IGraphics::OpenSubmenu(int level, int idx) {
    MenuLevel& lvl = mMenuLevels[static_cast<size_t>(level)];
    if (lvl.openSubmenu == idx)
        return;
    CloseMenuLevelsAbove(level);
    IPopupMenu::Item* item = lvl.menu->GetItem(idx);
    if (!item || !item->GetSubmenu() || !item->GetEnabled() || item->GetSubmenu()->NItems() == 0)
        return;
    const IRECT anchor = MenuItemRect(mMenuLevels[static_cast<size_t>(level)], idx);
    mMenuLevels[static_cast<size_t>(level)].openSubmenu = idx;
    OpenMenuLevel(*item->GetSubmenu(), anchor, true);
}

bool IGraphics::ChoosePopupMenuItem(int index, int level) {
    if (level < 0 || level >= static_cast<int>(mMenuLevels.size()))
        return false;
    MenuLevel& lvl = mMenuLevels[static_cast<size_t>(level)];
    IPopupMenu::Item* item = lvl.menu->GetItem(index);
    if (!item)
        return false;
    if (item->GetSubmenu()) {
        OpenSubmenu(level, index);
        return true;
    }
    if (!item->GetIsChoosable())
        return false;
    for (int l = 0; l < level; ++l)
        mMenuLevels[static_cast<size_t>(l)].menu->SetChosenItemIdx(mMenuLevels[static_cast<size_t>(l)].openSubmenu);
    lvl.menu->SetChosenItemIdx(index);
    FinishPopup(lvl.menu);
    return true;
}

void IGraphics::DismissPopupMenu() {
    if (!mPopup)
        return;
    mPopup->root->SetChosenItemIdx(-1);
    FinishPopup(nullptr);
}

void IGraphics::FinishPopup(IPopupMenu* chosen) {
    IControl* control = mPopup ? mPopup->control : nullptr;
    const int valIdx = mPopup ? mPopup->valIdx : 0;
    CloseMenuLevelsAbove(-1);
    mMenuLevels.clear();
    mPopup.reset();
    if (control)
        control->OnPopupMenuSelection(chosen, valIdx);
}

bool IGraphics::OnMenuMouseDown(float x, float y) {
    for (int l = static_cast<int>(mMenuLevels.size()) - 1; l >= 0; --l) {
        const MenuLevel& lvl = mMenuLevels[static_cast<size_t>(l)];
        if (!lvl.rect.Contains(x, y))
            continue;
        const int idx = MenuItemAt(lvl, x, y);
        if (idx >= 0)
            ChoosePopupMenuItem(idx, l);
        return true;
    }
    DismissPopupMenu(); // a click outside every menu
    return true;
}

void IGraphics::OnMenuMouseMove(float x, float y) {
    for (int l = static_cast<int>(mMenuLevels.size()) - 1; l >= 0; --l) {
        MenuLevel& lvl = mMenuLevels[static_cast<size_t>(l)];
        if (!lvl.rect.Contains(x, y))
            continue;
        const int idx = MenuItemAt(lvl, x, y);
        if (idx != lvl.highlighted) {
            lvl.highlighted = idx;
            MarkOverlayDirty(lvl.rect);
        }
        const IPopupMenu::Item* item = lvl.menu->GetItem(idx);
        if (item && item->GetSubmenu())
            OpenSubmenu(l, idx);
        else if (idx >= 0 && lvl.openSubmenu >= 0)
            CloseMenuLevelsAbove(l);
        return;
    }
}

bool IGraphics::OnMenuKey(const IKeyPress& key) {
    if (mMenuLevels.empty())
        return false;
    const int l = static_cast<int>(mMenuLevels.size()) - 1;
    MenuLevel& lvl = mMenuLevels.back();
    const int n = lvl.menu->NItems();
    auto selectable = [&](int i) {
        const IPopupMenu::Item* it = lvl.menu->GetItem(i);
        return it && !it->GetIsSeparator() && it->GetEnabled() && !it->GetIsTitle();
    };
    switch (key.vk) {
    case kVK_ESCAPE: DismissPopupMenu(); return true;
    case kVK_UP:
    case kVK_DOWN: {
        const int step = key.vk == kVK_UP ? -1 : 1;
        // From no highlight, Down starts at the first item and Up at the last.
        int i = lvl.highlighted < 0 ? (step > 0 ? -1 : 0) : lvl.highlighted;
        for (int k = 0; k < n; ++k) {
            i = (i + step + n) % n;
            if (selectable(i)) {
                lvl.highlighted = i;
                KeepMenuItemVisible(lvl, i);
                break;
            }
        }
        MarkOverlayDirty(lvl.rect);
        return true;
    }
    case kVK_RIGHT:
        if (lvl.highlighted >= 0 && lvl.menu->GetItem(lvl.highlighted)->GetSubmenu()) {
            OpenSubmenu(l, lvl.highlighted);
            if (static_cast<int>(mMenuLevels.size()) > l + 1)
                mMenuLevels.back().highlighted = 0;
        }
        return true;
    case kVK_LEFT:
        if (l > 0)
            CloseMenuLevelsAbove(l - 1);
        return true;
    case kVK_RETURN:
        if (lvl.highlighted >= 0)
            ChoosePopupMenuItem(lvl.highlighted, l);
        return true;
    default: return true; // the menu holds the keyboard while open
    }
}

void IGraphics::DrawMenus() {
    for (const MenuLevel& lvl : mMenuLevels) {
        FillRect(d::kMenuBGColor, lvl.rect);
        DrawRect(d::kMenuFrameColor, lvl.rect);
        PushClip(lvl.rect.GetPadded(-1.f));
        for (int i = 0; i < lvl.menu->NItems(); ++i) {
            const IPopupMenu::Item* item = lvl.menu->GetItem(i);
            const IRECT r = MenuItemRect(lvl, i);
            if (!r.Intersects(lvl.rect))
                continue;
            if (item->GetIsSeparator()) {
                FillRect(d::kMenuSeparatorColor, IRECT(r.L + 6.f, r.MH() - 0.5f, r.R - 6.f, r.MH() + 0.5f));
                continue;
            }
            const bool enabled = item->GetEnabled() && !item->GetIsTitle();
            if ((i == lvl.highlighted || i == lvl.openSubmenu) && enabled)
                FillRect(d::kMenuHighlightColor, r.GetPadded(-1.f, 0.f, -1.f, 0.f));
            const IColor tc = enabled ? d::kMenuTextColor : d::kMenuDisabledTextColor;
            if (item->GetChecked()) {
                const float cx = r.L + 0.5f * d::kMenuCheckColumn, cy = r.MH();
                DrawLine(tc, cx - 4.f, cy, cx - 1.5f, cy + 3.f, nullptr, 1.5f);
                DrawLine(tc, cx - 1.5f, cy + 3.f, cx + 4.f, cy - 4.f, nullptr, 1.5f);
            }
            DrawText(MenuText(tc), lvl.menu->GetDisplayText(i).c_str(),
                     IRECT(r.L + d::kMenuCheckColumn, r.T, r.R - d::kMenuArrowColumn, r.B));
            if (item->GetSubmenu()) {
                const float ax = r.R - 0.5f * d::kMenuArrowColumn, ay = r.MH();
                FillTriangle(tc, ax - 2.5f, ay - 4.f, ax - 2.5f, ay + 4.f, ax + 2.5f, ay);
            }
        }
        PopClip();
        // Hints that more items lie above or below.
        const float cx = lvl.rect.MW();
        if (lvl.scroll > 0.f)
            FillTriangle(d::kMenuTextColor, cx - 4.f, lvl.rect.T + 6.f, cx + 4.f, lvl.rect.T + 6.f, cx,
                         lvl.rect.T + 2.f);
        if (lvl.scroll < lvl.contentH - lvl.rect.H() - 0.5f)
            FillTriangle(d::kMenuTextColor, cx - 4.f, lvl.rect.B - 6.f, cx + 4.f, lvl.rect.B - 6.f, cx,
                         lvl.rect.B - 2.f);
    }
}

// ---------------------------------------------------------------- text entry

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                                int valIdx) {
    if (mEntry)
        return;
    mEntry = std::make_unique<TextEntry>();
    mEntry->control = &control;
    mEntry->style = text;
    mEntry->rect = bounds;
    mEntry->valIdx = valIdx;
    mEntry->openedByClick = mCapture == &control;
    mEntry->maxChars = control.GetTextEntryLength() > 0 ? control.GetTextEntryLength() : d::kTextEntryDefaultLength;
    std::string initial = str ? str : "";
    // The initial text obeys the same limit as typing.
    size_t cut = 0;
    for (int n = 0; cut < initial.size() && n < mEntry->maxChars; ++n) cut = NextBoundary(initial, cut);
    initial.resize(cut);
    mEntry->text = initial;
    mEntry->anchor = 0;
    mEntry->caret = initial.size(); // all selected: typing replaces it
    MarkOverlayDirty(bounds.GetPadded(1.f));
    if (mWindow)
        mWindow->WantKeyboardFocus();
}

IControl* IGraphics::GetTextEntryControl() const { return mEntry ? mEntry->control : nullptr; }
std::string IGraphics::GetTextEntryString() const { return mEntry ? mEntry->text : std::string(); }
IRECT IGraphics::GetTextEntryRect() const { return mEntry ? mEntry->rect : IRECT(); }

void IGraphics::TypeText(const char* utf8) { InsertEntryText(utf8, true); }
void IGraphics::PasteText(const char* utf8) { InsertEntryText(utf8, false); }

// Typing drops control characters; a paste keeps them, as the platform's text field does.
void IGraphics::InsertEntryText(const char* utf8, bool dropControls) {
    if (!mEntry || !utf8)
        return;
    TextEntry& e = *mEntry;
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    e.text.erase(a, b - a);
    e.caret = e.anchor = a;
    const std::string in(utf8);
    int count = CountChars(e.text);
    for (size_t i = 0; i < in.size();) {
        const size_t next = NextBoundary(in, i);
        const unsigned char c0 = static_cast<unsigned char>(in[i]);
        if (!dropControls || (c0 >= 0x20 && c0 != 0x7F)) {
            if (count >= e.maxChars)
                break;
            e.text.insert(e.caret, in, i, next - i);
            e.caret += next - i;
            ++count;
        }
        i = next;
    }
    e.anchor = e.caret;
    MarkOverlayDirty(e.rect.GetPadded(1.f));
}

void IGraphics::CommitTextEntry() { FinishTextEntry(true); }
void IGraphics::CancelTextEntry() { FinishTextEntry(false); }

void IGraphics::FinishTextEntry(bool commit) {
    if (!mEntry)
        return;
    IControl* control = mEntry->control;
    const std::string text = mEntry->text;
    const int valIdx = mEntry->valIdx;
    MarkOverlayDirty(mEntry->rect.GetPadded(1.f));
    mEntry.reset();
    if (mWindow)
        mWindow->ReleaseKeyboardFocus();
    if (control)
        control->OnTextEntryCompletion(commit ? text.c_str() : nullptr, valIdx);
}

bool IGraphics::OnKeyDown(const IKeyPress& key) {
    if (IsPopupMenuOpen())
        return OnMenuKey(key);
    if (mEntry)
        return OnEntryKey(key);
    return false;
}

bool IGraphics::OnEntryKey(const IKeyPress& key) {
    TextEntry& e = *mEntry;
    const bool sel = e.anchor != e.caret;
    auto dirty = [&] { MarkOverlayDirty(e.rect.GetPadded(1.f)); };
    switch (key.vk) {
    case kVK_RETURN:
    case kVK_TAB: CommitTextEntry(); return true;
    case kVK_ESCAPE: CancelTextEntry(); return true;
    case kVK_BACK:
    case kVK_DELETE:
        if (sel) {
            TypeText("");
        } else if (key.vk == kVK_BACK && e.caret > 0) {
            const size_t p = PrevBoundary(e.text, e.caret);
            e.text.erase(p, e.caret - p);
            e.caret = e.anchor = p;
        } else if (key.vk == kVK_DELETE && e.caret < e.text.size()) {
            e.text.erase(e.caret, NextBoundary(e.text, e.caret) - e.caret);
            e.anchor = e.caret;
        }
        dirty();
        return true;
    case kVK_LEFT:
    case kVK_RIGHT:
    case kVK_HOME:
    case kVK_END: {
        size_t c = e.caret;
        if (key.vk == kVK_LEFT)
            c = (sel && !key.mod.S) ? std::min(e.anchor, e.caret) : PrevBoundary(e.text, c);
        else if (key.vk == kVK_RIGHT)
            c = (sel && !key.mod.S) ? std::max(e.anchor, e.caret) : NextBoundary(e.text, c);
        else if (key.vk == kVK_HOME)
            c = 0;
        else
            c = e.text.size();
        e.caret = c;
        if (!key.mod.S)
            e.anchor = c;
        dirty();
        return true;
    }
    default: break;
    }
    if (key.mod.C) {
        if (key.utf8 == "a" || key.utf8 == "A") {
            e.anchor = 0;
            e.caret = e.text.size();
            dirty();
        }
        return true;
    }
    if (!key.utf8.empty())
        TypeText(key.utf8.c_str());
    return true;
}

float IGraphics::EntryTextOffset() const {
    const TextEntry& e = *mEntry;
    const IRECT inner = e.rect.GetHShrunk(d::kTextEntryPad);
    const float w = MeasureText(e.style, e.text.c_str());
    if (w <= inner.W()) {
        if (e.style.mAlign == EAlign::Center)
            return inner.MW() - 0.5f * w;
        if (e.style.mAlign == EAlign::Far)
            return inner.R - w;
        return inner.L;
    }
    // Longer than the field: keep the caret in view.
    const float caretX = MeasureText(e.style, e.text.substr(0, e.caret).c_str());
    return inner.L - std::max(0.f, caretX - inner.W());
}

size_t IGraphics::EntryCaretAt(float x) const {
    const TextEntry& e = *mEntry;
    const float x0 = EntryTextOffset();
    size_t best = 0;
    float bestD = std::fabs(x - x0);
    for (size_t i = NextBoundary(e.text, 0); i <= e.text.size(); i = NextBoundary(e.text, i)) {
        const float cx = x0 + MeasureText(e.style, e.text.substr(0, i).c_str());
        if (std::fabs(x - cx) < bestD) {
            bestD = std::fabs(x - cx);
            best = i;
        }
        if (i == e.text.size())
            break;
    }
    return best;
}

void IGraphics::OnEntryMouseDown(float x, float y) {
    mEntry->caret = mEntry->anchor = EntryCaretAt(x);
    MarkOverlayDirty(mEntry->rect.GetPadded(1.f));
}

void IGraphics::DrawTextEntry() {
    if (!mEntry || !mCr)
        return;
    const TextEntry& e = *mEntry;
    FillRect(e.style.mTextEntryBGColor, e.rect);
    DrawRect(d::kTextEntryFrameColor, e.rect);
    const IRECT inner = e.rect.GetHShrunk(d::kTextEntryPad);
    IText style = e.style.WithFGColor(e.style.mTextEntryFGColor).WithAlign(EAlign::Near);
    const float x0 = EntryTextOffset();
    const float w = MeasureText(style, e.text.c_str());
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    if (a != b) {
        const float sa = x0 + MeasureText(style, e.text.substr(0, a).c_str());
        const float sb = x0 + MeasureText(style, e.text.substr(0, b).c_str());
        FillRect(d::kTextEntrySelectionColor,
                 IRECT(std::max(sa, inner.L), e.rect.T + 2.f, std::min(sb, inner.R), e.rect.B - 2.f));
    }
    // A text longer than the field is cut at the field's sides.
    PushClip(inner);
    DrawText(style, e.text.c_str(), IRECT(x0, inner.T, x0 + w + 1.f, inner.B));
    PopClip();
    const float cx = x0 + MeasureText(style, e.text.substr(0, e.caret).c_str());
    if (cx >= inner.L - 0.5f && cx <= inner.R + 0.5f)
        FillRect(e.style.mTextEntryFGColor, IRECT(cx, e.rect.T + 3.f, cx + 1.f, e.rect.B - 3.f));
}

void IGraphics::CloseOverlaysOf(IControl* c) {
    if (mEntry && mEntry->control == c) {
        MarkOverlayDirty(mEntry->rect.GetPadded(1.f));
        mEntry.reset(); // its completion is dropped with the control
    }
    if (mPopup && mPopup->control == c) {
        mPopup->control = nullptr;
        CloseMenuLevelsAbove(-1);
        mMenuLevels.clear();
        mPopup.reset();
    }
}

} // namespace iplug::igraphics

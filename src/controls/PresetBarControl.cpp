#include "controls/PresetBarControl.h"

#include <algorithm>
#include <cmath>

namespace brackmoore::controls {

using namespace iplug::igraphics;

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr int kNameEntryLength = 80;              // characters
// One single-precision step below 0.54: places the menu button half a
// button's gap past the right inset.
constexpr float kMenuOffsetFactor = 0.53999996f;
static_assert(kMenuOffsetFactor < 0.54f);

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Drops the last whole UTF-8 character.
void dropLastCharacter(std::string& s) {
    size_t n = s.size();
    while (n > 0 && isContinuationByte(s[n - 1])) --n;
    s.resize(n > 0 ? n - 1 : 0);
}

std::string trimSpacesAndTabs(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

PresetBarControl::PresetBarControl(const IRECT& rect, Style style, PresetHooks hooks, MenuHook onMenu)
    : IControl(rect), style(std::move(style)), hooks(std::move(hooks)), onMenu(std::move(onMenu)) {}

// ---------------------------------------------------------------- geometry

float PresetBarControl::padding() const { return std::max(2.f, 0.18f * mRECT.H()); }

PresetBarControl::Layout PresetBarControl::layout() const {
    const float pad = padding();
    const float top = mRECT.T + pad, bottom = mRECT.B - pad;
    const float h = bottom - top;
    float right = mRECT.R - style.insetRight;
    Layout lay;
    if (onMenu) {
        const float g = kMenuOffsetFactor * h * 0.5f;
        lay.menuButton = IRECT(right - h + g, top, right + g, bottom);
        right = right - h + g - 0.5f * h;
    }
    float x0 = mRECT.L + style.insetLeft - 0.56f * h * 0.5f;
    if (!style.label.empty())
        x0 += 120.f * style.scale;
    const float gap = 0.16f * h;
    const float w = 3.4f * h;
    const float fixed = 2.f * h + 0.5f * h + 3.f * w + 2.f * gap;
    const float nameWidth = std::max(h, std::min(210.f * style.scale + fixed, right - x0) - fixed);
    lay.prev = IRECT(x0, top, x0 + h, bottom);
    lay.name = IRECT(x0 + h, top, x0 + h + nameWidth, bottom);
    lay.next = IRECT(lay.name.R, top, lay.name.R + h, bottom);
    const float saveL = lay.next.R + 0.5f * h;
    lay.save = IRECT(saveL, top, saveL + w, bottom);
    lay.saveAs = IRECT(lay.save.R + gap, top, lay.save.R + gap + w, bottom);
    lay.remove = IRECT(lay.saveAs.R + gap, top, lay.saveAs.R + gap + w, bottom);
    return lay;
}

int PresetBarControl::regionAt(float x, float y) const {
    const Layout lay = layout();
    const IRECT* order[] = {&lay.prev, &lay.name, &lay.next, &lay.save, &lay.saveAs, &lay.remove};
    for (int i = 0; i < 6; ++i)
        if (order[i]->Contains(x, y))
            return kPrev + i;
    if (onMenu && lay.menuButton.Contains(x, y))
        return kMenu;
    return kNone;
}

// ---------------------------------------------------------------- the current preset

std::string PresetBarControl::currentName() const { return hooks.current ? hooks.current() : std::string(); }
bool PresetBarControl::currentIsFactory() const { return hooks.currentIsFactory && hooks.currentIsFactory(); }

bool PresetBarControl::currentIsUserPreset() const { return !currentName().empty() && !currentIsFactory(); }

bool PresetBarControl::currentIsArmed() const { return currentIsUserPreset() && pendingDelete == currentName(); }

void PresetBarControl::disarm() {
    if (pendingDelete.empty())
        return;
    pendingDelete.clear();
    markDirty();
}

// ---------------------------------------------------------------- names

const std::vector<PresetBarControl::Entry>& PresetBarControl::refreshNames() {
    entries.clear();
    if (hooks.factoryNames && hooks.loadFactory)
        for (std::string& name : hooks.factoryNames()) entries.push_back({std::move(name), true});
    if (hooks.names)
        for (std::string& name : hooks.names()) entries.push_back({std::move(name), false});
    hasEntries = !entries.empty();
    namesLoaded = true;
    return entries;
}

void PresetBarControl::loadEntry(const Entry& entry) {
    if (entry.factory) {
        if (hooks.loadFactory)
            hooks.loadFactory(entry.name);
    } else if (hooks.load) {
        hooks.load(entry.name);
    }
}

void PresetBarControl::step(int direction) {
    // A copy: the load may change what a later refresh returns.
    const std::vector<Entry> list = refreshNames();
    if (list.empty())
        return;
    const std::string cur = currentName();
    const bool curFactory = currentIsFactory();
    const int n = static_cast<int>(list.size());
    int target = direction > 0 ? 0 : n - 1;
    for (int i = 0; i < n; ++i) {
        if (list[i].name == cur && list[i].factory == curFactory) {
            target = ((i + direction) % n + n) % n;
            break;
        }
    }
    loadEntry(list[static_cast<size_t>(target)]);
    markDirty();
}

void PresetBarControl::openList() {
    IGraphics* g = GetUI();
    menuEntries = refreshNames();
    if (menuEntries.empty())
        return;
    if (g && g->GetOpenPopupMenu() == &listMenu)
        g->DismissPopupMenu(); // its items are about to go
    listMenu.Clear(true);
    const std::string cur = currentName();
    const bool curFactory = currentIsFactory();
    auto itemFor = [&](int i) {
        const Entry& e = menuEntries[static_cast<size_t>(i)];
        const int flags =
            e.name == cur && e.factory == curFactory ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags;
        return new IPopupMenu::Item(e.name.c_str(), flags, i);
    };
    const int n = static_cast<int>(menuEntries.size());
    int i = 0;
    if (menuEntries.front().factory) {
        auto* factory = new IPopupMenu("", 0, false);
        for (; i < n && menuEntries[static_cast<size_t>(i)].factory; ++i) factory->AddItem(itemFor(i));
        listMenu.AddItem(new IPopupMenu::Item("Factory presets", factory, -1));
        if (i < n)
            listMenu.AddItem(new IPopupMenu::Item("", IPopupMenu::Item::kSeparator, -1));
    }
    for (; i < n; ++i) listMenu.AddItem(itemFor(i));
    if (g)
        g->CreatePopupMenu(*this, listMenu, layout().name, 0);
}

void PresetBarControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
    // A choice in the factory submenu arrives as the submenu; the tags
    // resolve it either way.
    if (!menu)
        return;
    const IPopupMenu::Item* item = menu->GetChosenItem();
    if (!item || item->GetTag() < 0 || item->GetTag() >= static_cast<int>(menuEntries.size()))
        return;
    const Entry entry = menuEntries[static_cast<size_t>(item->GetTag())];
    loadEntry(entry);
    markDirty();
}

// ---------------------------------------------------------------- save as

void PresetBarControl::promptForName() {
    IGraphics* g = GetUI();
    if (!g)
        return;
    const IRECT box = layout().name;
    const float w = std::max(220.f * style.scale, box.W());
    const IRECT entry(box.MW() - 0.5f * w, box.T, box.MW() + 0.5f * w, box.B);
    SetTextEntryLength(kNameEntryLength);
    g->CreateTextEntry(*this, style.textStyle, entry, currentName().c_str(), 0);
}

void PresetBarControl::OnTextEntryCompletion(const char* text, int) {
    if (!text || !hooks.saveAs)
        return;
    // Only spaces and tabs go: any other white space is part of the name.
    const std::string name = trimSpacesAndTabs(text);
    if (name.empty())
        return;
    hooks.saveAs(name);
    refreshNames();
    markDirty();
}

// ---------------------------------------------------------------- mouse

void PresetBarControl::OnMouseOver(float x, float y, const IMouseMod&) {
    const int r = regionAt(x, y);
    if (r == hoverRegion)
        return;
    if (hoverRegion == kNone)
        refreshNames();
    if (hoverRegion == kDelete)
        pendingDelete.clear();
    hoverRegion = r;
    markDirty();
}

void PresetBarControl::OnMouseOut() {
    if (hoverRegion == kNone && pendingDelete.empty())
        return;
    hoverRegion = kNone;
    pendingDelete.clear();
    markDirty();
}

void PresetBarControl::OnMouseDown(float x, float y, const IMouseMod&) {
    const int r = regionAt(x, y);
    const std::string cur = currentName();
    if (r == kDelete) {
        if (!currentIsUserPreset())
            return;
        if (currentIsArmed()) {
            disarm();
            if (hooks.remove)
                hooks.remove(cur);
            refreshNames();
        } else {
            pendingDelete = cur;
        }
        markDirty();
        return;
    }
    disarm();
    switch (r) {
    case kPrev: step(-1); break;
    case kName: openList(); break;
    case kNext: step(+1); break;
    case kSave:
        if (currentIsUserPreset() && hooks.saveAs)
            hooks.saveAs(cur);
        markDirty();
        break;
    case kSaveAs: promptForName(); break;
    case kMenu:
        if (onMenu)
            onMenu(layout().menuButton);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- drawing

std::string PresetBarControl::fitted(IGraphics& g, const IText& textStyle, const std::string& text, float width) {
    if (text == fitSource && std::fabs(width - fitWidth) < 0.5f)
        return fitResult;
    fitSource = text;
    fitWidth = width;
    if (width >= g.MeasureText(textStyle, text.c_str())) {
        fitResult = text;
        return fitResult;
    }
    std::string copy = text;
    fitResult = kEllipsis; // what a copy that runs empty gives
    while (!copy.empty()) {
        dropLastCharacter(copy);
        if (copy.empty())
            break;
        const std::string candidate = copy + kEllipsis;
        if (width >= g.MeasureText(textStyle, candidate.c_str())) {
            fitResult = candidate;
            break;
        }
    }
    return fitResult;
}

void PresetBarControl::drawButton(IGraphics& g, const IRECT& r, bool hoverFilled, const IColor& outline,
                                  const char* caption, const IColor& captionColour) {
    const float radius = 0.25f * r.H();
    g.FillRoundRect(style.fill, r, radius);
    if (hoverFilled)
        g.FillRoundRect(style.hoverFill, r, radius);
    g.DrawRoundRect(outline, r, radius, nullptr, 1.f);
    g.DrawText(style.textStyle.WithFGColor(captionColour).WithAlign(EAlign::Center), caption, r);
}

void PresetBarControl::drawArrow(IGraphics& g, const IRECT& r, bool hovered, int direction) {
    if (hovered && hasEntries)
        g.FillRoundRect(style.hoverFill, r, 0.25f * r.H());
    const IColor& c = hasEntries ? style.text : style.dimText;
    const float cx = r.MW(), cy = r.MH();
    const float a = 0.22f * r.W(), b = 0.26f * r.H();
    if (direction < 0)
        g.FillTriangle(c, cx + a, cy - b, cx + a, cy + b, cx - a, cy);
    else
        g.FillTriangle(c, cx - a, cy - b, cx - a, cy + b, cx + a, cy);
}

void PresetBarControl::drawHamburger(IGraphics& g, const IRECT& rect, bool hovered) {
    if (hovered)
        g.FillRoundRect(style.hoverFill, rect, 0.25f * rect.H());
    const IColor& c = hovered ? style.text : style.dimText;
    const float len = 0.46f * rect.W();
    const float t = std::max(1.f, 0.085f * rect.H());
    const float cx = rect.MW(), cy = rect.MH();
    for (float offset : {-0.21f, 0.f, 0.21f}) {
        const float y = cy + offset * rect.H();
        g.FillRoundRect(c, IRECT(cx - 0.5f * len, y - 0.5f * t, cx + 0.5f * len, y + 0.5f * t), 0.5f * t);
    }
}

void PresetBarControl::Draw(IGraphics& g) {
    if (!namesLoaded)
        refreshNames();
    const std::string cur = currentName();
    const bool user = currentIsUserPreset();
    const bool armed = currentIsArmed();
    const Layout lay = layout();
    const float pad = padding();

    g.FillRect(style.barFill, mRECT);
    g.FillRect(style.bottomLine, IRECT(mRECT.L, mRECT.B - 1.f, mRECT.R, mRECT.B));

    if (!style.label.empty()) {
        const IRECT r(mRECT.L + style.insetLeft, mRECT.T, lay.prev.L - pad, mRECT.B);
        if (r.R > r.L)
            g.DrawText(style.textStyle.WithAlign(EAlign::Near).WithFGColor(style.dimText), style.label.c_str(), r);
    }

    const float nameRadius = 0.25f * lay.name.H();
    g.FillRoundRect(style.fill, lay.name, nameRadius);
    if (hoverRegion == kName)
        g.FillRoundRect(style.hoverFill, lay.name, nameRadius);
    g.DrawRoundRect(style.outline, lay.name, nameRadius, nullptr, 1.f);
    const IRECT textBox = lay.name.GetHShrunk(pad);
    if (cur.empty()) {
        g.DrawText(style.textStyle.WithFGColor(style.dimText).WithAlign(EAlign::Center), "no preset", textBox);
    } else {
        const IText t = style.textStyle.WithFGColor(style.text).WithAlign(EAlign::Center);
        const bool mark = hooks.modified && hooks.modified();
        const float width = textBox.W() - (mark ? g.MeasureText(t, "*") : 0.f);
        std::string shown = fitted(g, t, cur, width);
        if (mark)
            shown += "*";
        g.DrawText(t, shown.c_str(), textBox);
    }

    drawArrow(g, lay.prev, hoverRegion == kPrev, -1);
    drawArrow(g, lay.next, hoverRegion == kNext, +1);

    drawButton(g, lay.save, hoverRegion == kSave && user, style.outline, "Save", user ? style.text : style.dimText);
    drawButton(g, lay.saveAs, hoverRegion == kSaveAs, style.outline, "Save as", style.text);
    drawButton(g, lay.remove, hoverRegion == kDelete && user, armed ? style.warning : style.outline,
               armed ? "Sure?" : "Delete", armed ? style.warning : (user ? style.text : style.dimText));

    if (onMenu)
        drawHamburger(g, lay.menuButton, hoverRegion == kMenu);
}

} // namespace brackmoore::controls

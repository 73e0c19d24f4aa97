#pragma once
// A popup menu: items with text, flags and an integer tag, optional submenus,
// and the index of the item the user chose (-1 before a choice). The menu owns
// its items and their submenus.

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
    class Item {
    public:
        enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

        Item(const char* text, int flags = kNoFlags, int tag = -1)
            : mText(text ? text : ""), mFlags(flags), mTag(tag) {}
        Item(const char* text, IPopupMenu* submenu, int tag = -1)
            : mText(text ? text : ""), mTag(tag), mSubmenu(submenu) {}

        const char* GetText() const { return mText.c_str(); }
        void SetText(const char* text) { mText = text ? text : ""; }
        int GetFlags() const { return mFlags; }
        void SetFlags(int flags) { mFlags = flags; }
        int GetTag() const { return mTag; }
        void SetTag(int tag) { mTag = tag; }
        bool GetEnabled() const { return !(mFlags & kDisabled); }
        bool GetChecked() const { return (mFlags & kChecked) != 0; }
        bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
        bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
        void SetEnabled(bool on) { SetFlag(kDisabled, !on); }
        void SetChecked(bool on) { SetFlag(kChecked, on); }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
        bool GetIsChoosable() const { return GetEnabled() && !GetIsSeparator() && !GetIsTitle() && !mSubmenu; }

    private:
        void SetFlag(int f, bool on) { mFlags = on ? (mFlags | f) : (mFlags & ~f); }
        std::string mText;
        int mFlags = kNoFlags;
        int mTag = -1;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool multiCheck = false)
        : mTitle(rootTitle ? rootTitle : ""), mPrefix(prefix), mMultiCheck(multiCheck) {}
    IPopupMenu(const IPopupMenu&) = delete;
    IPopupMenu& operator=(const IPopupMenu&) = delete;

    // Adds an item (taking ownership) at index, or at the end when index < 0.
    Item* AddItem(Item* item, int index = -1) {
        std::unique_ptr<Item> owned(item);
        if (index < 0 || index >= NItems()) {
            mItems.push_back(std::move(owned));
            return mItems.back().get();
        }
        return mItems.insert(mItems.begin() + index, std::move(owned))->get();
    }
    Item* AddItem(const char* text, int index = -1, int flags = Item::kNoFlags) {
        return AddItem(new Item(text, flags), index);
    }
    Item* AddItem(const char* text, IPopupMenu* submenu, int index = -1) {
        return AddItem(new Item(text, submenu), index);
    }
    Item* AddSeparator(int index = -1) { return AddItem(new Item("", Item::kSeparator), index); }

    int NItems() const { return static_cast<int>(mItems.size()); }
    Item* GetItem(int index) const {
        return index >= 0 && index < NItems() ? mItems[static_cast<size_t>(index)].get() : nullptr;
    }
    int GetIndexOfItem(const Item* item) const {
        for (int i = 0; i < NItems(); ++i)
            if (mItems[static_cast<size_t>(i)].get() == item)
                return i;
        return -1;
    }
    const char* GetItemText(int index) const {
        Item* i = GetItem(index);
        return i ? i->GetText() : "";
    }
    void CheckItem(int index, bool on) {
        if (Item* i = GetItem(index))
            i->SetChecked(on);
    }
    void CheckItemAlone(int index) {
        for (int i = 0; i < NItems(); ++i) CheckItem(i, i == index);
    }
    bool IsItemChecked(int index) const {
        Item* i = GetItem(index);
        return i && i->GetChecked();
    }

    int GetChosenItemIdx() const { return mChosen; }
    void SetChosenItemIdx(int index) { mChosen = index; }
    Item* GetChosenItem() const { return GetItem(mChosen); }

    const char* GetRootTitle() const { return mTitle.c_str(); }
    void SetRootTitle(const char* t) { mTitle = t ? t : ""; }
    int GetPrefix() const { return mPrefix; }
    void SetPrefix(int p) { mPrefix = p; }
    bool GetMultiCheck() const { return mMultiCheck; }
    void SetMultiCheck(bool m) { mMultiCheck = m; }

    // Removes (and frees) every item; with resetEverything also the prefix,
    // the chosen item and the multiple-check flag.
    void Clear(bool resetEverything = true) {
        if (resetEverything) {
            mPrefix = 0;
            mChosen = -1;
            mMultiCheck = false;
        }
        mItems.clear();
    }

    // Text shown for item i, with its numbering prefix when one is set
    // (1: "1: ", 2: "01: ", 3: "001: ").
    std::string GetDisplayText(int index) const {
        std::string t = GetItemText(index);
        if (mPrefix <= 0)
            return t;
        std::string n = std::to_string(index + 1);
        while (static_cast<int>(n.size()) < mPrefix) n.insert(n.begin(), '0');
        return n + ": " + t;
    }

private:
    std::string mTitle;
    int mPrefix = 0;
    bool mMultiCheck = false;
    int mChosen = -1;
    std::vector<std::unique_ptr<Item>> mItems;
};

} // namespace iplug::igraphics

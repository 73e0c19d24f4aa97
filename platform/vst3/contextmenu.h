#pragma once
// The host's context menu for a parameter, asked for through
// IComponentHandler3 (queried from the component handler).

#include "vst3/controller.h"

namespace Steinberg {
class IPlugView;
}

namespace Steinberg::Vst {

struct IContextMenuItem {
    enum Flags : int32 {
        kIsSeparator = 1 << 0,
        kIsDisabled = 1 << 1,
        kIsChecked = 1 << 2,
        kIsGroupStart = 1 << 3 | kIsDisabled,
        kIsGroupEnd = 1 << 4 | kIsSeparator,
    };
    String128 name;
    int32 tag;
    int32 flags;
};

class IContextMenuTarget : public FUnknown {
public:
    virtual tresult executeMenuItem(int32 tag) = 0;

    VST3_IID(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D)
};

class IContextMenu : public FUnknown {
public:
    using Item = IContextMenuItem;
    virtual int32 getItemCount() = 0;
    virtual tresult getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const Item& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;

    VST3_IID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D)
};

class IComponentHandler3 : public FUnknown {
public:
    // A menu for the view, holding the host's entries for paramID when given;
    // the caller owns one reference to it (or gets null).
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;

    VST3_IID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB)
};

} // namespace Steinberg::Vst

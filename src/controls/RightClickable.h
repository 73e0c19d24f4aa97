#pragma once
// Gives a control class a right click of its own (the right button, or the
// left button with Control): the "HP"/"LP" switches and the cutoff readouts
// open their band's slope menu with it. One value slot more than Base has,
// bound to no parameter, is what every click position reports, so the
// toolkit never offers the host's parameter menu and the click reaches
// OnMouseDown. Main thread only.

#include <functional>
#include <utility>

#include "igraphics/IControl.h"
#include "igraphics/IGEditorDelegate.h"

namespace brackmoore::controls {

template <class Base>
class RightClickable : public Base {
public:
    using RightClickHook = std::function<void(const iplug::igraphics::IRECT& controlRect)>;

    // The remaining arguments are Base's constructor's, passed unchanged.
    template <class... Args>
    explicit RightClickable(RightClickHook rightClick, Args&&... args)
        : Base(std::forward<Args>(args)...), onRightClick(std::move(rightClick)) {
        this->AddValueSlot(iplug::igraphics::kNoParameter);
    }

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override {
        if (!mod.IsRightClick() || !onRightClick) {
            Base::OnMouseDown(x, y, mod);
            return;
        }
        // The toolkit began a host gesture on each bound parameter before
        // delivering the click; a right click edits none of them.
        if (iplug::igraphics::IGEditorDelegate* d = this->GetDelegate())
            for (int v = 0; v < this->NVals(); ++v)
                if (this->GetParamIdx(v) > iplug::igraphics::kNoParameter)
                    d->EndInformHostOfParamChangeFromUI(this->GetParamIdx(v));
        onRightClick(this->GetRECT());
    }

    void OnMouseDblClick(float, float, const iplug::igraphics::IMouseMod&) override { this->SetValueToDefault(0); }

    int GetValIdxForPos(float, float) const override { return this->NVals() - 1; }

private:
    RightClickHook onRightClick;
};

} // namespace brackmoore::controls

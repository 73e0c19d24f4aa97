#pragma once
// A plug-in stand-in for toolkit tests: a few parameters and a record of
// every host-facing call the toolkit makes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "igraphics/IGEditorDelegate.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "iplug/IParam.h"

namespace tamberly::test {

using namespace iplug::igraphics;

inline const char* RobotoRegularPath() {
    return "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
}
inline const char* RobotoCondensedBoldPath() {
    return "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf";
}

class FakeDelegate : public IGEditorDelegate {
public:
    // Parameter 0: "Gain" -24..24 dB step 0.1; 1: "Freq" 20..20000 Hz;
    // 2: "Mode" enum Low/High; 3: "Switch" bool.
    FakeDelegate() {
        for (int i = 0; i < 4; ++i) mParams.push_back(std::make_unique<iplug::IParam>());
        mParams[0]->InitDouble("Gain", 0., -24., 24., 0.1, "dB");
        mParams[1]->InitDouble("Freq", 1000., 20., 20000., 1., "Hz", 0, "", iplug::IParam::ShapeExp());
        mParams[2]->InitEnum("Mode", 0, {"Low", "High"});
        mParams[3]->InitBool("Switch", false);
        SetEditorSize(542, 476);
    }

    iplug::IParam* GetParam(int i) override { return mParams.at(static_cast<size_t>(i)).get(); }
    const iplug::IParam* GetParam(int i) const override { return mParams.at(static_cast<size_t>(i)).get(); }
    int NParams() const override { return static_cast<int>(mParams.size()); }

    void BeginInformHostOfParamChangeFromUI(int p) override { calls.push_back("begin " + std::to_string(p)); }
    void SendParameterValueFromUI(int p, double v) override {
        mParams[static_cast<size_t>(p)]->SetNormalized(v);
        calls.push_back("send " + std::to_string(p));
        lastSent = v;
    }
    void EndInformHostOfParamChangeFromUI(int p) override { calls.push_back("end " + std::to_string(p)); }
    bool PopupHostContextMenuForParam(int p, float x, float y) override {
        calls.push_back("hostmenu " + std::to_string(p));
        return true;
    }
    bool ConstrainEditorResize(int& w, int& h) const override {
        constrained.emplace_back(w, h);
        return true;
    }
    bool EditorResize(int w, int h) override {
        calls.push_back("editorresize " + std::to_string(w) + "x" + std::to_string(h));
        return IGEditorDelegate::EditorResize(w, h);
    }
    void OnParamChangeUI(int p, iplug::EParamSource) override { calls.push_back("changed " + std::to_string(p)); }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    std::vector<std::string> calls;
    mutable std::vector<std::pair<int, int>> constrained;
    double lastSent = -1;

private:
    std::vector<std::unique_ptr<iplug::IParam>> mParams;
};

// A control whose drawing and mouse handling are given as functions, and
// which records every callback it receives.
class ProbeControl : public IControl {
public:
    explicit ProbeControl(const IRECT& r, int param = kNoParameter,
                          std::function<void(IGraphics&, ProbeControl&)> draw = nullptr)
        : IControl(r, param), mDraw(std::move(draw)) {}
    void Draw(IGraphics& g) override {
        if (mDraw)
            mDraw(g, *this);
    }
    void OnMouseDown(float x, float y, const IMouseMod& m) override {
        log.push_back("down");
        lastMod = m;
        if (onDown)
            onDown(x, y, m);
    }
    void OnMouseUp(float, float, const IMouseMod&) override { log.push_back("up"); }
    void OnMouseDrag(float, float, float dx, float dy, const IMouseMod&) override {
        log.push_back("drag");
        dragDX += dx;
        dragDY += dy;
    }
    void OnMouseDblClick(float, float, const IMouseMod&) override { log.push_back("dbl"); }
    void OnMouseOver(float x, float y, const IMouseMod& m) override {
        log.push_back("over");
        IControl::OnMouseOver(x, y, m);
    }
    void OnMouseOut() override {
        log.push_back("out");
        IControl::OnMouseOut();
    }
    void OnTextEntryCompletion(const char* t, int v) override {
        log.push_back(t ? std::string("text:") + t : std::string("text:null"));
    }
    void OnPopupMenuSelection(IPopupMenu* m, int) override {
        log.push_back(m ? "menu:" + std::to_string(m->GetChosenItemIdx()) + ":" + m->GetRootTitle() : "menu:null");
        lastMenu = m;
    }
    int GetValIdxForPos(float x, float y) const override {
        return valIdxForPos != -2 ? valIdxForPos : IControl::GetValIdxForPos(x, y);
    }

    std::function<void(IGraphics&, ProbeControl&)> mDraw;
    std::function<void(float, float, const IMouseMod&)> onDown;
    int valIdxForPos = -2; // -2 = the base's answer
    std::vector<std::string> log;
    IMouseMod lastMod;
    IPopupMenu* lastMenu = nullptr;
    float dragDX = 0, dragDY = 0;
};

} // namespace tamberly::test

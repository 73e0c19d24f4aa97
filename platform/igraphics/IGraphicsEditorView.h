#pragma once
// The plug-in's VST3 editor view: an X11 child window in the host's parent
// window ("X11EmbedWindowID"), or headless through IHeadlessEditor.

#include <atomic>

#include "igraphics/IHeadlessEditor.h"
#include "vst3/runloop.h"
#include "vst3/view.h"

namespace iplug::igraphics {

class IGEditorDelegate;

class IGraphicsEditorView : public Steinberg::IPlugView, public IHeadlessEditor {
public:
    explicit IGraphicsEditorView(IGEditorDelegate& dlg);
    virtual ~IGraphicsEditorView();

    // FUnknown
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // IPlugView
    Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult removed() override;
    Steinberg::tresult onWheel(float distance) override;
    Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult onFocus(Steinberg::TBool state) override;
    Steinberg::tresult setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult canResize() override;
    Steinberg::tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IHeadlessEditor
    Steinberg::tresult openHeadless(float scale) override;
    Steinberg::tresult renderPNG(const char* path) override;
    Steinberg::tresult click(float x, float y, Steinberg::int32 flags) override;
    Steinberg::tresult drag(float x1, float y1, float x2, float y2, Steinberg::int32 flags) override;
    Steinberg::tresult moveTo(float x, float y) override;
    Steinberg::tresult typeText(const char* utf8) override;
    Steinberg::tresult tick() override;
    Steinberg::tresult closeHeadless() override;

    // The editor asks the host (through the frame) for a new size.
    bool RequestResize(int width, int height);
    // The delegate is going away: the view no longer reaches it.
    void DelegateGone();
    Steinberg::IPlugFrame* GetFrame() const { return mFrame; }
    bool IsAttached() const { return mAttached; }

private:
    IGEditorDelegate* mDelegate;
    Steinberg::IPlugFrame* mFrame = nullptr;
    std::atomic<Steinberg::uint32> mRefs{1};
    bool mAttached = false;
    bool mHeadless = false;
    int mSavedWidth = 0, mSavedHeight = 0;
};

} // namespace iplug::igraphics

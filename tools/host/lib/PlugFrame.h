#pragma once
#include "HostApplication.h"
#include "HostUnknown.h"

#include "vst3/view.h"

namespace tamberly::host {

// The host's frame around an editor view. It grants every resize the view
// asks for (answering with onSize, as a host does) and, on Linux, also
// answers a query for the run loop.
class PlugFrame final : public HostUnknown<Steinberg::IPlugFrame> {
public:
    explicit PlugFrame(RunLoop& runLoop) : runLoop_(runLoop) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (obj && Steinberg::iidEqual(iid, Steinberg::Linux::IRunLoop::iid))
            return runLoop_.queryInterface(iid, obj);
        return answer<Steinberg::IPlugFrame>(iid, obj);
    }
    Steinberg::tresult resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override {
        if (!view || !newSize)
            return Steinberg::kInvalidArgument;
        ++resizeRequests_;
        size_ = *newSize;
        return view->onSize(newSize);
    }

    int resizeRequests() const { return resizeRequests_; }
    Steinberg::ViewRect size() const { return size_; }

private:
    RunLoop& runLoop_;
    Steinberg::ViewRect size_;
    int resizeRequests_ = 0;
};

} // namespace tamberly::host

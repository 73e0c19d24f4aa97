#pragma once
// The wrapper's idle timer on the host's run loop. Main thread.

#include <atomic>

#include "vst3/runloop.h"

namespace iplug {

class IPlugVST3;

namespace detail {

// Registered with the host's run loop. Heap-allocated and reference counted,
// because the host may keep a reference after the plug-in has gone; the
// plug-in cuts the link before it goes.
class IdleTimer final : public Steinberg::Linux::ITimerHandler {
public:
    explicit IdleTimer(IPlugVST3* owner) : mOwner(owner) {}
    void detach() { mOwner = nullptr; }

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;
    void onTimer() override;

private:
    std::atomic<Steinberg::uint32> mRefs{1};
    IPlugVST3* mOwner;
};

} // namespace detail

} // namespace iplug

#pragma once
#include "HostUnknown.h"

#include "vst3/attributes.h"
#include "vst3/runloop.h"

#include <cstdint>
#include <vector>

namespace tamberly::host {

// The Linux main-thread run loop, driven by the tool itself: between audio
// blocks the render loop advances it by the audio time just processed, so
// plug-in timers (the 20 ms idle timer) run at the rate they would in a host
// playing the file in real time, and the same file always gives the same calls.
class RunLoop final : public HostUnknown<Steinberg::Linux::IRunLoop> {
public:
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        return answer<Steinberg::Linux::IRunLoop>(iid, obj);
    }
    Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Moves the loop's clock on by ms, calls every file handler whose
    // descriptor is readable and every timer that has come due (once each).
    void advance(double ms);
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }
    std::uint64_t timerCalls() const { return timerCalls_; }

private:
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        double intervalMs;
        double dueMs;
    };
    struct Handler {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    std::vector<Timer> timers_;
    std::vector<Handler> handlers_;
    double nowMs_ = 0.0;
    std::uint64_t timerCalls_ = 0;
};

// The host context handed to initialize: IHostApplication, also answering
// Linux::IRunLoop, and making the messages and attribute lists plug-ins ask for.
class HostApplication final : public HostUnknown<Steinberg::Vst::IHostApplication> {
public:
    // Offers its own run loop.
    HostApplication() : offeredLoop_(&runLoop_) {}
    // Offers `loop` instead, or no run loop at all when it is null (a host
    // without one). `loop` outlives every plug-in initialised with this host.
    explicit HostApplication(Steinberg::Linux::IRunLoop* loop) : offeredLoop_(loop) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult getName(Steinberg::String128 name) override;
    Steinberg::tresult createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    RunLoop& runLoop() { return runLoop_; }

private:
    RunLoop runLoop_;
    Steinberg::Linux::IRunLoop* offeredLoop_;
};

} // namespace tamberly::host

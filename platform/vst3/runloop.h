#pragma once
// The Linux host's main-thread run loop: plug-ins register file-descriptor
// handlers and timers with it instead of running their own loop. Obtained by
// querying the plug frame (or the host context) for IRunLoop.

#include "vst3/base.h"

namespace Steinberg::Linux {

using FileDescriptor = int;
using TimerInterval = uint64; // milliseconds

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    VST3_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983)
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;

    VST3_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9)
};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    VST3_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389)
};

} // namespace Steinberg::Linux

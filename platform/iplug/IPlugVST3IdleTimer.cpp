#include "iplug/IPlugVST3IdleTimer.h"

#include "iplug/IPlugVST3.h"

using namespace Steinberg;

namespace iplug::detail {

tresult IdleTimer::queryInterface(const TUID iid, void** obj) {
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::ITimerHandler::iid)) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 IdleTimer::addRef() { return ++mRefs; }

uint32 IdleTimer::release() {
    const uint32 n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

void IdleTimer::onTimer() {
    if (mOwner)
        mOwner->OnTimer();
}

} // namespace iplug::detail

// The wrapper object itself: its construction, reference counting, the
// lifecycle shared by the component and the controller, the host links
// (context, run loop) and the connection point. Main thread.

#include "iplug/IPlugVST3.h"

#include <algorithm>
#include <cstdlib>

#include "iplug/IPlugVST3IdleTimer.h"
#include "iplug/IPlugVST3Internal.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// Reads "in-out" pairs and skips whatever lies between them. For "1-1 2-2", strtol reads 1 and
// stops at '-', the second call reads 1 and stores {1,1}, and the next round skips the space and
// stores {2,2}. Null or text without pairs gives an empty list, and isAllowedIO then accepts no
// layout.
std::vector<std::pair<int, int>> parseChannelIO(const char* text) {
    std::vector<std::pair<int, int>> pairs;
    const char* p = text ? text : "";
    while (*p) {
        char* end = nullptr;
        long in = std::strtol(p, &end, 10);
        // No number here, or a number not followed by '-': move on one character, which also
        // guarantees that the loop ends.
        if (end == p || *end != '-') {
            ++p;
            continue;
        }
        p = end + 1;
        long out = std::strtol(p, &end, 10);
        if (end == p)
            continue;
        pairs.emplace_back(static_cast<int>(in), static_cast<int>(out));
        p = end;
    }
    return pairs;
}

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
    : iplug::IPluginBase(config), mAllowedIO(parseChannelIO(config.channelIOStr)) {
    mLatency = config.latency;
    mGestureDepth.assign(static_cast<size_t>(std::max(0, config.nParams)), 0);
    if (!mAllowedIO.empty())
        mBusChannels = std::clamp(mAllowedIO.back().first, 1, kMaxChannels);
    allocateBuffers(detail::kDefaultSliceFrames);
    ++sLiveInstances;
}

IPlugVST3::~IPlugVST3() {
    // Covers a host that destroys the plug-in without a matching terminate. After a normal
    // terminate the pointers are already null and nothing happens.
    releaseHostObjects();
    --sLiveInstances;
}

void IPlugVST3::releaseHostObjects() {
    detachRunLoop();
    if (mComponentHandler) {
        mComponentHandler->release();
        mComponentHandler = nullptr;
    }
    if (mHostContext) {
        mHostContext->release();
        mHostContext = nullptr;
    }
}

// ---------------------------------------------------------------- FUnknown

tresult IPlugVST3::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    void* found = nullptr;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Steinberg::IPluginBase::iid) || iidEqual(iid, IComponent::iid))
        found = static_cast<IComponent*>(this);
    else if (iidEqual(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (iidEqual(iid, IEditController::iid))
        found = static_cast<IEditController*>(this);
    else if (iidEqual(iid, ChannelContext::IInfoListener::iid))
        found = static_cast<ChannelContext::IInfoListener*>(this);
    else if (iidEqual(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    else if (iidEqual(iid, IConnectionPoint::iid))
        found = static_cast<IConnectionPoint*>(this);
    if (!found) {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    *obj = found;
    return kResultOk;
}

uint32 IPlugVST3::addRef() { return mRefCount.fetch_add(1) + 1; }

// The object is created with a count of 1, and the release that reaches 0 deletes it. The local
// copy allows a return value after the delete.
uint32 IPlugVST3::release() {
    const uint32 n = mRefCount.fetch_sub(1) - 1;
    if (n == 0)
        delete this;
    return n;
}

// ---------------------------------------------------------------- lifecycle

tresult IPlugVST3::initialize(FUnknown* context) {
    // Hosts may initialise the component and the controller of a
    // single-component plug-in separately; the work is done once.
    if (mInitCount++ > 0)
        return kResultOk;
    // Only the first initialize stores a context; one passed by a nested call is not looked at.
    if (context) {
        context->addRef();
        mHostContext = context;
        if (auto* runLoop = queryInterfaceAs<Linux::IRunLoop>(context)) {
            attachRunLoop(runLoop);
            // attachRunLoop has taken its own reference if it kept the loop, so the one from the
            // query is dropped in either case.
            runLoop->release();
        }
    }
    OnParamReset(kReset);
    return kResultOk;
}

// Only the call that balances the first initialize lets go of the host. After two initialize
// calls, the first terminate goes from 2 to 1 and returns, and the second reaches 0 and releases.
// A surplus call stops at the zero test, which keeps the count from going negative.
tresult IPlugVST3::terminate() {
    if (mInitCount == 0 || --mInitCount > 0)
        return kResultOk;
    releaseHostObjects();
    return kResultOk;
}

// Moves the idle timer to the given loop. Passing the current loop again changes nothing, so a
// second timer is not registered.
void IPlugVST3::attachRunLoop(Linux::IRunLoop* runLoop) {
    if (!runLoop || runLoop == mRunLoop)
        return;
    detachRunLoop();
    auto* timer = new detail::IdleTimer(this);
    // If registration fails, mRunLoop is left null, which lets OpenWindow try again with the
    // window's loop.
    if (runLoop->registerTimer(timer, kIdleIntervalMs) != kResultOk) {
        timer->detach();
        timer->release();
        return;
    }
    // The loop must stay alive until detachRunLoop has unregistered the timer from it.
    runLoop->addRef();
    mRunLoop = runLoop;
    mIdleTimer = timer;
}

// The order matters: unregister while both objects are held, then cut the timer's link to this
// object, then drop the references. Cleared pointers make a repeated call do nothing.
void IPlugVST3::detachRunLoop() {
    if (mRunLoop && mIdleTimer)
        mRunLoop->unregisterTimer(mIdleTimer);
    if (mIdleTimer) {
        mIdleTimer->detach();
        mIdleTimer->release();
        mIdleTimer = nullptr;
    }
    if (mRunLoop) {
        mRunLoop->release();
        mRunLoop = nullptr;
    }
}

void IPlugVST3::OnTimer() {
    ParamUpdate u;
    while (mFromProcessor.pop(u)) SendParameterValueFromDelegate(u.index, u.normalized, true);
    OnIdle();
}

void* IPlugVST3::OpenWindow(void* parentWindow, Linux::IRunLoop* runLoop) {
    // The frame's run loop drives the idle timer when the host context had none.
    if (runLoop && !mRunLoop)
        attachRunLoop(runLoop);
    return igraphics::IGEditorDelegate::OpenWindow(parentWindow, runLoop);
}

// ---------------------------------------------------------------- connection point

// A single-component plug-in has no peer of its own; a host that connects
// one anyway is accepted and ignored.
tresult IPlugVST3::connect(IConnectionPoint* other) { return other ? kResultOk : kInvalidArgument; }

tresult IPlugVST3::disconnect(IConnectionPoint* other) { return other ? kResultOk : kInvalidArgument; }

tresult IPlugVST3::notify(IMessage* message) {
    if (!message)
        return kInvalidArgument;
    return OnHostMessage(message);
}

} // namespace iplug

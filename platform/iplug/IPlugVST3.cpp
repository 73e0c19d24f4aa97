/*
 * Turns VST3 host calls into calls on the plug-in's parameters, state and ProcessBlock, and
 * carries editor changes back to the host. Audio is copied slice by slice into 64-bit working
 * buffers, processed there and copied out. Automation is applied in process, then sent through a
 * lock-free queue that a run-loop timer empties on the main thread, so the editor is not touched
 * from the audio thread. Host objects are counted references taken in initialize,
 * setComponentHandler or OpenWindow and dropped together in releaseHostObjects. setupProcessing
 * sizes the buffers and must not overlap process, which uses them without a lock.
 */
#include "iplug/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vst3/contextmenu.h"
#include "vst3/strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace detail {

// Registered with the host's run loop. Heap-allocated and reference counted,
// because the host may keep a reference after the plug-in has gone; the
// plug-in cuts the link before it goes.
class IdleTimer final : public Linux::ITimerHandler {
public:
    explicit IdleTimer(IPlugVST3* owner) : mOwner(owner) {}
    // From here on a tick does nothing, however long the host keeps its reference to the timer.
    void detach() { mOwner = nullptr; }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Linux::ITimerHandler::iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++mRefs; }
    uint32 release() override {
        // The count is copied to a local because the object, with its mRefs, is gone after the
        // delete.
        const uint32 n = --mRefs;
        if (n == 0)
            delete this;
        return n;
    }
    void onTimer() override {
        // The owner is null once the plug-in has detached, so a late tick ends here instead of
        // reaching a destroyed object.
        if (mOwner)
            mOwner->OnTimer();
    }

private:
    // Starts at 1 for the creator: attachRunLoop holds that reference in mIdleTimer, and
    // detachRunLoop gives it back.
    std::atomic<uint32> mRefs{1};
    IPlugVST3* mOwner;
};

} // namespace detail

namespace {

// Frames of the 64-bit working buffers; longer host blocks are processed in
// slices of this size.
constexpr int kMaxSliceFrames = 8192;
// Used until setupProcessing gives the real block size.
constexpr int kDefaultSliceFrames = 512;
// A state larger than this is not ours.
constexpr int kMaxStateBytes = 64 << 20;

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

SpeakerArrangement arrangementFor(int channels) {
    return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

} // namespace

// Called by the producer only, which alone writes mHead. Head and tail count up without being
// reset, and their unsigned difference is the fill level: head 1030 and tail 6 differ by 1024, so
// the queue is full; with tail 7 the item goes to slot 1030 % 1024 = 6. Wrap-around of the
// counters keeps the slots in sequence only because kCapacity is a power of two.
bool IPlugVST3::UpdateQueue::push(const ParamUpdate& u) {
    const unsigned head = mHead.load(std::memory_order_relaxed);
    const unsigned tail = mTail.load(std::memory_order_acquire);
    if (head - tail >= kCapacity)
        return false;
    mItems[head % kCapacity] = u;
    // The release store comes after the item is written, so a consumer that sees the new head also
    // sees the complete item.
    mHead.store(head + 1, std::memory_order_release);
    return true;
}

// Called by the consumer only, which alone writes mTail. Returns false and leaves u unchanged when
// the queue is empty.
bool IPlugVST3::UpdateQueue::pop(ParamUpdate& u) {
    const unsigned tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire))
        return false;
    u = mItems[tail % kCapacity];
    // The slot is given back only after the copy; storing the tail earlier would let push
    // overwrite the item while it is being read.
    mTail.store(tail + 1, std::memory_order_release);
    return true;
}

IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config)
    : iplug::IPluginBase(config), mAllowedIO(parseChannelIO(config.channelIOStr)) {
    mLatency = config.latency;
    // One nesting counter for each parameter index; the gesture methods use this vector's size as
    // their range check.
    mGestureDepth.assign(static_cast<size_t>(std::max(0, config.nParams)), 0);
    if (!mAllowedIO.empty())
        mBusChannels = std::clamp(mAllowedIO.back().first, 1, kMaxChannels);
    // process needs a slice length of at least 1 even if it runs before setupProcessing; with 0
    // its loop would never advance.
    allocateBuffers(kDefaultSliceFrames);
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

// Replaces the working buffers and recomputes the pointers into them, since assign may move the
// storage. An unchanged size returns early and keeps the old contents.
void IPlugVST3::allocateBuffers(int frames) {
    frames = std::clamp(frames, 1, kMaxSliceFrames);
    if (frames == mBufferFrames)
        return;
    mBufferFrames = frames;
    // One block holds the inputs followed by the outputs. With 512 frames, input c starts at c *
    // 512 and output c at (kMaxChannels + c) * 512.
    mBufferStore.assign(static_cast<size_t>(frames) * 2 * kMaxChannels, 0.);
    for (int c = 0; c < kMaxChannels; ++c) {
        mInPtrs[c] = mBufferStore.data() + static_cast<size_t>(c) * frames;
        mOutPtrs[c] = mBufferStore.data() + static_cast<size_t>(kMaxChannels + c) * frames;
    }
}

// Only exact pairs count: with "1-1 2-2", one input and two outputs are refused.
bool IPlugVST3::isAllowedIO(int nIn, int nOut) const {
    for (const auto& [in, out] : mAllowedIO)
        if (in == nIn && out == nOut)
            return true;
    return false;
}

// ---------------------------------------------------------------- FUnknown

tresult IPlugVST3::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    // Each interface base has its own address inside the object, so the cast to the exact
    // interface must come before the conversion to void*. FUnknown is reachable through several
    // bases and is therefore answered through IComponent.
    void* found = nullptr;
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Steinberg::IPluginBase::iid) ||
        iidEqual(iid, IComponent::iid))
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
    // The caller receives its own reference and has to release it.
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

// Empties the whole queue before OnIdle, so idle code runs after the editor has been given the
// pending values. Several updates of one parameter arrive in order and the newest is delivered
// last.
void IPlugVST3::OnTimer() {
    ParamUpdate u;
    while (mFromProcessor.pop(u))
        SendParameterValueFromDelegate(u.index, u.normalized, true);
    OnIdle();
}

void* IPlugVST3::OpenWindow(void* parentWindow, Linux::IRunLoop* runLoop) {
    // The frame's run loop drives the idle timer when the host context had none.
    if (runLoop && !mRunLoop)
        attachRunLoop(runLoop);
    return igraphics::IGEditorDelegate::OpenWindow(parentWindow, runLoop);
}

// ---------------------------------------------------------------- IComponent

tresult IPlugVST3::getControllerClassId(TUID) { return kResultFalse; }

tresult IPlugVST3::setIoMode(IoMode) { return kResultOk; }

// One audio bus in each direction and no event buses, which is why the other bus methods accept
// only audio with index 0.
int32 IPlugVST3::getBusCount(MediaType type, BusDirection) { return type == kAudio ? 1 : 0; }

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput))
        return kInvalidArgument;
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = mBusChannels;
    strings::toUtf16(dir == kInput ? "Input" : "Output", bus.name, 128);
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
    if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput))
        return kInvalidArgument;
    return kResultOk;
}

tresult IPlugVST3::setActive(TBool state) {
    mActive = state != 0;
    return kResultOk;
}

tresult IPlugVST3::getProcessorState(IBStream* stream) {
    if (!stream)
        return kInvalidArgument;
    IByteChunk chunk;
    if (!SerializeState(chunk))
        return kResultFalse;
    // The bypass word goes last because setProcessorState looks for it at the position where
    // UnserializeState stopped.
    const int32 bypassWord = GetBypassed() ? 1 : 0;
    chunk.Put(&bypassWord);
    int32 done = 0;
    // A stream may take fewer bytes than offered, so the rest is offered again. A successful write
    // of zero bytes counts as failure; otherwise this loop could spin forever.
    while (done < chunk.Size()) {
        int32 written = 0;
        if (stream->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk ||
            written <= 0)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

// Collects the stream in pieces of up to 4096 bytes before anything is parsed. A read error is
// treated like the end of the stream, and an oversized state is refused before any parameter
// changes.
tresult IPlugVST3::setProcessorState(IBStream* stream) {
    if (!stream)
        return kInvalidArgument;
    IByteChunk chunk;
    uint8 buffer[4096];
    for (;;) {
        int32 got = 0;
        if (stream->read(buffer, sizeof buffer, &got) != kResultOk || got <= 0)
            break;
        // The count reported by the stream is capped so that the copy stays inside the buffer.
        chunk.PutBytes(buffer, std::min<int32>(got, sizeof buffer));
        if (chunk.Size() > kMaxStateBytes)
            return kResultFalse;
    }
    const int pos = UnserializeState(chunk, 0);
    int32 bypassWord = 0;
    // A state that ends before the bypass word leaves the current bypass setting alone. A word
    // other than 1 turns bypass off.
    if (pos >= 0 && chunk.Get(&bypassWord, pos) >= 0)
        mBypassed.store(bypassWord == 1, std::memory_order_relaxed);
    return kResultOk;
}

// ---------------------------------------------------------------- IAudioProcessor

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                      SpeakerArrangement* outputs, int32 numOuts) {
    // All checks come before mBusChannels is changed, so a refused request leaves the previous
    // layout in force.
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
        return kResultFalse;
    const SpeakerArrangement in = inputs[0], out = outputs[0];
    if ((in != SpeakerArr::kMono && in != SpeakerArr::kStereo) ||
        (out != SpeakerArr::kMono && out != SpeakerArr::kStereo))
        return kResultFalse;
    const int nIn = SpeakerArr::getChannelCount(in), nOut = SpeakerArr::getChannelCount(out);
    if (!isAllowedIO(nIn, nOut))
        return kResultFalse;
    mBusChannels = nIn;
    return kResultTrue;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (index != 0 || (dir != kInput && dir != kOutput))
        return kInvalidArgument;
    arr = arrangementFor(mBusChannels);
    return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 size) {
    return (size == kSample32 || size == kSample64) ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(0, mLatency)); }

uint32 IPlugVST3::getTailSamples() { return kNoTail; }

// Must finish before process runs with the new block size. The rate, block size and mode are
// stored before OnReset so that the plug-in can read the new values there.
tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
        return kResultFalse;
    mSampleRate = setup.sampleRate;
    mBlockSize = setup.maxSamplesPerBlock;
    mRealtime = setup.processMode == kRealtime;
    // The size is capped in allocateBuffers. A maximum of 20000 gives buffers of 8192 frames, and
    // process then works in slices of 8192, 8192 and 3616.
    allocateBuffers(setup.maxSamplesPerBlock);
    OnReset();
    return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state) {
    mProcessing = state != 0;
    // The plug-in is reset when processing stops, not when it starts.
    if (!mProcessing)
        OnReset();
    return kResultOk;
}

tresult IPlugVST3::process(ProcessData& data) {
    // Automation: the last point of each queue, applied before the block.
    if (IParameterChanges* changes = data.inputParameterChanges) {
        const int32 nQueues = changes->getParameterCount();
        for (int32 q = 0; q < nQueues; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue)
                continue;
            const int32 nPoints = queue->getPointCount();
            int32 offset = 0;
            ParamValue value = 0.;
            // Positions inside the block are not kept: with points at frames 0 and 400, the value
            // from frame 400 holds for the whole block.
            if (nPoints <= 0 || queue->getPoint(nPoints - 1, offset, value) != kResultOk)
                continue;
            const ParamID id = queue->getParameterId();
            // The bypass ID lies outside the index range, so it is tested before the ID is used as
            // an index into mParams.
            if (id == kBypassParamID) {
                mBypassed.store(value >= 0.5, std::memory_order_relaxed);
            } else if (id < static_cast<ParamID>(NParams())) {
                IParam* param = mParams[id].get();
                param->SetNormalized(value);
                // The value is read back so that the editor gets what the parameter really holds.
                // If the queue is full only this notice is lost; the parameter has already
                // changed.
                mFromProcessor.push({static_cast<int>(id), param->GetNormalized()});
            }
        }
    }

    if (const ProcessContext* ctx = data.processContext) {
        mTimeInfo.mSamplePos = static_cast<double>(ctx->projectTimeSamples);
        mTimeInfo.mTransportIsRunning = (ctx->state & ProcessContext::kPlaying) != 0;
        mTimeInfo.mTransportLoopEnabled = (ctx->state & ProcessContext::kCycleActive) != 0;
        // A context field counts only when its flag is set; otherwise the value from an earlier
        // block stays in mTimeInfo.
        if (ctx->state & ProcessContext::kTempoValid)
            mTimeInfo.mTempo = ctx->tempo;
        if (ctx->state & ProcessContext::kProjectTimeMusicValid)
            mTimeInfo.mPPQPos = ctx->projectTimeMusic;
        if (ctx->state & ProcessContext::kTimeSigValid) {
            mTimeInfo.mNumerator = ctx->timeSigNumerator;
            mTimeInfo.mDenominator = ctx->timeSigDenominator;
        }
    } else {
        // Without a context the position is the number of frames processed so far. That counter
        // also advances in blocks that have a context.
        mTimeInfo.mSamplePos = static_cast<double>(mFallbackSamplePos);
        mTimeInfo.mTransportIsRunning = false;
    }

    const int nFrames = std::max<int32>(0, data.numSamples);
    const bool is64 = data.symbolicSampleSize == kSample64;
    AudioBusBuffers* in = (data.numInputs > 0 && data.inputs) ? &data.inputs[0] : nullptr;
    AudioBusBuffers* out = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
    // A bus without a channel array for the current sample size counts as having no channels, so
    // the loops below do not index through a null pointer.
    auto hasChannels = [&](AudioBusBuffers* bus) {
        return bus && (is64 ? bus->channelBuffers64 != nullptr : bus->channelBuffers32 != nullptr);
    };
    const int nIn = hasChannels(in) ? std::clamp<int32>(in->numChannels, 0, kMaxChannels) : 0;
    // The host's own channel count is kept beside the capped nOut because channels beyond
    // kMaxChannels still have to be filled with silence.
    const int nOutHost = hasChannels(out) ? std::max<int32>(0, out->numChannels) : 0;
    const int nOut = std::min(nOutHost, static_cast<int>(kMaxChannels));
    mConnected[kInput] = nIn;
    mConnected[kOutput] = nOut;
    // Read once per call, so a bypass change from another thread cannot take effect between two
    // slices of one block.
    const bool bypassed = GetBypassed();

    if (nFrames == 0) {
        // A parameter flush: let the plug-in see the new values.
        if (!bypassed)
            ProcessBlock(mInPtrs, mOutPtrs, 0);
        return kResultOk;
    }

    // With 1000 frames and buffers of 512, the slices are 512 and 488. Each slice is read
    // completely before its output is written, so a host may pass the same buffers for input and
    // output.
    for (int done = 0; done < nFrames;) {
        const int len = std::min(nFrames - done, mBufferFrames);
        for (int c = 0; c < kMaxChannels; ++c) {
            sample* dst = mInPtrs[c];
            // Single channel pointers may be null even when the array is not. The cast gives both
            // branches of the conditional a common pointer type.
            if (c < nIn && (is64 ? in->channelBuffers64[c] : static_cast<void*>(in->channelBuffers32[c]))) {
                if (is64) {
                    std::copy_n(in->channelBuffers64[c] + done, len, dst);
                } else {
                    const Sample32* src = in->channelBuffers32[c] + done;
                    for (int i = 0; i < len; ++i)
                        dst[i] = src[i];
                }
            } else {
                // Missing inputs are cleared each time, or the plug-in would read samples left
                // from an earlier slice.
                std::fill_n(dst, len, 0.);
            }
        }
        if (bypassed) {
            for (int c = 0; c < kMaxChannels; ++c)
                std::copy_n(mInPtrs[c], len, mOutPtrs[c]);
        } else {
            ProcessBlock(mInPtrs, mOutPtrs, len);
        }
        for (int c = 0; c < nOutHost; ++c) {
            if (is64) {
                if (Sample64* dst = out->channelBuffers64[c]) {
                    if (c < nOut)
                        std::copy_n(mOutPtrs[c], len, dst + done);
                    else
                        std::fill_n(dst + done, len, 0.);
                }
            } else if (Sample32* dst = out->channelBuffers32[c]) {
                for (int i = 0; i < len; ++i)
                    dst[done + i] = c < nOut ? static_cast<Sample32>(mOutPtrs[c][i]) : 0.f;
            }
        }
        done += len;
    }
    // Zero marks no output channel as silent, so the host does not skip what was just written.
    if (out)
        out->silenceFlags = 0;
    mFallbackSamplePos += nFrames;
    return kResultOk;
}

uint32 IPlugVST3::getProcessContextRequirements() {
    // The flags cover the context values that process reads; reading a further one there may need
    // its flag here.
    return IProcessContextRequirements::kNeedTransportState | IProcessContextRequirements::kNeedTempo |
           IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedTimeSignature;
}

// ---------------------------------------------------------------- IEditController

tresult IPlugVST3::setComponentState(IBStream*) {
    // The component and the controller are one object: setState applied it.
    return kResultOk;
}

// The controller has no state of its own: parameters and bypass travel through the processor
// state, so both controller calls succeed without touching the stream.
tresult IPlugVST3::setControllerState(IBStream*) { return kResultOk; }

tresult IPlugVST3::getControllerState(IBStream*) { return kResultOk; }

int32 IPlugVST3::getParameterCount() { return NParams() + 1; }

// Index and ID agree except for the last entry. With 10 plug-in parameters, indices 0 to 9 are
// theirs and index 10 is Bypass with the ID kBypassParamID.
tresult IPlugVST3::getParameterInfo(int32 index, ParameterInfo& info) {
    if (index < 0 || index > NParams())
        return kInvalidArgument;
    // Fields not assigned below, such as the units of Bypass, are then zero or empty.
    std::memset(&info, 0, sizeof info);
    info.unitId = kRootUnitId;
    if (index == NParams()) {
        info.id = kBypassParamID;
        strings::toUtf16("Bypass", info.title, 128);
        strings::toUtf16("Bypass", info.shortTitle, 128);
        info.stepCount = 1;
        info.defaultNormalizedValue = 0.;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    const IParam* param = mParams[index].get();
    info.id = static_cast<ParamID>(index);
    strings::toUtf16(param->GetName(), info.title, 128);
    strings::toUtf16(param->GetName(), info.shortTitle, 128);
    strings::toUtf16(param->GetLabel(), info.units, 128);
    // The step count is one less than the number of values: a stepped range of 3 gives 3 steps and
    // 4 values. Zero means continuous.
    info.stepCount = param->GetStepped() ? static_cast<int32>(std::lround(param->GetRange())) : 0;
    info.defaultNormalizedValue = param->GetDefault(true);
    info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0;
    if (param->Type() == IParam::kTypeEnum)
        info.flags |= ParameterInfo::kIsList;
    return kResultOk;
}

// Formats the value passed in, not the parameter's current one, so the host can ask about values
// that are not set.
tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (!string)
        return kInvalidArgument;
    if (id == kBypassParamID) {
        strings::toUtf16(valueNormalized >= 0.5 ? "on" : "off", string, 128);
        return kResultOk;
    }
    const IParam* param = GetParam(static_cast<int>(id));
    if (!param || id >= static_cast<ParamID>(NParams()))
        return kInvalidArgument;
    WDL_String text;
    param->GetDisplay(valueNormalized, true, text);
    strings::toUtf16(text.Get(), string, 128);
    return kResultOk;
}

// The text is read as a plain value and then normalised. For Bypass the match is exact, so "On" is
// refused, and valueNormalized is left unchanged on failure.
tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string)
        return kInvalidArgument;
    const std::string text = strings::toUtf8(string, 128);
    if (id == kBypassParamID) {
        if (text == "on" || text == "1") {
            valueNormalized = 1.;
            return kResultOk;
        }
        if (text == "off" || text == "0") {
            valueNormalized = 0.;
            return kResultOk;
        }
        return kResultFalse;
    }
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    double value = 0.;
    if (!param)
        return kInvalidArgument;
    if (!param->StringToValue(text.c_str(), value))
        return kResultFalse;
    valueNormalized = param->ToNormalized(value);
    return kResultOk;
}

// Bypass switches at 0.5, as it does in process. A value for an unknown ID is returned unchanged.
ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (id == kBypassParamID)
        return valueNormalized >= 0.5 ? 1. : 0.;
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    return param ? param->FromNormalized(valueNormalized) : valueNormalized;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (id == kBypassParamID)
        return plainValue >= 0.5 ? 1. : 0.;
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    return param ? param->ToNormalized(plainValue) : plainValue;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
    if (id == kBypassParamID)
        return GetBypassed() ? 1. : 0.;
    const IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    // An unknown ID reads as 0, since this call has no way to report an error.
    return param ? param->GetNormalized() : 0.;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    if (id == kBypassParamID) {
        mBypassed.store(value >= 0.5, std::memory_order_relaxed);
        return kResultOk;
    }
    IParam* param = id < static_cast<ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    if (!param)
        return kInvalidArgument;
    param->SetNormalized(value);
    // Informs the editor directly rather than through the queue, which has process as its only
    // producer. The change came from the host, so this method makes no performEdit call.
    SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
    return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    if (handler == mComponentHandler)
        return kResultOk;
    // The new handler is referenced before the old one is released. The same handler was caught
    // above, so its count does not grow with repeated calls.
    if (handler)
        handler->addRef();
    if (mComponentHandler)
        mComponentHandler->release();
    mComponentHandler = handler;
    return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) {
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI())
        return nullptr;
    return CreateEditorView();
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

// ---------------------------------------------------------------- channel context

tresult IPlugVST3::setChannelContextInfos(IAttributeList* list) {
    if (!list)
        return kInvalidArgument;
    String128 name = {};
    // The size is given to getString in bytes (256), whereas toUtf8 takes it in characters (128).
    // An attribute the host leaves out keeps its last value.
    if (list->getString(ChannelContext::kChannelNameKey, name, sizeof name) == kResultOk)
        mChannelName.Set(strings::toUtf8(name, 128).c_str());
    int64 value = 0;
    if (list->getInt(ChannelContext::kChannelIndexKey, value) == kResultOk)
        mChannelIndex = static_cast<int>(value);
    if (list->getInt(ChannelContext::kChannelColorKey, value) == kResultOk)
        mChannelColor = static_cast<uint32>(value);
    return kResultOk;
}

// ---------------------------------------------------------------- host gestures

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mGestureDepth.size()))
        return;
    // Nested begins are counted so that the host sees one gesture: begin, begin, end, end gives
    // depths 1, 2, 1, 0, with beginEdit at the first call and endEdit at the last.
    if (mGestureDepth[paramIdx]++ == 0 && mComponentHandler)
        mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

// The gesture depth is not checked here; callers are expected to bracket this call with begin and
// end.
void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    if (paramIdx >= 0 && paramIdx < NParams() && mComponentHandler)
        mComponentHandler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    // An end without a begin is dropped. Counting it would leave the depth at -1, and the next
    // begin would then not reach the host.
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mGestureDepth.size()) ||
        mGestureDepth[paramIdx] == 0)
        return;
    if (--mGestureDepth[paramIdx] == 0 && mComponentHandler)
        mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx) { BeginInformHostOfParamChange(paramIdx); }

void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    param->SetNormalized(normalizedValue);
    // The host gets the value read back from the parameter, so both sides agree if SetNormalized
    // adjusted it.
    InformHostOfParamChange(paramIdx, param->GetNormalized());
    OnParamChangeUI(paramIdx, kUI);
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx) { EndInformHostOfParamChange(paramIdx); }

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, float x, float y) {
    if (!mComponentHandler || paramIdx < 0 || paramIdx >= NParams())
        return false;
    // The context menu interface is optional in a host; false tells the caller that no host menu
    // was shown.
    auto* handler3 = queryInterfaceAs<IComponentHandler3>(mComponentHandler);
    if (!handler3)
        return false;
    const ParamID id = static_cast<ParamID>(paramIdx);
    IContextMenu* menu = handler3->createContextMenu(GetActiveView(), &id);
    // The menu carries its own reference, so the handler can be released before the menu is used.
    handler3->release();
    if (!menu)
        return false;
    menu->popup(static_cast<UCoord>(std::lround(x)), static_cast<UCoord>(std::lround(y)));
    menu->release();
    return true;
}

} // namespace iplug

// The processor side of the wrapper: bus arrangements, processing setup and
// the audio callback. setBusArrangements, setupProcessing and the queries run
// on the main thread; process on the audio thread; setProcessing on either.

#include <algorithm>

#include "iplug/IPlugVST3.h"
#include "iplug/IPlugVST3Internal.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

SpeakerArrangement arrangementFor(int channels) { return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo; }

} // namespace

bool IPlugVST3::UpdateQueue::push(const ParamUpdate& u) noexcept {
    const unsigned head = mHead.load(std::memory_order_relaxed);
    const unsigned tail = mTail.load(std::memory_order_acquire);
    if (head - tail >= kCapacity)
        return false;
    mItems[head % kCapacity] = u;
    mHead.store(head + 1, std::memory_order_release);
    return true;
}

bool IPlugVST3::UpdateQueue::pop(ParamUpdate& u) noexcept {
    const unsigned tail = mTail.load(std::memory_order_relaxed);
    if (tail == mHead.load(std::memory_order_acquire))
        return false;
    u = mItems[tail % kCapacity];
    mTail.store(tail + 1, std::memory_order_release);
    return true;
}

void IPlugVST3::allocateBuffers(int frames) {
    frames = std::clamp(frames, 1, detail::kMaxSliceFrames);
    if (frames == mBufferFrames)
        return;
    mBufferFrames = frames;
    mBufferStore.assign(static_cast<size_t>(frames) * 2 * kMaxChannels, 0.);
    for (int c = 0; c < kMaxChannels; ++c) {
        mInPtrs[c] = mBufferStore.data() + static_cast<size_t>(c) * frames;
        mOutPtrs[c] = mBufferStore.data() + static_cast<size_t>(kMaxChannels + c) * frames;
    }
}

bool IPlugVST3::isAllowedIO(int nIn, int nOut) const {
    for (const auto& [in, out] : mAllowedIO)
        if (in == nIn && out == nOut)
            return true;
    return false;
}

// ---------------------------------------------------------------- IAudioProcessor

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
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

tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
        return kResultFalse;
    mSampleRate = setup.sampleRate;
    mBlockSize = setup.maxSamplesPerBlock;
    mRealtime = setup.processMode == kRealtime;
    allocateBuffers(setup.maxSamplesPerBlock);
    OnReset();
    return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state) noexcept {
    mProcessing = state != 0;
    if (!mProcessing)
        OnReset();
    return kResultOk;
}

tresult IPlugVST3::process(ProcessData& data) noexcept {
    applyParameterChanges(data.inputParameterChanges);
    readProcessContext(data.processContext);
    processAudio(data);
    return kResultOk;
}

void IPlugVST3::applyParameterChanges(IParameterChanges* changes) noexcept {
    if (!changes)
        return;
    // Automation: the last point of each queue, applied before the block.
    const int32 nQueues = changes->getParameterCount();
    for (int32 q = 0; q < nQueues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue)
            continue;
        const int32 nPoints = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.;
        if (nPoints <= 0 || queue->getPoint(nPoints - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        if (id == kBypassParamID) {
            mBypassed.store(value >= 0.5, std::memory_order_relaxed);
        } else if (id < static_cast<ParamID>(NParams())) {
            IParam* param = mParams[id].get();
            param->SetNormalized(value);
            mFromProcessor.push({static_cast<int>(id), param->GetNormalized()});
        }
    }
}

void IPlugVST3::readProcessContext(const ProcessContext* ctx) noexcept {
    if (ctx) {
        mTimeInfo.mSamplePos = static_cast<double>(ctx->projectTimeSamples);
        mTimeInfo.mTransportIsRunning = (ctx->state & ProcessContext::kPlaying) != 0;
        mTimeInfo.mTransportLoopEnabled = (ctx->state & ProcessContext::kCycleActive) != 0;
        if (ctx->state & ProcessContext::kTempoValid)
            mTimeInfo.mTempo = ctx->tempo;
        if (ctx->state & ProcessContext::kProjectTimeMusicValid)
            mTimeInfo.mPPQPos = ctx->projectTimeMusic;
        if (ctx->state & ProcessContext::kTimeSigValid) {
            mTimeInfo.mNumerator = ctx->timeSigNumerator;
            mTimeInfo.mDenominator = ctx->timeSigDenominator;
        }
    } else {
        mTimeInfo.mSamplePos = static_cast<double>(mFallbackSamplePos);
        mTimeInfo.mTransportIsRunning = false;
    }
}

void IPlugVST3::processAudio(ProcessData& data) noexcept {
    const int nFrames = std::max<int32>(0, data.numSamples);
    const bool is64 = data.symbolicSampleSize == kSample64;
    AudioBusBuffers* in = (data.numInputs > 0 && data.inputs) ? &data.inputs[0] : nullptr;
    AudioBusBuffers* out = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
    auto hasChannels = [&](AudioBusBuffers* bus) {
        return bus && (is64 ? bus->channelBuffers64 != nullptr : bus->channelBuffers32 != nullptr);
    };
    const int nIn = hasChannels(in) ? std::clamp<int32>(in->numChannels, 0, kMaxChannels) : 0;
    const int nOutHost = hasChannels(out) ? std::max<int32>(0, out->numChannels) : 0;
    const int nOut = std::min(nOutHost, static_cast<int>(kMaxChannels));
    mConnected[kInput] = nIn;
    mConnected[kOutput] = nOut;
    const bool bypassed = GetBypassed();

    if (nFrames == 0) {
        // A parameter flush: let the plug-in see the new values.
        if (!bypassed)
            ProcessBlock(mInPtrs, mOutPtrs, 0);
        return;
    }

    for (int done = 0; done < nFrames;) {
        const int len = std::min(nFrames - done, mBufferFrames);
        for (int c = 0; c < kMaxChannels; ++c) {
            sample* dst = mInPtrs[c];
            if (c < nIn && (is64 ? in->channelBuffers64[c] : static_cast<void*>(in->channelBuffers32[c]))) {
                if (is64) {
                    std::copy_n(in->channelBuffers64[c] + done, len, dst);
                } else {
                    const Sample32* src = in->channelBuffers32[c] + done;
                    for (int i = 0; i < len; ++i) dst[i] = src[i];
                }
            } else {
                std::fill_n(dst, len, 0.);
            }
        }
        if (bypassed) {
            for (int c = 0; c < kMaxChannels; ++c) std::copy_n(mInPtrs[c], len, mOutPtrs[c]);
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
                for (int i = 0; i < len; ++i) dst[done + i] = c < nOut ? static_cast<Sample32>(mOutPtrs[c][i]) : 0.f;
            }
        }
        done += len;
    }
    if (out)
        out->silenceFlags = 0;
    mFallbackSamplePos += nFrames;
}

uint32 IPlugVST3::getProcessContextRequirements() {
    return IProcessContextRequirements::kNeedTransportState | IProcessContextRequirements::kNeedTempo |
           IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedTimeSignature;
}

} // namespace iplug

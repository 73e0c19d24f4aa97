// The component side of the wrapper: buses, activation and the state the
// host stores with the project. Main thread.

#include <algorithm>

#include "iplug/IPlugVST3.h"
#include "vst3/strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// A state larger than this is not ours.
constexpr int kMaxStateBytes = 64 << 20;

} // namespace

// ---------------------------------------------------------------- IComponent

tresult IPlugVST3::getControllerClassId(TUID) { return kResultFalse; }

tresult IPlugVST3::setIoMode(IoMode) { return kResultOk; }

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
    const int32 bypassWord = GetBypassed() ? 1 : 0;
    chunk.Put(&bypassWord);
    int32 done = 0;
    while (done < chunk.Size()) {
        int32 written = 0;
        if (stream->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk || written <= 0)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

tresult IPlugVST3::setProcessorState(IBStream* stream) {
    if (!stream)
        return kInvalidArgument;
    IByteChunk chunk;
    uint8 buffer[4096];
    for (;;) {
        int32 got = 0;
        if (stream->read(buffer, sizeof buffer, &got) != kResultOk || got <= 0)
            break;
        chunk.PutBytes(buffer, std::min<int32>(got, sizeof buffer));
        if (chunk.Size() > kMaxStateBytes)
            return kResultFalse;
    }
    // A state this wrapper wrote ends in its bypass word (0 or 1) exactly where
    // the plug-in's reader stops. Anything else is no state it can read: it is
    // refused, and what the reader applied of it is put back. An empty stream
    // stays harmless.
    IByteChunk previous;
    const bool restorable = chunk.Size() > 0 && SerializeState(previous);
    const int pos = UnserializeState(chunk, 0);
    int32 bypassWord = 0;
    const bool framed = pos >= 0 && chunk.Get(&bypassWord, pos) == chunk.Size() && (bypassWord == 0 || bypassWord == 1);
    if (chunk.Size() > 0 && !framed) {
        if (restorable)
            UnserializeState(previous, 0);
        return kResultFalse;
    }
    if (framed)
        mBypassed.store(bypassWord == 1, std::memory_order_relaxed);
    return kResultOk;
}

} // namespace iplug

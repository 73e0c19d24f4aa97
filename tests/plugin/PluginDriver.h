#pragma once
// The real plug-in driven the way a host drives it: initialise, arrange,
// set up, process 32- or 64-bit buffers, tick the idle timer.

#include <gtest/gtest.h>

#include <vector>

#include "../platform/FakeHost.h"
#include "plugin/BrackmooreDeFeedback.h"

namespace tamberly::test {

struct PluginDriver {
    PluginDriver() : plug(new BrackmooreDeFeedback(iplug::InstanceInfo{})) {}
    ~PluginDriver() {
        if (initialized) {
            plug->setProcessing(false);
            plug->setActive(false);
            static_cast<IComponent*>(plug)->terminate();
        }
        plug->release();
    }
    PluginDriver(const PluginDriver&) = delete;

    IComponent* component() { return plug; }
    IAudioProcessor* processor() { return plug; }
    IEditController* controller() { return plug; }

    void initialize(FUnknown* context) {
        ASSERT_EQ(component()->initialize(context), kResultOk);
        initialized = true;
    }
    void start(int channels, int maxBlock, int32 sampleSize, double rate = 48000.) {
        if (!initialized)
            initialize(&host);
        SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ASSERT_EQ(processor()->setBusArrangements(&arr, 1, &arr, 1), kResultTrue);
        ProcessSetup setup{kRealtime, sampleSize, maxBlock, rate};
        ASSERT_EQ(processor()->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component()->setActive(true), kResultOk);
        ASSERT_EQ(processor()->setProcessing(true), kResultOk);
    }

    // One process call on prepared bus buffers.
    template <class T>
    tresult process(Buffers<T>& in, Buffers<T>& out, int frames, IParameterChanges* changes = nullptr) {
        AudioBusBuffers inBus, outBus;
        inBus.numChannels = static_cast<int32>(in.ptrs.size());
        outBus.numChannels = static_cast<int32>(out.ptrs.size());
        if constexpr (sizeof(T) == 8) {
            inBus.channelBuffers64 = in.ptrs.data();
            outBus.channelBuffers64 = out.ptrs.data();
        } else {
            inBus.channelBuffers32 = in.ptrs.data();
            outBus.channelBuffers32 = out.ptrs.data();
        }
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = sizeof(T) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.processContext = &context;
        data.inputParameterChanges = changes;
        return processor()->process(data);
    }

    HostApplication host{nullptr};
    ProcessContext context{};
    BrackmooreDeFeedback* plug;
    bool initialized = false;
};

} // namespace tamberly::test

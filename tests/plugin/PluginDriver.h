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
        ProcessCall<T> call(in, out, frames);
        call.data.processContext = &context;
        call.data.inputParameterChanges = changes;
        return processor()->process(call.data);
    }

    HostApplication host{nullptr};
    ProcessContext context{};
    BrackmooreDeFeedback* plug;
    bool initialized = false;
};

} // namespace tamberly::test

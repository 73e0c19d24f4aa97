#pragma once
// A plug-in instance driven the way a host drives it, with a probe subclass
// that records what the wrapper hands the plug-in.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "plugin/BrackmooreDeFeedback.h"

namespace tamberly::test {

// Halves the signal so that processed and bypassed audio differ.
class ProbePlug : public BrackmooreDeFeedback {
public:
    ProbePlug() : BrackmooreDeFeedback(iplug::InstanceInfo{}) {}
    void OnReset() override { ++resets; }
    void ProcessBlock(double** in, double** out, int n) noexcept override {
        ++blocks;
        frames.push_back(n);
        inputAtBlock = GetParam(::kInput)->Value();
        uiChangesAtBlock = static_cast<int>(uiChanges.size());
        for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
            for (int i = 0; i < n; ++i) out[c][i] = in[c][i] * 0.5;
    }
    void OnParamChangeUI(int idx, iplug::EParamSource source) override {
        uiChanges.push_back(idx);
        BrackmooreDeFeedback::OnParamChangeUI(idx, source);
    }
    void OnIdle() override { ++idles; }

    int resets = 0, blocks = 0, idles = 0, uiChangesAtBlock = 0;
    double inputAtBlock = 0.;
    std::vector<int> frames;
    std::vector<int> uiChanges;
};

struct Harness {
    Harness() : plug(new ProbePlug) {}
    ~Harness() {
        if (initialized)
            component()->terminate();
        plug->release();
    }
    Harness(const Harness&) = delete;

    IComponent* component() { return plug; }
    IAudioProcessor* processor() { return plug; }
    IEditController* controller() { return plug; }

    void initialize(FUnknown* context = nullptr) {
        ASSERT_EQ(component()->initialize(context), kResultOk);
        initialized = true;
    }
    tresult arrange(SpeakerArrangement in, SpeakerArrangement out) {
        return processor()->setBusArrangements(&in, 1, &out, 1);
    }
    void setup(int channels, int maxBlock, int32 sampleSize = kSample32, double rate = 48000.) {
        const SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        ASSERT_EQ(arrange(arr, arr), kResultTrue);
        ProcessSetup s{kRealtime, sampleSize, maxBlock, rate};
        ASSERT_EQ(processor()->setupProcessing(s), kResultOk);
        ASSERT_EQ(component()->setActive(true), kResultOk);
        ASSERT_EQ(processor()->setProcessing(true), kResultOk);
        this->sampleSize = sampleSize;
    }

    // One process call over a ramp signal; returns the output channels as doubles.
    std::vector<std::vector<double>> run(int channels, int frames, ParameterChanges* changes = nullptr,
                                         ProcessContext* context = nullptr) {
        return sampleSize == kSample64 ? runAs<double>(channels, frames, changes, context)
                                       : runAs<float>(channels, frames, changes, context);
    }
    // run at the sample size T.
    template <class T>
    std::vector<std::vector<double>> runAs(int channels, int frames, ParameterChanges* changes,
                                           ProcessContext* context) {
        Buffers<T> bi(channels, frames), bo(channels, frames);
        fill(bi.store);
        ProcessCall<T> call(bi, bo, frames);
        call.data.inputParameterChanges = changes;
        call.data.processContext = context;
        lastResult = processor()->process(call.data);
        std::vector<std::vector<double>> result(channels);
        for (int c = 0; c < channels; ++c) result[c].assign(bo.store[c].begin(), bo.store[c].end());
        return result;
    }
    // Input sample i of channel c.
    static double signal(int c, int i) { return (c == 0 ? 1. : -1.) * ((i % 97) / 128. - 0.375); }
    template <class T>
    static void fill(std::vector<std::vector<T>>& channels) {
        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < channels[c].size(); ++i)
                channels[c][i] = static_cast<T>(signal(static_cast<int>(c), static_cast<int>(i)));
    }

    std::vector<uint8_t> state() {
        MemoryStream s;
        EXPECT_EQ(component()->getState(&s), kResultOk);
        return {s.bytes().begin(), s.bytes().end()};
    }
    tresult setState(std::vector<uint8_t> bytes) {
        MemoryStream s(std::vector<char>(bytes.begin(), bytes.end()));
        return component()->setState(&s);
    }

    ProbePlug* plug;
    bool initialized = false;
    int32 sampleSize = kSample32;
    tresult lastResult = kResultOk;
};

} // namespace tamberly::test

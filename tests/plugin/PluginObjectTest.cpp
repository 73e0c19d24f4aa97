// The plug-in object as a whole: what a new instance starts with, its audio
// through the wrapper, its host glue and its preferences.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "../presets/TestFolder.h"
#include "PluginDriver.h"
#include "plugin/audio/AudioPath.h"
#include "support/AllocationCounter.h"

using namespace tamberly::test;

namespace {

const std::string kStatusLead = "Tamberly 0.13.0 \xC2\xB7 bleed: band gains \xC2\xB7 0 samples latency";

std::unique_ptr<BrackmooreDeFeedback> makePlug() {
    return std::make_unique<BrackmooreDeFeedback>(iplug::InstanceInfo{});
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A voice-like test signal, different on each channel.
double signal(int channel, int i) {
    const double t = i / 48000.0;
    return (channel ? 0.3 : 0.25) * std::sin(2 * std::numbers::pi * (220.0 + 30 * channel) * t) +
           0.05 * std::sin(2 * std::numbers::pi * 3100.0 * t + channel);
}

} // namespace

TEST(PluginObject, ANewInstanceStartsWithItsDefaults) {
    TestFolder folder;
    auto plug = makePlug();
    EXPECT_EQ(plug->accentIndex(), 5);
    EXPECT_EQ(plug->inputMode.load(), 0);
    EXPECT_FALSE(plug->diagnosticLogEnabled.load());
    EXPECT_EQ(plug->dawColour, -1);
    EXPECT_NE(plug->updateCheck, nullptr);
    EXPECT_NE(plug->updateWorker, nullptr);
    ASSERT_EQ(plug->NParams(), kNumParams);
    EXPECT_DOUBLE_EQ(plug->GetParam(kLowPass)->Value(), 20000.0);
    // The model status is written during construction, whatever the outcome.
    EXPECT_EQ(plug->modelStatus.rfind(kStatusLead, 0), 0u) << plug->modelStatus;
    // Outside a bundle the model comes from the source tree, when it is there.
    const bool inTree = std::filesystem::is_regular_file(TAMBERLY_SOURCE_DIR "/resources/band_gain_bin.bin");
    if (inTree && plug->audio->hasBleedModel()) {
        EXPECT_TRUE(endsWith(plug->modelStatus, " \xC2\xB7 model: band_gain_bin (source tree)")) << plug->modelStatus;
    } else if (!inTree) {
        EXPECT_TRUE(endsWith(plug->modelStatus,
                             " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, stream could not be read): passing through"))
            << plug->modelStatus;
    }
    EXPECT_EQ(plug->audio->hasBleedModel(), plug->modelStatus.find("MODEL MISSING") == std::string::npos);
}

TEST(PluginObject, InstancesTakeConsecutiveAnalysisSlots) {
    // In a process of its own, so that no earlier instance has taken a slot.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto first = makePlug();
            const uint64_t a = first->instanceNumber;
            first.reset();
            auto second = makePlug();
            std::exit(a == 0 && second->instanceNumber == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PluginObject, OutputGuardFollowsTheEnvironment) {
    TestFolder folder;
    const struct {
        const char* value; // null: unset
        bool guard;
    } cases[] = {{nullptr, true}, {"off", false}, {"OFF", true}, {"0", true}, {"", true}, {"off ", true}};
    for (const auto& c : cases) {
        ScopedEnv env("BRACKMOORE_OUTPUT_GUARD", c.value);
        auto plug = makePlug();
        EXPECT_EQ(plug->audio->outputGuardEnabled, c.guard) << (c.value ? c.value : "(unset)");
    }
}

TEST(PluginObject, LoggingSwitchedOnInThePreferencesStartsTheLog) {
    const struct {
        const char* file; // null: no file
        bool logging;
    } cases[] = {{nullptr, false}, {"logging=1\n", true}, {"logging=0\n", false}, {"LOGGING=1\n", false}};
    for (const auto& c : cases) {
        TestFolder folder;
        if (c.file)
            writeAll(folder.data() / "Tamberly" / "preferences.ini", c.file);
        auto plug = makePlug();
        EXPECT_EQ(plug->diagnosticLogEnabled.load(), c.logging) << (c.file ? c.file : "(no file)");
    }
}

TEST(PluginObject, SavingPreferencesWritesTheLogSwitch) {
    TestFolder folder;
    auto plug = makePlug();
    plug->diagnosticLogEnabled = true;
    plug->savePreferences();
    EXPECT_EQ(readAll(folder.data() / "Tamberly" / "preferences.ini"),
              "# Tamberly preferences. Belongs to this machine, not to any project.\nlogging=1\n");
    EXPECT_TRUE(makePlug()->diagnosticLogEnabled.load());
}

// At default parameters every stage is transparent: what comes out is the
// input as the chain's 32-bit samples, bit for bit, at every block size.
TEST(PluginObject, DefaultParametersPassTheFloatInputBitForBit) {
    TestFolder folder;
    const int blocks[] = {512, 37, 1, 256, 512, 100};
    for (int channels : {1, 2}) {
        for (int32 size : {kSample32, kSample64}) {
            PluginDriver d;
            d.start(channels, 512, size);
            int at = 0;
            for (int frames : blocks) {
                bool same = true;
                if (size == kSample32) {
                    Buffers<float> in(channels, frames), out(channels, frames);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < frames; ++i) in.store[c][i] = static_cast<float>(signal(c, at + i));
                    ASSERT_EQ(d.process(in, out, frames), kResultOk);
                    same =
                        std::memcmp(&in.store[0][0], &out.store[0][0], frames * sizeof(float)) == 0 &&
                        (channels == 1 || std::memcmp(&in.store[1][0], &out.store[1][0], frames * sizeof(float)) == 0);
                } else {
                    Buffers<double> in(channels, frames), out(channels, frames);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < frames; ++i) in.store[c][i] = signal(c, at + i);
                    ASSERT_EQ(d.process(in, out, frames), kResultOk);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < frames; ++i)
                            same = same && out.store[c][i] == static_cast<double>(static_cast<float>(in.store[c][i]));
                }
                EXPECT_TRUE(same) << channels << " channel(s), " << (size == kSample32 ? 32 : 64)
                                  << "-bit, block at frame " << at;
                at += frames;
            }
            EXPECT_EQ(d.plug->audio->channelPathMode.load(), channels == 1 ? 0 : 1);
        }
    }
}

TEST(PluginObject, ProcessingAllocatesNothing) {
    TestFolder folder;
    PluginDriver d;
    // Every stage awake, so that no branch of the chain is skipped.
    const struct {
        int index;
        double plain;
    } busy[] = {{kBleedReduction, 100}, {kFeedbackReduction, 100}, {kHighPass, 90},     {kLowPass, 15000}, {kAir, 60},
                {kRideStrength, 6},     {kSaturation, 50},         {kTopSaturation, 40}};
    for (const auto& b : busy)
        d.controller()->setParamNormalized(b.index, d.plug->GetParam(b.index)->ToNormalized(b.plain));
    d.plug->diagnosticLogEnabled = true; // the log capture runs too
    d.start(2, 256, kSample32);
    Buffers<float> in(2, 256), out(2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) in.store[c][i] = static_cast<float>(signal(c, i));
    ParameterChanges automation;
    automation.add(::kInput, 0, d.plug->GetParam(::kInput)->ToNormalized(3.0));
    AllocationScope scope;
    for (int block = 0; block < 200; ++block) d.process(in, out, 256, &automation);
    EXPECT_EQ(scope.count(), 0u);
}

TEST(PluginObject, ResetPreparesTheAudioPathAtTheHostRate) {
    TestFolder folder;
    PluginDriver d;
    d.start(1, 64, kSample32, 44100.);
    EXPECT_EQ(d.plug->audio->sampleRate, 44100.);
    EXPECT_EQ(d.plug->audio->guardDryFrames, 64);
    EXPECT_EQ(d.plug->audio->guardDryChannels, 2);
    EXPECT_FALSE(d.plug->audio->dspPrepareFailed.load());
}

TEST(PluginObject, TheHostsPositionAndTransportReachTheLog) {
    TestFolder folder;
    PluginDriver d;
    d.plug->diagnosticLogEnabled = true;
    d.start(1, 4800, kSample32);
    d.context.state = ProcessContext::kPlaying;
    d.context.projectTimeSamples = 96000;
    Buffers<float> in(1, 4800), out(1, 4800);
    ASSERT_EQ(d.process(in, out, 4800), kResultOk); // 0.1 s: one status event
    brackmoore::plugin::DetectionLog::Event event;
    ASSERT_TRUE(d.plug->detectionLog.pop(event));
    EXPECT_EQ(event.kind, brackmoore::plugin::DetectionLog::Event::Kind::status);
    EXPECT_EQ(event.playheadSeconds, 2.0);
    EXPECT_TRUE(event.transport);
}

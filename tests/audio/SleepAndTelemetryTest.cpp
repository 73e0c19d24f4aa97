#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/AudioPathHarness.h"

namespace {

using namespace tamberly::test::audio;

// Runs `blocks` blocks of 256 frames of a steady voice on both channels.
void runVoice(Harness& h, int blocks, std::uint32_t seed = 3) {
    const auto in0 = voice(256 * static_cast<std::size_t>(blocks), 0.3, seed);
    const auto in1 = voice(in0.size(), 0.25, seed + 1);
    std::vector<double> out0, out1;
    h.run(in0, in1, out0, out1, 256);
}

void emptyBlock(Harness& h) {
    std::vector<double> none(1), out0(1), out1(1);
    h.block(none, none, out0, out1, 0, 0);
}

TEST(StageSleep, AStageFallingAsleepIsResetOnceAndThenSkipped) {
    struct Case {
        const char* what;
        int param;
        std::function<bool(const AudioPath&)> asleep;
        std::function<bool(const AudioPath&)> atRest; // the stage's reset state
    };
    const Case cases[] = {
        {"feedback", kFeedbackReduction, [](const AudioPath& p) { return p.feedbackAsleep; },
         [](const AudioPath& p) { return p.notchController.sampleClock == 0; }},
        {"bleed gate", kBleedReduction, [](const AudioPath& p) { return p.bleedGateAsleep; },
         [](const AudioPath& p) { return p.bandGainGate.analysesRun == 0; }},
        {"saturation", kSaturation, [](const AudioPath& p) { return p.saturationAsleep; },
         [](const AudioPath& p) { return p.saturation.smoothedAmount == 0.0f && p.saturation.channelAgrees(1); }},
        {"air", kAir, [](const AudioPath& p) { return p.airAsleep; },
         [](const AudioPath& p) { return p.levelAir.enable == 0.0 && p.levelAir.channelAgrees(1); }},
        {"rider", kRideStrength, [](const AudioPath& p) { return p.riderAsleep; },
         [](const AudioPath& p) { return p.rider.gainDb == 0.0f && p.voiceTracker.count == 0; }},
    };
    for (const Case& c : cases) {
        Harness h;
        h.loadRandomModel();
        h.params = busyParams();
        h.prepare(256);
        runVoice(h, 100);
        ASSERT_FALSE(c.asleep(*h.path)) << c.what;
        ASSERT_FALSE(c.atRest(*h.path)) << c.what;
        h.params[static_cast<std::size_t>(c.param)] = 0;
        // Within ten seconds every ramp and glide has ended and the stage sleeps from its reset state.
        bool slept = false;
        for (int i = 0; i < 1900 && !slept; ++i) {
            runVoice(h, 1, 100 + static_cast<std::uint32_t>(i));
            slept = c.asleep(*h.path);
        }
        ASSERT_TRUE(slept) << c.what;
        EXPECT_TRUE(c.atRest(*h.path)) << c.what;
        runVoice(h, 20, 9);
        EXPECT_TRUE(c.asleep(*h.path)) << c.what;
        EXPECT_TRUE(c.atRest(*h.path)) << c.what << ": skipped while asleep";
    }
}

TEST(StageSleep, TheKeyedGateSleepsWhenAirAndRiderBothDo) {
    Harness h;
    h.params[kAir] = 60;
    h.params[kRideStrength] = 6;
    h.params[kVoiceFloor] = -70;
    h.prepare(256);
    runVoice(h, 40);
    EXPECT_FALSE(h.path->keyedGateAsleep);
    EXPECT_LT(h.path->keyedGate.openness, 1.0f) << "the gate is running";
    h.params[kAir] = 0;
    h.params[kRideStrength] = 0;
    runVoice(h, 3000); // the ride needs some seconds to glide back to exactly 0 dB
    ASSERT_TRUE(h.path->airAsleep && h.path->riderAsleep);
    EXPECT_TRUE(h.path->keyedGateAsleep);
    EXPECT_EQ(h.path->keyedGate.openness, 1.0f);
    EXPECT_EQ(h.path->keyedGate.envelope, 0.0f);
}

// The rider hears of an engaged notch from the block that follows it, and of
// none once the feedback stage falls asleep and is reset.
TEST(StageSleep, TheRiderSeesTheNotchesAsTheBlockStarts) {
    Harness h;
    h.params[kFeedbackReduction] = 50;
    h.params[kRideStrength] = 6;
    h.prepare(256);
    runVoice(h, 10);
    ASSERT_GT(h.path->notchController.sampleClock, 0u);
    EXPECT_FALSE(h.path->rider.notchesActive);
    auto& n = h.path->notchController.banks[0].notches[0];
    n.frequencyHz = 2000;
    n.depthDb = 9;
    n.mix = 1;
    emptyBlock(h);
    emptyBlock(h);
    EXPECT_TRUE(h.path->rider.notchesActive);
    h.params[kFeedbackReduction] = 0;
    emptyBlock(h);
    ASSERT_TRUE(h.path->feedbackAsleep);
    EXPECT_FALSE(h.path->rider.notchesActive);
}

TEST(Telemetry, BlockEndReadingsFollowTheirFormulas) {
    struct Notch {
        float hz, depth, mix;
    };
    struct Case {
        const char* what;
        float powerIn, powerOut, weightedRideDb;
        std::vector<Notch> notches;
        float bleedMeter, feedbackMeter, rideMeter, notchHz;
        int count;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0, {}, 0, 0, 0.5f, 0, 0},
        {"10 dB bleed cut, +6 dB ride", 1e-2f, 1e-3f, 6, {}, 10.0f / 24.0f, 0, 0.75f, 0, 0},
        {"bleed stage raising the level", 1e-3f, 1e-2f, -12, {}, 0, 0, 0, 0, 0},
        {"more than 24 dB cut", 1e-2f, 1e-6f, 30, {}, 1, 0, 1, 0, 0},
        {"silent input", 1e-10f, 1e-12f, 0, {}, 0, 0, 0.5f, 0, 0},
        {"two notches", 0, 0, 0, {{500, 6, 1}, {1200, 9, 1}}, 0, 0.5f, 0.5f, 1200, 2},
        {"tie: the lower slot wins", 0, 0, 0, {{700, 9, 1}, {900, 9, 1}}, 0, 0.5f, 0.5f, 700, 2},
        {"a faded notch is not counted", 0, 0, 0, {{800, 18, 0.01f}, {2000, 3, 1}}, 0, 1.0f / 6.0f, 0.5f, 2000, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        h.params[kFeedbackReduction] = 50; // awake: the banks are not reset
        h.prepare(256);
        emptyBlock(h);
        AudioPath& p = *h.path;
        p.bleedPowerIn = c.powerIn;
        p.bleedPowerOut = c.powerOut;
        p.rider.weightedGainDb = c.weightedRideDb;
        for (std::size_t k = 0; k < c.notches.size(); ++k) {
            auto& n = p.notchController.banks[0].notches[k];
            n.frequencyHz = c.notches[k].hz;
            n.depthDb = c.notches[k].depth;
            n.mix = c.notches[k].mix;
        }
        emptyBlock(h);
        EXPECT_FLOAT_EQ(p.bleedReductionMeter.load(), c.bleedMeter) << c.what;
        EXPECT_FLOAT_EQ(p.feedbackReductionMeter.load(), c.feedbackMeter) << c.what;
        EXPECT_FLOAT_EQ(p.rideMeter.load(), c.rideMeter) << c.what;
        EXPECT_EQ(p.notchFrequencyHz.load(), c.notchHz) << c.what;
        EXPECT_EQ(p.notchCount.load(), c.count) << c.what;
        EXPECT_EQ(p.vocalLevelDb.load(), -96.0f) << c.what << ": no level before 0.3 s";
    }
}

} // namespace

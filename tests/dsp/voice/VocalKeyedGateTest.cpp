#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VoiceTestSupport.h"
#include "dsp/voice/VocalKeyedGate.h"

using namespace brackmoore::dsp;
using namespace voicetest;

namespace {

// The chain's preparation: floor 0 dB, so the gate only measures.
VocalKeyedGate chainGate(float rate = 48000.0f) {
    VocalKeyedGate g;
    VocalKeyedGate::Settings s;
    s.sampleRate = rate;
    s.floorDb = 0.0f;
    g.prepare(s);
    return g;
}

void feed(VocalKeyedGate& g, const std::vector<float>& key) {
    for (float k : key) g.processSample(k, k);
}

constexpr float kRate = 48000.0f;
std::size_t samples(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

} // namespace

TEST(VocalKeyedGate, PreparationValues) {
    const VocalKeyedGate g = chainGate();
    EXPECT_FLOAT_EQ(g.attackPole, std::exp(-1.0f / 240.0f));
    EXPECT_FLOAT_EQ(g.releasePole, std::exp(-1.0f / 5760.0f));
    EXPECT_FLOAT_EQ(g.openAttackCoef, 1.0f - std::exp(-1.0f / 96.0f));
    EXPECT_FLOAT_EQ(g.openReleaseCoef, 1.0f - std::exp(-1.0f / 24000.0f));
    EXPECT_FLOAT_EQ(g.peakDecayFactor, std::exp(-1.0f / 96000.0f));
    EXPECT_EQ(g.floorGain, 1.0f);
    EXPECT_EQ(g.holdSamples, 12000u);
    const VocalKeyedGate slow = chainGate(0.0f); // no rate: one sample per second
    EXPECT_EQ(slow.holdSamples, 0u);
    EXPECT_EQ(slow.attackPole, std::exp(-1.0f));
}

TEST(VocalKeyedGate, OpennessRisesHoldsAndFalls) {
    // Close the gate (unkeyed for long), then a keyed tone, then the key drops away.
    VocalKeyedGate g = chainGate();
    g.keyed = false;
    feed(g, sine(300.0, 0.2, samples(4.0)));
    ASSERT_LT(g.openness, 0.01f);

    g.keyed = true;
    const std::vector<float> tone = sine(300.0, 0.2, samples(2.0));
    feed(g, std::vector<float>(tone.begin(), tone.begin() + static_cast<long>(samples(0.03))));
    EXPECT_GT(g.openness, 0.95f); // fast rise (2 ms)

    feed(g, std::vector<float>(tone.begin(), tone.begin() + static_cast<long>(samples(1.0))));
    EXPECT_GT(g.openness, 0.97f); // a steady keyed tone stays open
    const float open = g.openness;

    g.keyed = false;
    const struct {
        double after; // seconds since the key went away
        double expected;
        double tolerance;
    } steps[] = {
        {0.1, open, 1e-6},                         // held
        {0.24, open, 1e-6},                        // still held
        {0.25 + 0.5, open * std::exp(-1.0), 0.01}, // then a 0.5 s fall
        {0.25 + 1.0, open * std::exp(-2.0), 0.01},
    };
    double done = 0.0;
    for (const auto& s : steps) {
        feed(g, std::vector<float>(samples(s.after - done), 0.2f));
        done = s.after;
        EXPECT_NEAR(g.openness, s.expected, s.tolerance) << s.after << " s after the key";
    }
}

TEST(VocalKeyedGate, EightDecibelDropDipsTowardHalfThenRecovers) {
    VocalKeyedGate g = chainGate();
    feed(g, sine(300.0, 0.3, samples(1.0)));
    const double quieter = 0.3 * std::pow(10.0, -8.0 / 20.0);
    const std::vector<float> after = sine(300.0, quieter, samples(8.0));
    float lowest = 1.0f;
    for (std::size_t i = 0; i < after.size(); ++i) {
        g.processSample(after[i], after[i]);
        if (i < samples(2.0))
            lowest = std::min(lowest, g.openness);
    }
    EXPECT_GT(lowest, 0.45f);
    EXPECT_LT(lowest, 0.75f);    // held 0.25 s, then falling slowly toward 0.5 while the peak decays
    EXPECT_GT(g.openness, 0.9f); // the peak decayed toward the new level
}

TEST(VocalKeyedGate, SamplesAndKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float x, key, expected;
    } cases[] = {
        {"finite sample passes at floor 0 dB", 0.37f, 0.37f, 0.37f},
        {"huge sample passes", 1e30f, 0.0f, 1e30f},
        {"negative sample passes", -0.9f, 0.5f, -0.9f},
        {"NaN sample gives 0", nan, 0.1f, 0.0f},
        {"infinite sample gives 0", -inf, 0.1f, 0.0f},
        {"NaN key is silence", 0.25f, nan, 0.25f},
    };
    for (const auto& c : cases) {
        VocalKeyedGate g = chainGate();
        EXPECT_EQ(g.processSample(c.x, c.key), c.expected) << c.name;
        EXPECT_TRUE(std::isfinite(g.envelope)) << c.name;
    }
    VocalKeyedGate g = chainGate();
    for (int i = 0; i < 100; ++i) g.processSample(0.0f, nan);
    EXPECT_EQ(g.envelope, 0.0f);
}

TEST(VocalKeyedGate, FloorScalesTheClosedGate) {
    VocalKeyedGate g;
    VocalKeyedGate::Settings s; // construction floor -6 dB
    g.prepare(s);
    EXPECT_NEAR(g.floorGain, 0.501187f, 1e-5f);
    g.keyed = false;
    g.openness = 0.0f;
    EXPECT_NEAR(g.processSample(1.0f, 0.0f), g.floorGain, 1e-6f);
}

TEST(VocalKeyedGate, ResetStateAsListed) {
    VocalKeyedGate g = chainGate();
    feed(g, sine(300.0, 0.3, 4800));
    g.keyed = false;
    feed(g, std::vector<float>(100, 0.1f));
    const VocalKeyedGate before = g;
    g.reset();
    EXPECT_EQ(g.envelope, 0.0f);
    EXPECT_EQ(g.peak, 0.0f);
    EXPECT_EQ(g.openness, 1.0f);
    EXPECT_EQ(g.holdCounter, 0u);
    EXPECT_FALSE(g.keyed); // left as the processor wrote it
    EXPECT_EQ(g.attackPole, before.attackPole);
    EXPECT_EQ(g.holdSamples, before.holdSamples);

    InDirtyStorage<VocalKeyedGate> a(0xAA), b(0x55);
    *a = chainGate();
    *b = chainGate();
    feed(*a, sine(200.0, 0.1, 1000));
    feed(*b, sine(200.0, 0.1, 1000));
    EXPECT_TRUE(sameBytes(*a, *b));
}

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "plugin/LevelTracking.h"
#include "plugin/VocalRider.h"

using brackmoore::plugin::LevelTracker;
using brackmoore::plugin::VocalRider;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 64;

// The rider as the processing block drives it: a per-block step, then per
// sample the voice tracker update and the ride gain.
struct RiderHarness {
    LevelTracker voice;
    VocalRider rider;
    float levelDb = -30.0f;
    float openness = 1.0f;
    bool notches = false;
    double seconds = 0.0;
    float largestStepDb = 0.0f;
    bool sleepWanted = false;

    RiderHarness(float strengthDb, float targetDb) {
        voice.prepare(kRate, {0.15f, 0.5f, 0.15f, -96.0f});
        rider.prepare(kRate);
        rider.strengthDb = strengthDb;
        rider.targetDb = targetDb;
    }

    // Runs whole blocks for `duration` seconds; `perSample` sees each applied gain.
    void run(double duration, const std::function<void(float)>& perSample = {}) {
        const int blocks = static_cast<int>(std::lround(duration * kRate / kBlock));
        const float a = std::pow(10.0f, levelDb / 20.0f);
        for (int b = 0; b < blocks; ++b) {
            rider.notchesActive = notches;
            sleepWanted = rider.blockStep(voice);
            for (int i = 0; i < kBlock; ++i) {
                voice.update(i % 2 ? a : -a, openness);
                const float before = rider.gainDb;
                const float g = rider.sampleStep(openness);
                largestStepDb = std::max(largestStepDb, std::fabs(rider.gainDb - before));
                if (perSample)
                    perSample(g);
            }
        }
        seconds += blocks * kBlock / static_cast<double>(kRate);
    }
};

} // namespace

TEST(VocalRider, SteadyVoiceReachesTheRideAndMeter) {
    const struct {
        float levelDb, strengthDb, targetDb;
        float gainDb, meter;
    } cases[] = {
        {-30.0f, 6.0f, -20.0f, 6.0f, 0.75f},   // 10 dB below: limited to +strength
        {-10.0f, 6.0f, -20.0f, -9.0f, 0.125f}, // 10 dB above: limited to -1.5 x strength
        {-26.0f, 12.0f, -20.0f, 6.0f, 0.75f},  // within range both ways
        {-14.0f, 12.0f, -20.0f, -6.0f, 0.25f}, {-20.0f, 6.0f, -20.0f, 0.0f, 0.5f}, // on target
        {-50.0f, 24.0f, -20.0f, 24.0f, 1.0f},                                      // meter shows +12 dB or more as full
        {-5.0f, 24.0f, -30.0f, -25.0f, 0.0f},                                      // and -12 dB or less as empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "voice " << c.levelDb << " strength " << c.strengthDb << " target "
                                        << c.targetDb);
        RiderHarness h(c.strengthDb, c.targetDb);
        h.levelDb = c.levelDb;
        h.run(15.0);
        EXPECT_TRUE(h.rider.levelValid);
        EXPECT_NEAR(h.rider.targetGainDb, c.gainDb, 0.01f);
        EXPECT_NEAR(h.rider.gainDb, c.gainDb, 0.01f);
        EXPECT_NEAR(h.rider.weightedGainDb, c.gainDb, 0.01f);
        EXPECT_NEAR(h.rider.gain, std::pow(10.0f, c.gainDb / 20.0f), 0.002f);
        EXPECT_NEAR(h.rider.rideMeter(), c.meter, 0.001f);
        EXPECT_LE(h.largestStepDb, 24.0f / kRate + 2e-6f); // plus float rounding of the sum
    }
}

TEST(VocalRider, RisesWithItsTimeConstantAndFallsNoFasterThan24DbPerSecond) {
    // Up: +6 dB target from the first valid block (0.15 s of voice), 1.1 s time constant.
    RiderHarness up(6.0f, -20.0f);
    up.levelDb = -30.0f;
    while (!up.rider.levelValid) up.run(kBlock / kRate);
    const float validAt = static_cast<float>(up.seconds);
    up.run(1.1);
    EXPECT_NEAR(up.rider.gainDb,
                6.0f * (1.0f - std::exp(-(static_cast<float>(up.seconds) - validAt + kBlock / kRate) / 1.1f)), 0.1f);

    // Down: 16 dB above the target with strength 24: the rate limit holds the fall at 24 dB/s.
    RiderHarness down(24.0f, -20.0f);
    down.levelDb = -4.0f;
    while (!down.rider.levelValid) down.run(kBlock / kRate);
    down.run(0.25);
    EXPECT_NEAR(down.rider.gainDb, -6.0f, 0.05f);
}

TEST(VocalRider, WeightHoldsThenReleasesWhenTheVoiceStops) {
    RiderHarness h(6.0f, -20.0f);
    h.run(6.0);
    ASSERT_GT(h.rider.voiceWeight, 0.999f);
    h.openness = 0.2f;
    const struct {
        double after;
        float weight;
        float tolerance;
    } steps[] = {{0.08, 1.0f, 0.002f}, {0.1 + 0.06, std::exp(-1.0f), 0.03f}, {0.1 + 0.3, std::exp(-5.0f), 0.01f}};
    double done = 0.0;
    for (const auto& s : steps) {
        h.run(s.after - done);
        done = s.after;
        EXPECT_NEAR(h.rider.voiceWeight, s.weight, s.tolerance) << s.after;
        EXPECT_NEAR(h.rider.weightedGainDb, h.rider.gainDb * h.rider.voiceWeight, 1e-4f);
    }
}

TEST(VocalRider, EngagedNotchNeverRaisesTheRide) {
    RiderHarness quiet(6.0f, -20.0f); // wants +6 dB
    quiet.notches = true;
    quiet.levelDb = -30.0f;
    quiet.run(3.0);
    EXPECT_EQ(quiet.rider.gainDb, 0.0f);
    EXPECT_EQ(quiet.rider.weightedGainDb, 0.0f);
    EXPECT_EQ(quiet.rider.gain, 1.0f);

    RiderHarness loud(6.0f, -20.0f); // wants -9 dB: lowering is still allowed
    loud.notches = true;
    loud.levelDb = -10.0f;
    loud.run(5.0);
    EXPECT_NEAR(loud.rider.gainDb, -9.0f, 0.01f);
}

TEST(VocalRider, StrengthZeroGlidesToExactlyZeroThenSleeps) {
    RiderHarness h(6.0f, -20.0f);
    h.run(3.0);
    EXPECT_FALSE(h.sleepWanted);
    h.rider.strengthDb = 0.0f;
    h.run(6.0);
    EXPECT_EQ(h.rider.targetGainDb, 0.0f);
    EXPECT_EQ(h.rider.gainDb, 0.0f);
    h.run(kBlock / kRate); // the next block's step sees the settled ride
    EXPECT_TRUE(h.sleepWanted);
}

TEST(VocalRider, FirstValidBlockHasNoCrestBoostAndPrepareClears) {
    RiderHarness h(6.0f, -20.0f);
    std::optional<float> level;
    while (!h.rider.levelValid) {
        level = h.voice.levelDb(); // what the next block step sees
        h.run(kBlock / kRate);
    }
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(h.rider.levelEstimateDb, *level);
    EXPECT_GE(h.rider.crestAverageDb, 0.0f);

    h.run(2.0);
    h.rider.prepare(kRate);
    EXPECT_EQ(h.rider.targetDb, -20.0f);
    EXPECT_EQ(h.rider.gainDb, 0.0f);
    EXPECT_EQ(h.rider.crestAverageDb, -1.0f);
    EXPECT_EQ(h.rider.gain, 1.0f);
    EXPECT_EQ(h.rider.strengthDb, 6.0f); // left for the next block
    EXPECT_EQ(h.rider.holdSamples, 4800);
    EXPECT_FLOAT_EQ(h.rider.maxStepDb, 24.0f / kRate);
}

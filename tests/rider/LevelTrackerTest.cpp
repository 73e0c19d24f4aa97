#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/LevelTracking.h"

using brackmoore::plugin::decideVoiceFloor;
using brackmoore::plugin::LevelTracker;

namespace {

constexpr float kRate = 48000.0f;

LevelTracker tracker(float powerTime, float threshold, float readyTime) {
    LevelTracker t;
    t.prepare(kRate, {powerTime, threshold, readyTime, -96.0f});
    return t;
}

// A square wave of the given level: its mean square is exactly that level.
void feedLevel(LevelTracker& t, float levelDb, float seconds, float weight = 1.0f) {
    const float a = std::pow(10.0f, levelDb / 20.0f);
    const int n = static_cast<int>(seconds * kRate);
    for (int i = 0; i < n; ++i) t.update(i % 2 ? a : -a, weight);
}

} // namespace

TEST(LevelTracker, ConfigurationAsPrepared) {
    const LevelTracker t = tracker(0.4f, 0.5f, 0.3f);
    EXPECT_FLOAT_EQ(t.floorPower, 2.5118843e-10f);
    EXPECT_FLOAT_EQ(t.powerCoef, 1.0f - std::exp(-1.0f / 19200.0f));
    EXPECT_FLOAT_EQ(t.peakAttackCoef, 1.0f - std::exp(-1.0f / 48.0f));
    EXPECT_EQ(t.readySamples, 14400u);
    EXPECT_EQ(t.count, 0u);
    LevelTracker none;
    none.prepare(0.0f, {0.05f, -1.0f, 0.02f, -96.0f}); // no sample rate: S = 1
    EXPECT_EQ(none.sampleRate, 1.0f);
    EXPECT_EQ(none.readySamples, 0u);
}

TEST(LevelTracker, LevelOnceReadyAndAboveTheFloor) {
    const struct {
        const char* name;
        float levelDb;
        float seconds;
        float weight;
        bool hasLevel;
        float expectedDb;
    } cases[] = {
        {"steady -30 dB after 3 s", -30.0f, 3.0f, 1.0f, true, -30.0f},
        {"steady -6 dB after 3 s", -6.0f, 3.0f, 1.0f, true, -6.0f},
        {"not yet ready (0.25 s of 0.3 s)", -20.0f, 0.25f, 1.0f, false, 0.0f},
        {"below the -96 dB floor", -110.0f, 3.0f, 1.0f, false, 0.0f},
        {"weight at the threshold does not count", -20.0f, 3.0f, 0.5f, false, 0.0f},
        {"weight above the threshold counts", -20.0f, 3.0f, 0.51f, true, -20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTracker t = tracker(0.4f, 0.5f, 0.3f);
        feedLevel(t, c.levelDb, c.seconds, c.weight);
        const auto level = t.levelDb();
        ASSERT_EQ(level.has_value(), c.hasLevel);
        float out = 123.0f;
        EXPECT_EQ(t.levelDb(out), c.hasLevel);
        EXPECT_EQ(out, c.hasLevel ? *level : 123.0f);
        if (c.hasLevel) {
            EXPECT_NEAR(*level, c.expectedDb, 0.01f);
            EXPECT_NEAR(t.peakDb(), c.expectedDb, 0.01f);
        }
    }
}

TEST(LevelTracker, NonFiniteSamplesCountAsSilenceAndCountSaturates) {
    LevelTracker t = tracker(0.05f, -1.0f, 0.02f);
    feedLevel(t, -20.0f, 0.5f);
    for (int i = 0; i < 48000; ++i) t.update(std::numeric_limits<float>::quiet_NaN(), 1.0f);
    EXPECT_TRUE(std::isfinite(t.power));
    EXPECT_FALSE(t.levelDb().has_value()); // a second of silence: far below the floor
    t.count = LevelTracker::kCountLimit - 1;
    t.update(0.1f, 1.0f);
    t.update(0.1f, 1.0f);
    EXPECT_EQ(t.count, LevelTracker::kCountLimit);
}

TEST(LevelTracker, HugeFiniteSamplesDoNotLoseTheLevel) {
    LevelTracker t = tracker(0.05f, -1.0f, 0.02f);
    feedLevel(t, -20.0f, 0.5f);
    for (float huge : {1e20f, -std::numeric_limits<float>::max()}) t.update(huge, 1.0f);
    EXPECT_TRUE(std::isfinite(t.power));
    feedLevel(t, -20.0f, 3.0f); // the loud reading decays with the power time constant
    ASSERT_TRUE(t.levelDb().has_value());
    EXPECT_NEAR(*t.levelDb(), -20.0f, 0.01f);
}

TEST(LevelTracker, FloorTrackerFallsAbout87DbPerSecondInSilence) {
    LevelTracker t = tracker(0.05f, -1.0f, 0.02f);
    feedLevel(t, -20.0f, 1.0f);
    for (int i = 0; i < 4800; ++i) t.update(0.0f, 1.0f); // 0.1 s
    ASSERT_TRUE(t.levelDb().has_value());
    EXPECT_NEAR(*t.levelDb(), -20.0f - 8.69f, 0.05f);
}

TEST(VoiceFloorDecision, HysteresisOfThreeDecibels) {
    const struct {
        float levelDb;
        float floorDb;
        bool previous;
        bool expected;
    } cases[] = {
        {-40.0f, -50.0f, false, true},  // above the floor
        {-50.0f, -50.0f, false, false}, // at the floor: in the band, keeps false
        {-50.0f, -50.0f, true, true},   // ... and keeps true
        {-52.9f, -50.0f, true, true},   // just inside the band
        {-53.5f, -50.0f, true, false},  // more than 3 dB below
        {-79.0f, -80.0f, false, true},  // minimum floor keys anything above it
    };
    for (const auto& c : cases) {
        LevelTracker t = tracker(0.05f, -1.0f, 0.02f);
        feedLevel(t, c.levelDb, 1.0f);
        EXPECT_EQ(decideVoiceFloor(t, c.floorDb, c.previous), c.expected)
            << c.levelDb << " vs floor " << c.floorDb << " previous " << c.previous;
    }
    LevelTracker silent = tracker(0.05f, -1.0f, 0.02f);
    EXPECT_FALSE(decideVoiceFloor(silent, -80.0f, true)); // no level: no voice
}

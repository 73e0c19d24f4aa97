#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>

#include "plugin/SafetyLimiter.h"

using brackmoore::plugin::SafetyLimiter;

namespace {

constexpr float kCeiling = 0.96605086f;

SafetyLimiter prepared() {
    SafetyLimiter l;
    l.prepare(48000.0f);
    return l;
}

float sineAt(int i, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / 48000.0));
}

} // namespace

TEST(SafetyLimiter, PreparedValues) {
    const SafetyLimiter l = prepared();
    EXPECT_FLOAT_EQ(l.ceiling, kCeiling);
    EXPECT_FLOAT_EQ(l.threshold, 0.96122062f);
    EXPECT_FLOAT_EQ(l.attackCoef, 1.0f - std::exp(-1.0f / 38.4f));
    EXPECT_FLOAT_EQ(l.releaseCoef, 1.0f - std::exp(-1.0f / 7200.0f));
    EXPECT_EQ(l.gain, 1.0f);
    EXPECT_EQ(l.envelope, 0.0f);
}

TEST(SafetyLimiter, NoSamplePassesTheCeilingOnHotSignals) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 30.0f);
    const struct {
        const char* name;
        std::function<void(int, float*)> frame;
    } cases[] = {
        {"0 dBFS sine", [](int i, float* f) { f[0] = f[1] = sineAt(i, 1000.0, 1.0); }},
        {"+24 dB on a full-scale sine", [](int i, float* f) { f[0] = f[1] = sineAt(i, 220.0, 15.848932); }},
        {"square wave at 10", [](int i, float* f) { f[0] = f[1] = (i / 40) % 2 ? 10.0f : -10.0f; }},
        {"step from silence to 50", [](int i, float* f) { f[0] = f[1] = i < 1000 ? 0.0f : 50.0f; }},
        {"single-sample impulses of 1e6", [](int i, float* f) { f[0] = f[1] = i % 997 == 0 ? 1e6f : 0.01f; }},
        {"alternating largest floats",
         [big](int i, float* f) {
             f[0] = i % 2 ? big : -big;
             f[1] = -f[0];
         }},
        {"loud noise, different per channel",
         [&](int, float* f) {
             f[0] = noise(rng);
             f[1] = noise(rng);
         }},
        {"one hot channel, one quiet",
         [](int i, float* f) {
             f[0] = sineAt(i, 3000.0, 8.0);
             f[1] = sineAt(i, 300.0, 0.1);
         }},
        {"infinities and NaN among loud samples",
         [=](int i, float* f) {
             f[0] = i % 5 == 0 ? inf : sineAt(i, 500.0, 4.0);
             f[1] = i % 7 == 0 ? nan : (i % 11 == 0 ? -inf : sineAt(i, 700.0, 4.0));
         }},
        {"rising ramp to 1000", [](int i, float* f) { f[0] = f[1] = static_cast<float>(i) * 0.05f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SafetyLimiter l = prepared();
        for (int i = 0; i < 20000; ++i) {
            float z[2];
            c.frame(i, z);
            l.process(z, 2);
            for (float v : z) {
                ASSERT_TRUE(std::isfinite(v)) << "sample " << i;
                ASSERT_LE(std::fabs(v), kCeiling) << "sample " << i;
            }
        }
    }
}

TEST(SafetyLimiter, FullScaleSineSettlesJustBelowTheThreshold) {
    SafetyLimiter l = prepared();
    float peak = 0.0f;
    for (int i = 0; i < 96000; ++i) {
        float z = sineAt(i, 1000.0, 1.0);
        l.process(&z, 1);
        if (i >= 48000)
            peak = std::max(peak, std::fabs(z));
    }
    EXPECT_NEAR(20.0f * std::log10(peak), -0.34f, 0.02f); // about 0.995 x ceiling
    EXPECT_LE(peak, kCeiling);
}

TEST(SafetyLimiter, QuietSignalPassesUnchangedAndResetReturnsToRest) {
    SafetyLimiter l = prepared();
    for (int i = 0; i < 4800; ++i) {
        const float dry = sineAt(i, 440.0, 0.9);
        float z = dry;
        l.process(&z, 1);
        ASSERT_EQ(z, dry);
    }
    float hot = 20.0f;
    l.process(&hot, 1);
    EXPECT_LT(l.gain, 1.0f);
    l.reset();
    EXPECT_EQ(l.gain, 1.0f);
    EXPECT_EQ(l.envelope, 0.0f);
    float mono = 0.5f;
    l.process(&mono, 1);
    EXPECT_EQ(mono, 0.5f);
}

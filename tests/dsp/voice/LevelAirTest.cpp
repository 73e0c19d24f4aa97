#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "VoiceTestSupport.h"
#include "dsp/voice/LevelAir.h"
#include "support/AllocationCounter.h"

using namespace brackmoore::dsp;
using namespace voicetest;
using Air = LevelAir<2>;

namespace {

Air makeAir(double amount, float sampleRate = 48000.0f, float airFreq = 9000.0f) {
    Air a;
    a.airFreqTarget = airFreq;
    a.amount = amount;
    Air::Settings s;
    s.sampleRate = sampleRate;
    a.prepare(s);
    return a;
}

// Runs a mono signal (both channels the same) in 64-frame blocks.
void run(Air& a, const std::vector<float>& x, float activity, std::vector<float>* delta = nullptr) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i % 64 == 0)
            a.prepareBlock(64);
        const float in[2] = {x[i], x[i]};
        float d[2];
        a.processFrame(in, d, activity);
        if (delta)
            delta->push_back(d[0]);
    }
}

std::vector<float> loudMix(std::size_t n) {
    std::vector<float> x(n, 0.0f);
    for (double hz : {40.0, 800.0, 5000.0, 15000.0}) {
        const std::vector<float> tone = sine(hz, 4.0, n);
        for (std::size_t i = 0; i < n; ++i) x[i] += tone[i];
    }
    return x;
}

} // namespace

TEST(LevelAir, GainLawBetweenTableColumns) {
    const struct {
        std::size_t band;
        double levelDb;
        double gainDb; // table value plus the -3.4 dB offset
    } cases[] = {
        {3, -35.0, 12.9}, {1, -6.5, -6.05}, {0, -120.0, 8.4}, {3, -70.0, 14.3}, {2, -3.0, -10.3},
        {1, 10.0, -9.1},  {0, -20.0, 2.0},  {2, -15.0, -4.9}, {3, -10.0, 2.2},  {1, -65.0, 7.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Air::tableGainDb(c.band, c.levelDb) + kLevelAirOffsetDb, c.gainDb, 1e-9)
            << "band " << c.band << " at " << c.levelDb;
}

TEST(LevelAir, BandGainsForQuietAndLoudInputAtFullAmount) {
    const struct {
        const char* name;
        std::vector<float> input;
        float activity;
        double gainsDb[4];
    } cases[] = {
        {"silence", std::vector<float>(9600, 0.0f), 1.0f, {8.4, 7.0, 7.4, 14.3}},
        {"far below -70 dBFS", sine(1000.0, 1e-5, 9600), 1.0f, {8.4, 7.0, 7.4, 14.3}},
        {"every band above -3 dBFS", loudMix(9600), 1.0f, {-3.7, -9.1, -10.3, -3.9}},
        {"loud, no voice", loudMix(9600), 0.0f, {0.0, 0.0, 0.0, 0.0}},
        {"quiet, half voice", std::vector<float>(9600, 0.0f), 0.5f, {4.2, 3.5, 3.7, 7.15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Air a = makeAir(1.0);
        run(a, c.input, c.activity);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(dB(a.gain[k]), c.gainsDb[k], 0.02) << "band " << k;
    }
}

TEST(LevelAir, EnableFadesInAndOutOverTwentyMilliseconds) {
    Air a = makeAir(1.0);
    const std::vector<float> x = sine(5000.0, 0.01, 4800);
    run(a, std::vector<float>(x.begin(), x.begin() + 480), 1.0f);
    EXPECT_NEAR(a.enable, 0.5, 1e-6);
    run(a, std::vector<float>(x.begin(), x.begin() + 960), 1.0f);
    EXPECT_EQ(a.enable, 1.0);
    a.amount = 0.0;
    std::vector<float> delta;
    run(a, x, 1.0f, &delta);
    EXPECT_NE(delta[100], 0.0f);
    for (std::size_t i = 960; i < delta.size(); ++i) ASSERT_EQ(delta[i], 0.0f) << i;
    EXPECT_EQ(a.enable, 0.0);
}

TEST(LevelAir, ResetReturnsToFreshlyPreparedState) {
    Air fresh = makeAir(0.6, 48000.0f, 12000.0f);
    Air used = makeAir(0.6, 48000.0f, 9000.0f);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> x(5000);
    for (float& v : x) v = noise(rng);
    used.airFreqTarget = 12000.0f;
    run(used, x, 1.0f);
    used.reset();
    EXPECT_TRUE(sameBytes(used, fresh));
    EXPECT_EQ(used.envelope[2], 1e-6);
    EXPECT_EQ(used.gain[3], 1.0);
    EXPECT_EQ(used.enable, 0.0);
    EXPECT_EQ(used.airFreqCurrent, 12000.0f);
}

TEST(LevelAir, PreparationBySampleRate) {
    // Band 3 follows with 2 ms attack and 25 ms release; a time shorter than one
    // sample (very low rates) gives the one-sample pole e^-1.
    const struct {
        float rate;
        int interval;
        double attack3, release3;
    } cases[] = {{44100.0f, 7, 0.988726, 0.999093},
                 {48000.0f, 8, 0.989637, 0.999167},
                 {96000.0f, 16, 0.994805, 0.999583},
                 {100.0f, 1, 0.367879, 0.670320},
                 {1.0f, 1, 0.367879, 0.367879}};
    for (const auto& c : cases) {
        const Air a = makeAir(0.0, c.rate);
        EXPECT_EQ(a.updateInterval, c.interval) << c.rate;
        EXPECT_NEAR(a.attack[3], c.attack3, 1e-6) << c.rate;
        EXPECT_NEAR(a.release[3], c.release3, 1e-6) << c.rate;
    }
    // Air Freq beyond 0.45 x the rate is designed at that limit.
    const Air limited = makeAir(0.0, 22050.0f, 14000.0f);
    const Air atLimit = makeAir(0.0, 22050.0f, 9922.5f);
    EXPECT_TRUE(sameBytes(limited.airSplitHighPass, atLimit.airSplitHighPass));
    EXPECT_TRUE(sameBytes(limited.airSplitLowPass, atLimit.airSplitLowPass));
}

TEST(LevelAir, AirFreqGlidesInLogSteps) {
    Air a = makeAir(0.0);
    a.airFreqTarget = 14000.0f;
    a.prepareBlock(64);
    EXPECT_NEAR(std::log(a.airFreqCurrent / 9000.0) / std::log(14000.0 / 9000.0), 64.0 / 1440.0, 1e-4);
    int blocks = 1;
    while (a.airFreqCurrent != 14000.0f && blocks < 1000) {
        a.prepareBlock(64);
        ++blocks;
    }
    EXPECT_LT(blocks, 1000);
    EXPECT_GT(blocks, 150);
}

TEST(LevelAir, ChannelCountHandOverAndPartialFrames) {
    Air a = makeAir(1.0);
    run(a, sine(3000.0, 0.2, 960), 1.0f);
    const auto envelope = a.envelope;
    a.setChannelCount(2); // unchanged count: nothing reset
    EXPECT_EQ(a.envelope, envelope);

    a.setActiveChannels(1); // mono path
    for (int i = 0; i < 500; ++i) {
        const float in[2] = {0.1f * static_cast<float>(i % 5), 99.0f};
        float d[2] = {0.0f, 42.0f};
        a.processFrame(in, d, 1.0f);
        ASSERT_EQ(d[1], 42.0f);
    }
    EXPECT_FALSE(a.channelAgrees(1));
    a.setActiveChannels(2);
    EXPECT_TRUE(a.channelAgrees(1));

    a.setChannelCount(1); // a new count resets
    EXPECT_EQ(a.envelope[0], 1e-6);
    EXPECT_EQ(a.activeChannels, 1u);
}

TEST(LevelAir, NonFiniteDeltaIsZeroAndClearsTheChannel) {
    Air a = makeAir(1.0);
    run(a, sine(3000.0, 0.2, 960), 1.0f);
    const float huge = std::numeric_limits<float>::max();
    std::vector<float> burst(64);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = i % 2 ? huge : -huge;
    std::vector<float> delta;
    run(a, burst, 1.0f, &delta);
    for (float d : delta) ASSERT_TRUE(std::isfinite(d));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float in[2] = {nan, nan};
    float d[2];
    a.processFrame(in, d, nan);
    EXPECT_TRUE(std::isfinite(d[0]));
    delta.clear();
    run(a, sine(3000.0, 0.2, 4800), 1.0f, &delta);
    for (float v : delta) ASSERT_TRUE(std::isfinite(v));
}

TEST(LevelAir, ProcessingAllocatesNothing) {
    Air a = makeAir(1.0);
    tamberly::test::AllocationScope scope;
    a.airFreqTarget = 12000.0f;
    a.prepareBlock(128);
    const float in[2] = {0.1f, -0.2f};
    float d[2];
    for (int i = 0; i < 128; ++i) a.processFrame(in, d, 1.0f);
    EXPECT_EQ(scope.count(), 0u);
}

TEST(LevelAir, EqualHistoriesGiveEqualBytes) {
    InDirtyStorage<Air> a(0xAA), b(0x55);
    for (Air* air : {&*a, &*b}) {
        air->amount = 0.8;
        air->airFreqTarget = 11000.0f;
        Air::Settings s;
        air->prepare(s);
        run(*air, sine(2500.0, 0.3, 3000), 0.7f);
        air->airFreqTarget = 7000.0f;
        run(*air, sine(9000.0, 0.1, 3000), 1.0f);
    }
    EXPECT_TRUE(sameBytes(*a, *b));
    EXPECT_TRUE(a->channelAgrees(1)); // both channels heard the same samples
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "VoiceTestSupport.h"
#include "dsp/voice/FilterSlopes.h"
#include "dsp/voice/VoiceBandFilter.h"
#include "support/AllocationCounter.h"

using namespace brackmoore::dsp;
using namespace voicetest;

namespace {

VoiceBandFilter makeFilter(bool hpOn, float hpHz, int hpSlope, bool lpOn, float lpHz, int lpSlope) {
    VoiceBandFilter f;
    VoiceBandFilter::Settings s;
    s.highPassHz = hpHz;
    s.lowPassHz = lpHz;
    s.highPassSlope = hpSlope;
    s.lowPassSlope = lpSlope;
    f.highPassOn = hpOn;
    f.lowPassOn = lpOn;
    f.prepare(s);
    return f;
}

// Runs x through both halves in blocks, calling `beforeBlock(filter, blockIndex)` first.
template <class BeforeBlock>
std::vector<float> run(VoiceBandFilter& f, const std::vector<float>& x, int block, BeforeBlock beforeBlock) {
    std::vector<float> y(x.size());
    for (std::size_t start = 0, b = 0; start < x.size(); start += static_cast<std::size_t>(block), ++b) {
        beforeBlock(f, b);
        f.prepareBlock(block);
        for (std::size_t i = start; i < std::min(x.size(), start + static_cast<std::size_t>(block)); ++i)
            y[i] = f.processLowPass(f.processHighPass(x[i]));
    }
    return y;
}

std::vector<float> run(VoiceBandFilter& f, const std::vector<float>& x, int block = 64) {
    return run(f, x, block, [](VoiceBandFilter&, std::size_t) {});
}

} // namespace

TEST(VoiceBandFilter, MinusThreeDbAtCutoffForEverySlopeAndDirection) {
    for (int slope : kFilterSlopes) {
        for (bool highPass : {true, false}) {
            SCOPED_TRACE(testing::Message() << slope << " dB/oct " << (highPass ? "high-pass" : "low-pass"));
            const float fc = 1000.0f;
            VoiceBandFilter f = highPass ? makeFilter(true, fc, slope, false, 20000.0f, 24)
                                         : makeFilter(false, 20.0f, 12, true, fc, slope);
            const double level = dB(amplitudeAt(run(f, sine(fc, 0.5, 48000)), fc) / 0.5);
            EXPECT_NEAR(level, -3.0103, 0.03);
            const double far = highPass ? fc / 4.0 : fc * 4.0;
            const double farLevel = dB(amplitudeAt(run(f, sine(far, 0.5, 48000)), far) / 0.5);
            EXPECT_LT(farLevel, -2.0 * slope + 3.0); // two octaves out: at least the nominal slope
        }
    }
}

TEST(VoiceBandFilter, FiltersOffOrAtTheirLimitsPassExactly) {
    const struct {
        const char* name;
        bool hpOn;
        float hpHz;
        bool lpOn;
        float lpHz;
    } cases[] = {
        {"both off", false, 300.0f, false, 3000.0f},
        {"high-pass on at its 20 Hz minimum", true, 20.0f, false, 3000.0f},
        {"low-pass on at its 20 kHz maximum", false, 300.0f, true, 20000.0f},
        {"both on at their limits", true, 20.0f, true, 20000.0f},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(4096);
    for (float& v : x) v = dist(rng);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceBandFilter f = makeFilter(c.hpOn, c.hpHz, 24, c.lpOn, c.lpHz, 48);
        const std::vector<float> y = run(f, x);
        EXPECT_EQ(y, x);
        EXPECT_EQ(f.highPassMix, 0.0f);
        EXPECT_EQ(f.lowPassMix, 0.0f);
    }
}

TEST(VoiceBandFilter, CutoffGlidesInLogFrequencyAndSnaps) {
    VoiceBandFilter f = makeFilter(true, 20.0f, 12, false, 20000.0f, 24);
    f.highPassTargetHz = 200.0f;
    int blocks = 0;
    double previousShare = 0.0;
    while (f.highPassCurrentHz != 200.0f && blocks < 1000) {
        f.prepareBlock(64);
        ++blocks;
        const double share = std::log(f.highPassCurrentHz / 20.0) / std::log(10.0);
        if (blocks == 1) {
            EXPECT_NEAR(share, 0.0645, 0.0005); // of the remaining log distance
        }
        EXPECT_GE(share, previousShare);
        previousShare = share;
    }
    EXPECT_EQ(blocks, 124); // about 165 ms at 48 kHz
}

TEST(VoiceBandFilter, OnOffFadeHasTenMillisecondTimeConstant) {
    VoiceBandFilter f = makeFilter(false, 200.0f, 12, false, 20000.0f, 24);
    f.highPassOn = true;
    f.prepareBlock(480);
    for (int i = 0; i < 480; ++i) f.processHighPass(0.0f);
    EXPECT_NEAR(f.highPassMix, 1.0 - std::exp(-1.0), 0.002);
    f.highPassOn = false;
    for (int i = 0; i < 480; ++i) f.processHighPass(0.0f);
    EXPECT_NEAR(f.highPassMix, (1.0 - std::exp(-1.0)) * std::exp(-1.0), 0.002);
}

TEST(VoiceBandFilter, SlopeChangeCrossfadesFromOldCascade) {
    VoiceBandFilter f = makeFilter(false, 20.0f, 12, true, 2000.0f, 24);
    run(f, sine(500.0, 0.5, 4800));
    const VoiceBandFilter::Cascade before = f.lowPassCascade;
    f.lowPassSlope = 48;
    f.prepareBlock(64);
    EXPECT_EQ(f.lowPassCrossfade, 1.0f);
    EXPECT_EQ(f.lowPassPreviousSections, 2);
    EXPECT_EQ(f.lowPassSections, 4);
    EXPECT_TRUE(sameBytes(f.lowPassPrevious, before)); // old coefficients with their state
    for (const BiquadSection& s : f.lowPassCascade) {
        EXPECT_EQ(s.s1, 0.0f);
        EXPECT_EQ(s.s2, 0.0f);
    }
    for (int i = 0; i < 480; ++i) f.processLowPass(0.1f);
    EXPECT_NEAR(f.lowPassCrossfade, 0.5f, 1e-3f);
    for (int i = 0; i < 480; ++i) f.processLowPass(0.1f);
    EXPECT_LT(f.lowPassCrossfade, 1e-5f); // 960 samples at 48 kHz (float steps leave a trace)
    f.processLowPass(0.1f);
    EXPECT_EQ(f.lowPassCrossfade, 0.0f);
}

TEST(VoiceBandFilter, MovesDoNotStep) {
    // A smooth tone's second difference stays small through each move; a step would not.
    const struct {
        const char* name;
        void (*move)(VoiceBandFilter&, std::size_t block);
    } cases[] = {
        {"high-pass glide 100 -> 400 Hz",
         [](VoiceBandFilter& f, std::size_t b) {
             if (b == 20)
                 f.highPassTargetHz = 400.0f;
         }},
        {"low-pass glide 8 kHz -> 1 kHz",
         [](VoiceBandFilter& f, std::size_t b) {
             if (b == 20)
                 f.lowPassTargetHz = 1000.0f;
         }},
        {"high-pass switched on and off", [](VoiceBandFilter& f, std::size_t b) { f.highPassOn = (b / 40) % 2 == 1; }},
        {"low-pass slope 24 -> 48 -> 6",
         [](VoiceBandFilter& f, std::size_t b) {
             if (b == 20)
                 f.lowPassSlope = 48;
             if (b == 60)
                 f.lowPassSlope = 6;
         }},
    };
    const std::vector<float> x = sine(200.0, 0.5, 48000);
    const double clean = largestSecondDifference(x);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceBandFilter f = makeFilter(true, 100.0f, 12, true, 8000.0f, 24);
        f.highPassTargetHz = 100.0f;
        const std::vector<float> y = run(f, x, 64, c.move);
        EXPECT_LT(largestSecondDifference(y, 4800), 2.0 * clean);
    }
}

TEST(VoiceBandFilter, OverflowPassesInputAndReturnsToRest) {
    VoiceBandFilter f = makeFilter(true, 100.0f, 48, true, 3000.0f, 48);
    f.prepareBlock(64);
    const float huge = std::numeric_limits<float>::max();
    for (int i = 0; i < 64; ++i) {
        const float x = (i % 2 == 0) ? huge : -huge;
        const float h = f.processHighPass(x);
        const float l = f.processLowPass(h);
        EXPECT_TRUE(std::isfinite(h));
        EXPECT_TRUE(std::isfinite(l));
    }
    // Afterwards it filters normally again.
    const std::vector<float> y = run(f, sine(1000.0, 0.5, 48000));
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(amplitudeAt(y, 1000.0), 0.5, 0.01);
}

TEST(VoiceBandFilter, NonFiniteInputCountsAsSilence) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        VoiceBandFilter f = makeFilter(true, 100.0f, 24, true, 3000.0f, 24);
        f.prepareBlock(64);
        EXPECT_EQ(f.processHighPass(bad), 0.0f);
        EXPECT_EQ(f.processLowPass(bad), 0.0f);
        EXPECT_EQ(f.processLowPass(f.processHighPass(0.0f)), 0.0f); // the state stayed clean
    }
}

TEST(VoiceBandFilter, EqualHistoriesGiveEqualBytesAndResetKeepsSettings) {
    InDirtyStorage<VoiceBandFilter> a(0xAA), b(0x55);
    for (VoiceBandFilter* f : {&*a, &*b}) {
        VoiceBandFilter::Settings s;
        s.highPassHz = 120.0f;
        s.lowPassHz = 9000.0f;
        f->highPassOn = f->lowPassOn = true;
        f->prepare(s);
        run(*f, sine(300.0, 0.3, 6000), 64, [](VoiceBandFilter& g, std::size_t blk) {
            if (blk == 10)
                g.highPassSlope = 36;
            if (blk == 20)
                g.lowPassTargetHz = 5000.0f;
        });
    }
    EXPECT_TRUE(sameBytes(*a, *b));

    // A copy agrees byte for byte; the next different sample makes them differ.
    *b = *a;
    EXPECT_TRUE(sameBytes(*a, *b));
    a->processHighPass(0.25f);
    b->processHighPass(0.5f);
    EXPECT_FALSE(sameBytes(*a, *b));

    // Reset returns the signal state to rest and keeps coefficients, cutoffs and mixes.
    const VoiceBandFilter before = *a;
    a->reset();
    b->reset();
    EXPECT_TRUE(sameBytes(*a, *b));
    EXPECT_EQ(a->highPassCurrentHz, before.highPassCurrentHz);
    EXPECT_EQ(a->highPassMix, before.highPassMix);
    EXPECT_EQ(a->lowPassCascade[0].b0, before.lowPassCascade[0].b0);
    for (const BiquadSection& s : a->highPassCascade) EXPECT_EQ(s.s1 + s.s2, 0.0f);
    EXPECT_EQ(a->highPassCrossfade, 0.0f);
}

TEST(VoiceBandFilter, ProcessingAllocatesNothing) {
    VoiceBandFilter f = makeFilter(true, 100.0f, 24, true, 8000.0f, 24);
    tamberly::test::AllocationScope scope;
    f.highPassTargetHz = 300.0f;
    f.lowPassSlope = 48;
    f.prepareBlock(128);
    float acc = 0.0f;
    for (int i = 0; i < 128; ++i) acc += f.processLowPass(f.processHighPass(static_cast<float>(i % 7)));
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_TRUE(std::isfinite(acc));
}

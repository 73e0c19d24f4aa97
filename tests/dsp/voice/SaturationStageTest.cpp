#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "VoiceTestSupport.h"
#include "dsp/PathComparison.h"
#include "dsp/voice/SaturationStage.h"
#include "support/AllocationCounter.h"

using namespace brackmoore::dsp;
using namespace voicetest;
using Stage = SaturationStage<2>;

namespace {

Stage makeStage(int mode, float amount, float drive, float focus) {
    Stage s;
    s.setFocus(focus);
    s.setDrive(drive);
    s.amount = amount;
    Stage::Settings settings;
    settings.mode = mode;
    s.prepare(settings);
    return s;
}

std::vector<float> runMono(Stage& s, const std::vector<float>& x) {
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) s.processFrame(&x[i], &y[i]);
    return y;
}

} // namespace

TEST(SaturationStage, ShaperValues) {
    // Limits for large |g|: ±1/sqrt(0.4386) plus the even part's 0.093/0.9064516.
    constexpr float kUp = 1.5099609f + 0.1025979f, kDown = -1.5099609f + 0.1025979f;
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float g, expected, tolerance;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.8825f, 1e-4f},
        {-1.0f, -0.7850f, 1e-4f},
        {1e4f, kUp, 1e-6f},
        {1e13f, kUp, 1e-6f},
        {-1e14f, kDown, 1e-6f},
        {9e14f, kUp, 1e-6f},
        {-3e38f, kDown, 1e-6f},
        {inf, 0.0f, 0.0f},
        {-inf, 0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(saturationShape(c.g), c.expected, c.tolerance) << c.g;
}

TEST(SaturationStage, MakeupTableFollowsDrive) {
    const Stage low = makeStage(0, 0.0f, 20.0f, 20000.0f);
    EXPECT_NEAR(low.makeup[0], 1.001f, 0.001f);
    EXPECT_NEAR(low.makeup[32], 1.36f, 0.01f);
    EXPECT_NEAR(low.makeup[64], 3.53f, 0.01f);
    for (std::size_t i = 1; i < Stage::kMakeupSize; ++i) EXPECT_GT(low.makeup[i], low.makeup[i - 1]);
    const Stage top = makeStage(1, 0.0f, 20.0f, 20000.0f);
    for (float m : top.makeup) EXPECT_EQ(m, 1.0f);
}

TEST(SaturationStage, FundamentalLevelByInputLevelAndDrive) {
    // Mode 0 over the whole signal at full amount: quiet tones gain the makeup,
    // the design level (0.0794) keeps its fundamental, louder tones are held below their input.
    const struct {
        float drive;
        double amplitude;
        double expectedGainDb;
        double tolerance;
    } cases[] = {
        {1.0f, 0.001, 0.009, 0.01},   // drive 1: makeup about 1.001
        {20.75f, 0.001, 2.67, 0.05},  // makeup about 1.36
        {80.0f, 0.0001, 10.96, 0.05}, // makeup about 3.53
        {1.0f, 0.0794, 0.0, 0.02},    // design level keeps its fundamental
        {20.75f, 0.0794, 0.0, 0.02},  {80.0f, 0.0794, 0.0, 0.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive << " amplitude " << c.amplitude);
        Stage s = makeStage(0, 1.0f, c.drive, 20000.0f);
        const std::vector<float> x = sine(250.0, c.amplitude, 24000);
        const std::vector<float> y = runMono(s, x);
        EXPECT_NEAR(dB(amplitudeAt(y, 250.0) / amplitudeAt(x, 250.0)), c.expectedGainDb, c.tolerance);
    }
    // Well above the design level the fundamental is held below the input.
    for (float drive : {20.75f, 80.0f}) {
        Stage s = makeStage(0, 1.0f, drive, 20000.0f);
        const std::vector<float> x = sine(250.0, 0.5, 24000);
        EXPECT_LT(dB(amplitudeAt(runMono(s, x), 250.0) / 0.5), -3.0) << drive;
    }
}

TEST(SaturationStage, OnlyTheBandOnItsSideOfTheFocusIsSaturated) {
    // Harmonics (2nd and 3rd, folded at Nyquist) relative to the tone, with the focus at 2 kHz.
    const struct {
        int mode;
        double toneHz;
        bool saturated;
    } cases[] = {
        {0, 40.0, true},
        {0, 9000.0, false}, // "Saturation": below the focus
        {1, 40.0, false},
        {1, 9000.0, true}, // "Top Saturation": above it
    };
    const auto fold = [](double hz) { return hz > 24000.0 ? 48000.0 - hz : hz; };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tone " << c.toneHz);
        Stage s = makeStage(c.mode, 1.0f, 20.0f, 2000.0f);
        const std::vector<float> y = runMono(s, sine(c.toneHz, 0.3, 24000));
        const double harmonics =
            dB(std::hypot(amplitudeAt(y, fold(2.0 * c.toneHz)), amplitudeAt(y, fold(3.0 * c.toneHz))) / 0.3);
        if (c.saturated)
            EXPECT_GT(harmonics, -25.0);
        else
            EXPECT_LT(harmonics, -50.0);
    }
}

TEST(SaturationStage, TransparentCases) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(4800);
    for (float& v : x) v = dist(rng);
    const struct {
        const char* name;
        int mode;
        float amount;
        float focus;
    } cases[] = {
        {"amount 0, Saturation", 0, 0.0f, 1000.0f},
        {"amount 0, Top Saturation", 1, 0.0f, 1000.0f},
        {"Top Saturation with focus 20000", 1, 1.0f, 20000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s = makeStage(c.mode, c.amount, 80.0f, c.focus);
        EXPECT_EQ(runMono(s, x), x);
    }
    Stage s = makeStage(0, 0.0f, 80.0f, 1000.0f);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float b : bad) {
        float out = 1.0f;
        s.processFrame(&b, &out);
        EXPECT_EQ(out, 0.0f);
    }
}

TEST(SaturationStage, DriveLimitsAndAmountSmoothing) {
    const struct {
        float in, drive;
    } drives[] = {{0.5f, 1.0f},
                  {200.0f, 80.0f},
                  {std::numeric_limits<float>::quiet_NaN(), 20.0f},
                  {std::numeric_limits<float>::infinity(), 20.0f},
                  {10.0f, 10.0f}};
    Stage s = makeStage(0, 0.0f, 20.0f, 20000.0f);
    for (const auto& d : drives) {
        s.setDrive(d.in);
        EXPECT_EQ(s.drive, d.drive);
        EXPECT_FLOAT_EQ(s.normalisedDrive, std::sqrt((d.drive - 1.0f) / 79.0f));
    }
    s.amount = 1.0f;
    std::vector<float> x(960, 0.0f), y(960);
    for (std::size_t i = 0; i < x.size(); ++i) s.processFrame(&x[i], &y[i]);
    EXPECT_NEAR(s.smoothedAmount, 1.0 - std::exp(-1.0), 0.002); // 20 ms time constant
}

TEST(SaturationStage, FocusChangeKeepsFilterState) {
    Stage s = makeStage(0, 1.0f, 20.0f, 1000.0f);
    runMono(s, sine(300.0, 0.2, 1000));
    const BiquadSection before = s.bandFilter[0];
    s.setFocus(2000.0f);
    EXPECT_EQ(s.bandFilter[0].s1, before.s1);
    EXPECT_EQ(s.bandFilter[0].s2, before.s2);
    EXPECT_NE(s.bandFilter[0].b0, before.b0);
}

TEST(SaturationStage, HugeFiniteBurstDoesNotPoisonTheStage) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Stage s = makeStage(mode, 1.0f, 80.0f, 1000.0f);
        const float huge = std::numeric_limits<float>::max();
        std::vector<float> burst(256);
        for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = (i / 3) % 2 ? huge : -huge;
        for (float v : runMono(s, burst)) ASSERT_TRUE(std::isfinite(v));
        for (const BiquadSection& f : s.bandFilter) ASSERT_TRUE(std::isfinite(f.s1) && std::isfinite(f.s2));
        for (const auto& dc : s.dcState)
            ASSERT_TRUE(std::isfinite(dc.previousInput) && std::isfinite(dc.previousOutput));
        // Normal audio afterwards stays finite.
        for (float v : runMono(s, sine(200.0, 0.3, 4800))) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(SaturationStage, ChannelHandOverAgreementAndPartialFrames) {
    InDirtyStorage<Stage> a(0xAA), b(0x55);
    for (Stage* s : {&*a, &*b}) {
        s->setFocus(1500.0f);
        s->amount = 0.7f;
        Stage::Settings settings;
        s->prepare(settings);
        s->setChannelCount(2);
        s->setActiveChannels(1); // mono path: only channel 0 runs
        const std::vector<float> x = sine(220.0, 0.3, 2000);
        float out[2] = {7.0f, 7.0f};
        for (float v : x) {
            const float in[2] = {v, 123.0f};
            s->processFrame(in, out);
            ASSERT_EQ(out[1], 7.0f); // channel 1 is neither read nor written
        }
    }
    EXPECT_TRUE(sameBytes(*a, *b));
    EXPECT_FALSE(a->channelAgrees(1));
    a->setActiveChannels(2); // stereo resumes from channel 0's state
    EXPECT_TRUE(a->channelAgrees(1));
    const float in[2] = {0.2f, 0.2f};
    float out[2];
    a->processFrame(in, out);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_TRUE(a->channelAgrees(1));
    a->reset();
    EXPECT_EQ(a->smoothedAmount, a->amount);
    EXPECT_EQ(a->bandFilter[0].s1, 0.0f);
    EXPECT_EQ(a->dcState[1].previousOutput, 0.0f);
}

TEST(SaturationStage, ProcessingAllocatesNothing) {
    Stage s = makeStage(0, 1.0f, 20.0f, 1000.0f);
    s.setChannelCount(2);
    tamberly::test::AllocationScope scope;
    s.setFocus(1200.0f);
    s.setDrive(30.0f);
    float in[2] = {0.1f, -0.1f}, out[2];
    for (int i = 0; i < 256; ++i) s.processFrame(in, out);
    EXPECT_EQ(scope.count(), 0u);
}

// processBlock against processFrame, bit for bit, on both vector paths, with
// blocks that go through the lanes and blocks that fall back to the frames:
// a gliding amount, the amount resting mid-block and waking again, non-finite
// input, an input that overflows the band filter.
TEST(SaturationStage, BlockFormGivesTheFrameBits) {
    enum Scenario { steady, glide, rest, nonFinite, overflow };
    const struct {
        int mode;
        std::size_t channels, active;
        float focus;
        Scenario scenario;
    } cases[] = {
        {0, 2, 2, 400.0f, steady},     {1, 2, 2, 5000.0f, steady},    {0, 1, 1, 20000.0f, steady},
        {1, 1, 1, 20000.0f, glide},    {0, 2, 2, 1500.0f, glide},     {1, 2, 1, 3000.0f, glide},
        {0, 2, 2, 400.0f, rest},       {1, 1, 1, 5000.0f, rest},      {0, 2, 2, 400.0f, nonFinite},
        {1, 1, 1, 5000.0f, nonFinite}, {0, 2, 2, 15000.0f, overflow}, {0, 1, 1, 15000.0f, overflow},
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto path : {VectorPath::baseline, VectorPath::avx2}) {
        const tamberly::test::ForcedVectorPath forced(path);
        for (const auto& c : cases) {
            for (const int n : {1, 7, 64, 100, 512}) {
                SCOPED_TRACE(testing::Message()
                             << "path " << static_cast<int>(path) << " mode " << c.mode << " channels " << c.active
                             << " focus " << c.focus << " scenario " << c.scenario << " block " << n);
                Stage::Settings settings;
                settings.mode = c.mode;
                settings.amountSmoothingSeconds = 0.002f; // so the amount rests within a few blocks
                Stage frames, blocks;
                for (Stage* s : {&frames, &blocks}) {
                    s->prepare(settings);
                    s->setChannelCount(c.channels);
                    s->setActiveChannels(c.active);
                    s->setFocus(c.focus);
                    s->amount = c.scenario == glide ? 0.0f : 0.6f;
                    s->setDrive(12.0f);
                }
                std::mt19937 rng(static_cast<std::uint32_t>(n) + 17u * static_cast<std::uint32_t>(c.scenario));
                std::normal_distribution<float> noise(0.0f, 0.2f);
                const int total = 4096;
                const int planted = total / 2 + 3;
                bool restedMidway = false, overflowPassed = false;
                for (int startFrame = 0, b = 0; startFrame < total; startFrame += n, ++b) {
                    if (c.scenario == glide) {
                        const float amount = b % 3 == 0 ? 0.9f : 0.3f;
                        for (Stage* s : {&frames, &blocks})
                            s->amount = amount, s->setDrive(6.0f + static_cast<float>(b % 4));
                    }
                    if (c.scenario == rest) {
                        const float amount = startFrame < total / 4 || startFrame >= 3 * total / 4 ? 0.6f : 0.0f;
                        frames.amount = blocks.amount = amount;
                    }
                    std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
                    for (int i = 0; i < n; ++i)
                        for (auto& ch : in) ch[static_cast<std::size_t>(i)] = noise(rng);
                    for (int i = 0; i < n; ++i) {
                        const int f = startFrame + i;
                        if (c.scenario == nonFinite && (f == planted || f == planted + 40))
                            in[c.active - 1][static_cast<std::size_t>(i)] = f == planted ? inf : std::nanf("");
                        if (c.scenario == overflow && (f == planted || f == planted + 1))
                            in[c.active - 1][static_cast<std::size_t>(i)] = std::numeric_limits<float>::max();
                    }
                    std::vector<float> expected[2] = {in[0], in[1]};
                    for (int i = 0; i < n; ++i) {
                        const std::size_t ii = static_cast<std::size_t>(i);
                        const float x[2] = {in[0][ii], in[1][ii]};
                        float y[2];
                        frames.processFrame(x, y);
                        for (std::size_t ch = 0; ch < c.active; ++ch) expected[ch][ii] = y[ch];
                        // Two largest floats in a row overflow the result; that channel then passes its input.
                        if (c.scenario == overflow && startFrame + i == planted + 1)
                            overflowPassed = y[c.active - 1] == x[c.active - 1];
                        if (c.scenario == rest && frames.smoothedAmount == 0.0f && i > 0 && i + 1 < n)
                            restedMidway = true;
                    }
                    float* x[2] = {in[0].data(), in[1].data()};
                    blocks.processBlock(x, n);
                    for (std::size_t ch = 0; ch < c.active; ++ch)
                        ASSERT_EQ(std::memcmp(in[ch].data(), expected[ch].data(), in[ch].size() * sizeof(float)), 0)
                            << "block " << b << " channel " << ch;
                }
                EXPECT_EQ(std::memcmp(&frames, &blocks, sizeof(Stage)), 0) << "state";
                if (c.scenario == overflow) {
                    EXPECT_TRUE(overflowPassed);
                }
                if (c.scenario == rest && n > 2) {
                    EXPECT_TRUE(restedMidway);
                }
            }
        }
    }
}

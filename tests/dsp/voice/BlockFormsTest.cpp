// Each voice stage's block form against its per-sample form: the same bits,
// over blocks of several sizes, with a gliding cutoff, amounts that fade in
// and out (so the saturation sleeps and wakes) and an overflowing input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/voice/FilterSlopes.h"
#include "dsp/voice/LevelAir.h"
#include "dsp/voice/SaturationStage.h"
#include "dsp/voice/VocalKeyedGate.h"
#include "dsp/voice/VoiceBandFilter.h"

namespace {

using namespace brackmoore::dsp;

struct Stages {
    std::array<VoiceBandFilter, 2> filters{};
    VocalKeyedGate gate{};
    LevelAir<2> air{};
    SaturationStage<2> saturation{}, top{};

    Stages() {
        VoiceBandFilter::Settings fs;
        fs.highPassHz = 90.0f;
        fs.lowPassHz = 12000.0f;
        fs.highPassSlope = kFilterSlopes[4];
        fs.lowPassSlope = kFilterSlopes[2];
        for (auto& f : filters) {
            f.highPassOn = f.lowPassOn = true;
            f.prepare(fs);
        }
        VocalKeyedGate::Settings gs;
        gs.floorDb = -12.0f;
        gate.prepare(gs);
        air.prepare({});
        air.setChannelCount(2);
        SaturationStage<2>::Settings ss;
        saturation.prepare(ss);
        ss.mode = 1;
        top.prepare(ss);
        for (auto* s : {&saturation, &top}) s->setChannelCount(2);
        saturation.setFocus(400.0f);
        top.setFocus(5000.0f);
    }

    // Block b's settings: a cutoff glide, the air amount and the saturation
    // amounts switched off and on again.
    void prepareBlock(int b, int n) {
        for (auto& f : filters) {
            f.highPassTargetHz = 90.0f + 40.0f * static_cast<float>(b % 7);
            f.prepareBlock(n);
        }
        air.amount = b % 40 < 30 ? 0.7 : 0.0;
        air.prepareBlock(n);
        saturation.amount = b % 50 < 35 ? 0.6f : 0.0f;
        top.amount = 0.4f;
        for (auto* s : {&saturation, &top}) s->setDrive(10.0f + static_cast<float>(b % 5));
    }
};

TEST(VoiceBlockForms, EachStageOverABlockGivesThePerSampleBits) {
    for (const int n : {1, 32, 128, 500}) {
        auto perSample = std::make_unique<Stages>(), blockwise = std::make_unique<Stages>();
        std::mt19937 rng(static_cast<std::uint32_t>(n));
        std::normal_distribution<float> noise(0.0f, 0.2f);
        std::vector<float> a[2], b[2];
        const int blocks = 48000 * 2 / n;
        for (int blk = 0; blk < blocks; ++blk) {
            std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
            for (int i = 0; i < n; ++i)
                for (auto& c : in) c[i] = noise(rng) * (blk % 9 == 0 ? 0.001f : 1.0f);
            if (blk == blocks / 2)
                in[1][n / 2] = std::numeric_limits<float>::max();

            perSample->prepareBlock(blk, n);
            for (int i = 0; i < n; ++i) {
                float x[2] = {in[0][i], in[1][i]};
                for (int c = 0; c < 2; ++c)
                    x[c] = perSample->filters[c].processLowPass(perSample->filters[c].processHighPass(x[c]));
                const float mono = 0.5f * (x[0] + x[1]);
                perSample->gate.processSample(mono, mono);
                float d[2];
                perSample->air.processFrame(x, d, perSample->gate.openness);
                float v[2] = {x[0] + d[0], x[1] + d[1]}, s[2], t[2];
                perSample->saturation.processFrame(v, s);
                perSample->top.processFrame(s, t);
                a[0].push_back(t[0]);
                a[1].push_back(t[1]);
            }

            blockwise->prepareBlock(blk, n);
            float* x[2] = {in[0].data(), in[1].data()};
            // Even blocks on the one-channel block forms, odd ones on the two-channel ones.
            if (blk % 2 == 0) {
                for (int c = 0; c < 2; ++c) {
                    blockwise->filters[c].processHighPassBlock(x[c], n);
                    blockwise->filters[c].processLowPassBlock(x[c], n);
                }
            } else {
                VoiceBandFilter::processHighPassPair(blockwise->filters[0], blockwise->filters[1], x[0], x[1], n);
                VoiceBandFilter::processLowPassPair(blockwise->filters[0], blockwise->filters[1], x[0], x[1], n);
            }
            std::vector<float> mono(n), openness(n), delta0(n), delta1(n);
            for (int i = 0; i < n; ++i) mono[i] = 0.5f * (x[0][i] + x[1][i]);
            blockwise->gate.processBlock(mono.data(), mono.data(), openness.data(), n);
            float* d[2] = {delta0.data(), delta1.data()};
            blockwise->air.processBlock(x, d, openness.data(), n);
            for (int i = 0; i < n; ++i) x[0][i] += delta0[i], x[1][i] += delta1[i];
            blockwise->saturation.processBlock(x, n);
            blockwise->top.processBlock(x, n);
            for (int c = 0; c < 2; ++c) b[c].insert(b[c].end(), in[c].begin(), in[c].end());
        }
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(a[c].size(), b[c].size());
            EXPECT_EQ(std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)), 0)
                << "block " << n << " channel " << c;
        }
        EXPECT_EQ(std::memcmp(&perSample->air.bandState, &blockwise->air.bandState, sizeof perSample->air.bandState),
                  0);
        EXPECT_EQ(perSample->gate.openness, blockwise->gate.openness);
    }
}

} // namespace

namespace {

// The two-channel filter forms over every slope: the channels at different
// cutoffs for a while, the low-pass switched off and on (its fade gliding),
// a slope change (the crossfade runs sample by sample), a NaN input and a
// burst that overflows the cascades.
TEST(VoiceBlockForms, FilterPairOverEverySlopeGivesThePerSampleBits) {
    for (int slope = 0; slope < 6; ++slope)
        for (const int n : {1, 7, 64, 150}) {
            SCOPED_TRACE(testing::Message() << kFilterSlopes[slope] << " dB/oct, block " << n);
            std::array<VoiceBandFilter, 2> perSample{}, pair{};
            VoiceBandFilter::Settings fs;
            fs.highPassHz = 120.0f;
            fs.lowPassHz = 9000.0f;
            fs.highPassSlope = kFilterSlopes[slope];
            fs.lowPassSlope = kFilterSlopes[5 - slope];
            for (auto* filters : {&perSample, &pair})
                for (VoiceBandFilter& f : *filters) {
                    f.highPassOn = f.lowPassOn = true;
                    f.prepare(fs);
                }
            std::mt19937 rng(static_cast<std::uint32_t>(100 * slope + n));
            std::normal_distribution<float> noise(0.0f, 0.3f);
            const int blocks = 24000 / n;
            std::vector<float> a[2], b[2];
            for (int blk = 0; blk < blocks; ++blk) {
                std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
                for (int i = 0; i < n; ++i)
                    for (auto& c : in) c[i] = noise(rng);
                if (blk == blocks / 4)
                    in[0][n / 2] = std::numeric_limits<float>::quiet_NaN();
                if (blk == blocks / 2)
                    for (int i = 0; i < n; i += 2) in[1][i] = std::numeric_limits<float>::max();
                for (auto* filters : {&perSample, &pair})
                    for (std::size_t c = 0; c < 2; ++c) {
                        VoiceBandFilter& f = (*filters)[c];
                        f.highPassTargetHz = c == 1 && blk % 30 < 10 ? 300.0f : 120.0f;
                        f.lowPassOn = blk % 40 < 25;
                        if (blk == blocks / 3)
                            f.highPassSlope = kFilterSlopes[(slope + 2) % 6];
                        f.prepareBlock(n);
                    }
                for (std::size_t c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        a[c].push_back(perSample[c].processLowPass(perSample[c].processHighPass(in[c][i])));
                VoiceBandFilter::processHighPassPair(pair[0], pair[1], in[0].data(), in[1].data(), n);
                VoiceBandFilter::processLowPassPair(pair[0], pair[1], in[0].data(), in[1].data(), n);
                for (std::size_t c = 0; c < 2; ++c) b[c].insert(b[c].end(), in[c].begin(), in[c].end());
            }
            for (std::size_t c = 0; c < 2; ++c) {
                ASSERT_EQ(a[c].size(), b[c].size());
                EXPECT_EQ(std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)), 0) << "channel " << c;
                EXPECT_EQ(std::memcmp(&perSample[c], &pair[c], sizeof(VoiceBandFilter)), 0) << "channel " << c;
            }
        }
}

// The keyed gate's block form against processSample: phrases with pauses
// long enough for the openness to close and reopen (its peak stops and
// starts decaying within a block), the key switched off for a while, a
// NaN key and an infinite input, and a floor below 0 dB so the output counts.
TEST(VoiceBlockForms, KeyedGateOverABlockGivesThePerSampleBits) {
    for (const int n : {1, 5, 64, 200}) {
        SCOPED_TRACE(testing::Message() << "block " << n);
        VocalKeyedGate perSample{}, blockwise{};
        VocalKeyedGate::Settings gs;
        gs.floorDb = -9.0f;
        perSample.prepare(gs);
        blockwise.prepare(gs);
        std::mt19937 rng(static_cast<std::uint32_t>(n));
        std::normal_distribution<float> noise(0.0f, 1.0f);
        const int frames = 48000 * 6;
        std::vector<float> x(static_cast<std::size_t>(frames)), key(x.size());
        for (int i = 0; i < frames; ++i) {
            const double t = i / 48000.0;
            const float level = std::fmod(t, 1.5) < 0.6 ? 0.3f : (std::fmod(t, 1.5) < 1.2 ? 0.0003f : 0.05f);
            key[static_cast<std::size_t>(i)] = level * noise(rng);
            x[static_cast<std::size_t>(i)] = 0.5f * noise(rng);
        }
        key[1000] = std::numeric_limits<float>::quiet_NaN();
        x[2000] = std::numeric_limits<float>::infinity();
        std::vector<float> outA(x.size()), outB = x, openA(x.size()), openB(x.size());
        for (int start = 0; start < frames; start += n) {
            const int len = std::min(n, frames - start);
            const bool keyed = (start / 48000) % 4 != 3;
            perSample.keyed = blockwise.keyed = keyed;
            for (int i = start; i < start + len; ++i) {
                outA[static_cast<std::size_t>(i)] =
                    perSample.processSample(x[static_cast<std::size_t>(i)], key[static_cast<std::size_t>(i)]);
                openA[static_cast<std::size_t>(i)] = perSample.openness;
            }
            blockwise.processBlock(&outB[static_cast<std::size_t>(start)], &key[static_cast<std::size_t>(start)],
                                   &openB[static_cast<std::size_t>(start)], len);
        }
        EXPECT_EQ(std::memcmp(outA.data(), outB.data(), outA.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(openA.data(), openB.data(), openA.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&perSample, &blockwise, sizeof(VocalKeyedGate)), 0);
        // The material does close the gate and open it again.
        EXPECT_LT(*std::min_element(openA.begin(), openA.end()), 0.05f);
        EXPECT_GT(openA.back(), 0.05f);
    }
}

// Air's block form against processFrame for a channel pair: the amount
// switched off and on, the Air Freq gliding, a changing voice activity, and
// alternating bursts at the largest float whose deltas overflow (each sends
// its stretch through processFrame, which clears the channel).
TEST(VoiceBlockForms, AirOverABlockGivesThePerFrameBits) {
    for (const int n : {1, 7, 64, 150}) {
        SCOPED_TRACE(testing::Message() << "block " << n);
        auto perFrame = std::make_unique<LevelAir<2>>(), blockwise = std::make_unique<LevelAir<2>>();
        for (auto* air : {perFrame.get(), blockwise.get()}) {
            air->amount = 1.0;
            air->prepare({});
            air->setChannelCount(2);
        }
        std::mt19937 rng(static_cast<std::uint32_t>(n));
        std::normal_distribution<float> noise(0.0f, 0.1f);
        const int frames = 48000 * 2;
        std::vector<float> in[2] = {std::vector<float>(frames), std::vector<float>(frames)}, activity(frames);
        for (int i = 0; i < frames; ++i) {
            for (auto& c : in) c[static_cast<std::size_t>(i)] = noise(rng);
            activity[static_cast<std::size_t>(i)] = 0.5f + 0.5f * std::sin(static_cast<float>(i) * 1e-3f);
        }
        const float huge = std::numeric_limits<float>::max();
        for (int i = 30000; i < 30040; ++i) in[i % 3 == 0 ? 1 : 0][static_cast<std::size_t>(i)] = i % 2 ? huge : -huge;
        std::vector<float> a[2] = {std::vector<float>(frames), std::vector<float>(frames)};
        std::vector<float> b[2] = {a[0], a[1]};
        for (int start = 0, blk = 0; start < frames; start += n, ++blk) {
            const int len = std::min(n, frames - start);
            for (auto* air : {perFrame.get(), blockwise.get()}) {
                air->amount = (start / 12000) % 4 == 1 ? 0.0 : 0.8;
                air->airFreqTarget = (start / 20000) % 2 ? 13000.0f : 7000.0f;
                air->prepareBlock(len);
            }
            for (int i = start; i < start + len; ++i) {
                const auto at = static_cast<std::size_t>(i);
                const float x[2] = {in[0][at], in[1][at]};
                float d[2];
                perFrame->processFrame(x, d, activity[at]);
                a[0][at] = d[0];
                a[1][at] = d[1];
            }
            const float* x[2] = {in[0].data() + start, in[1].data() + start};
            float* d[2] = {b[0].data() + start, b[1].data() + start};
            blockwise->processBlock(x, d, activity.data() + start, len);
        }
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)), 0) << "channel " << c;
        EXPECT_EQ(std::memcmp(perFrame.get(), blockwise.get(), sizeof(LevelAir<2>)), 0);
    }
}

} // namespace

// The whole chain on the AVX2 path against the baseline path, on the
// benchmark's material (every stage awake, a model loaded) at each rate and a
// few block sizes, with a howl growing in it: the same feedback decisions and
// the same sound within rounding.
//
// Only DE-BLEED's AVX2 path rounds differently; the stages after it see its
// rounding differences. With Air off they stay below -100 dB. Air's band split runs in
// single precision with its poles close to the unit circle, so its own
// rounding floor lies above that: the plain chain moves by about -73 to -83 dB when
// its input moves by one float rounding step. With Air on, the fast path may
// differ by no more than that.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "AudioPathHarness.h"
#include "dsp/CpuFeatures.h"
#include "dsp/PathComparison.h"
#include "lib/DemoClip.h"
#include "plugin/audio/BleedModelLoading.h"

namespace tamberly::test::audio {
namespace {

using brackmoore::dsp::VectorPath;

struct Rendering {
    std::vector<double> left, right;
    int notches = 0;
    float notchHz = 0.0f;
    int firstNotchBlock = -1; // the block whose end first showed a notch
};

// Four seconds of the benchmark's material with a howl at 2.8125 kHz growing
// from -50 dBFS by 20 dB a second from the first second to the third, scaled
// by 1 + scale.
Rendering render(VectorPath path, const Params& params, double sampleRate, int blockSize, double scale = 0.0) {
    const ForcedVectorPath forced(path);
    Harness h;
    h.params = params;
    h.loadRandomModel();
    h.prepare(blockSize, sampleRate);
    const auto frames = static_cast<std::size_t>(4.0 * sampleRate);
    auto in0 = benchmarkMaterial(frames, 1, sampleRate), in1 = benchmarkMaterial(frames, 2, sampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double howlDb = -50.0 + 20.0 * std::clamp(t - 1.0, 0.0, 2.0);
        const double howl =
            t < 1.0 ? 0.0 : std::pow(10.0, howlDb / 20.0) * std::sin(2.0 * std::numbers::pi * 2812.5 * t);
        in0[i] = (in0[i] + howl) * (1.0 + scale);
        in1[i] = (in1[i] + howl) * (1.0 + scale);
    }
    Rendering r;
    r.left.assign(frames, 0.0);
    r.right.assign(frames, 0.0);
    int index = 0;
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(blockSize), ++index) {
        h.block(in0, in1, r.left, r.right, at,
                static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), frames - at)));
        if (r.firstNotchBlock < 0 && h.path->notchCount.load() > 0)
            r.firstNotchBlock = index;
    }
    r.notches = h.path->notchCount.load();
    r.notchHz = h.path->notchFrequencyHz.load();
    return r;
}

double worstOfChannels(const Rendering& a, const Rendering& b) {
    return std::max(relativeRmsDb(a.left, b.left), relativeRmsDb(a.right, b.right));
}

TEST(VectorPath, WholeChainMatchesTheBaselineWithinRounding) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2 path";
    struct Case {
        double sampleRate;
        int blockSize;
    };
    const double oneRoundingStep = std::ldexp(1.0, -24);
    for (const Case c : {Case{44100.0, 128}, Case{48000.0, 32}, Case{48000.0, 128}, Case{96000.0, 512}}) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.blockSize << " frames");
        Params withoutAir = busyParams();
        withoutAir[kAir] = 0;
        const Rendering plainNoAir = render(VectorPath::baseline, withoutAir, c.sampleRate, c.blockSize);
        const Rendering fastNoAir = render(VectorPath::avx2, withoutAir, c.sampleRate, c.blockSize);
        EXPECT_LE(worstOfChannels(plainNoAir, fastNoAir), -100.0);

        const Rendering plain = render(VectorPath::baseline, busyParams(), c.sampleRate, c.blockSize);
        const Rendering fast = render(VectorPath::avx2, busyParams(), c.sampleRate, c.blockSize);
        const Rendering nudged = render(VectorPath::baseline, busyParams(), c.sampleRate, c.blockSize, oneRoundingStep);
        // The feedback stage decides the same: when, how many, where.
        EXPECT_GE(plain.firstNotchBlock, 0);
        EXPECT_EQ(fast.firstNotchBlock, plain.firstNotchBlock);
        EXPECT_EQ(fast.notches, plain.notches);
        EXPECT_NEAR(fast.notchHz, plain.notchHz, 0.01);
        const double fastDb = worstOfChannels(plain, fast), ownFloorDb = worstOfChannels(plain, nudged);
        std::printf("%.0f Hz, %d frames: AVX2 path %.1f dB (Air off %.1f dB), plain path nudged %.1f dB\n",
                    c.sampleRate, c.blockSize, fastDb, worstOfChannels(plainNoAir, fastNoAir), ownFloorDb);
        EXPECT_LE(fastDb, ownFloorDb);
    }
}

// Channel 0's notches after each 512-frame block of the demo clip (the
// shipped model, every stage awake), scaled by 1 + scale.
std::vector<brackmoore::plugin::NotchReading> demoNotches(VectorPath path, double scale) {
    const ForcedVectorPath forced(path);
    Harness h;
    h.params = busyParams();
    auto model = brackmoore::plugin::loadBleedModel(TAMBERLY_SOURCE_DIR "/resources/band_gain_bin.bin", "");
    EXPECT_NE(model.weights, nullptr) << model.status;
    h.path->installBleedWeights(std::move(model.weights));
    h.prepare(512, 48000.0);
    const tamberly::host::DemoClip clip = tamberly::host::makeDemoClip();
    std::vector<double> in0(clip.audio.frames()), in1(in0.size()), out0, out1;
    for (std::size_t i = 0; i < in0.size(); ++i) {
        in0[i] = clip.audio.channels[0][i] * (1.0 + scale);
        in1[i] = clip.audio.channels[1][i] * (1.0 + scale);
    }
    out0.assign(in0.size(), 0.0);
    out1.assign(in0.size(), 0.0);
    std::vector<brackmoore::plugin::NotchReading> notches;
    for (std::size_t at = 0; at + 512 <= in0.size(); at += 512) {
        h.block(in0, in1, out0, out1, at, 512);
        notches.push_back(h.path->notchReading);
    }
    return notches;
}

// On the demo clip the feedback stage places the same notches at the same
// frequencies on both paths in every block, within 0.01 dB of the same depth.
// How deep it cuts follows the residual it measures through its own notch, so
// a rounding-level change can move it further (a one-step nudge of the plain
// path's input does on the factory preset's settings); beyond 0.01 dB the
// AVX2 path may differ by no more than the plain path's own nudge.
TEST(VectorPath, DemoClipGetsTheSameNotches) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2 path";
    const auto plain = demoNotches(VectorPath::baseline, 0.0), fast = demoNotches(VectorPath::avx2, 0.0);
    const auto nudged = demoNotches(VectorPath::baseline, std::ldexp(1.0, -24));
    ASSERT_EQ(plain.size(), fast.size());
    double fastDepth = 0.0, ownDepth = 0.0;
    int notchedBlocks = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(fast[i].count, plain[i].count) << "block " << i;
        if (plain[i].count == 0)
            continue;
        ++notchedBlocks;
        EXPECT_NEAR(fast[i].frequencyHz, plain[i].frequencyHz, 0.01) << "block " << i;
        fastDepth = std::max(fastDepth, double(std::fabs(fast[i].deepest - plain[i].deepest)));
        ownDepth = std::max(ownDepth, double(std::fabs(nudged[i].deepest - plain[i].deepest)));
    }
    std::printf("demo clip: %d blocks with a notch; depth AVX2 path %.2f dB, plain path nudged %.2f dB\n",
                notchedBlocks, fastDepth, ownDepth);
    EXPECT_GT(notchedBlocks, 200);
    EXPECT_LE(fastDepth, std::max(0.01, ownDepth));
}

} // namespace
} // namespace tamberly::test::audio

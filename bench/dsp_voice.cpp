// The voice-shaping stages at 48 kHz stereo. Plain: the chain one frame at a
// time through every stage (as the processor runs it today); fast: each
// stage over the whole block in turn, with its block form. Counters as in
// comparePaths (BenchSupport.h).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/voice/FilterSlopes.h"
#include "dsp/voice/LevelAir.h"
#include "dsp/voice/SaturationStage.h"
#include "dsp/voice/VocalKeyedGate.h"
#include "dsp/voice/VoiceBandFilter.h"
#include "os/DenormalGuard.h"

using namespace brackmoore::dsp;

namespace {

constexpr float kRate = 48000.0f;

// One second of two voices, a little apart in pitch, each with a tone above it.
void twoVoices(std::vector<float>& left, std::vector<float>& right) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(kRate);
        left[i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 220.0 * t) + 0.05 * std::sin(2.0 * M_PI * 3100.0 * t));
        right[i] =
            static_cast<float>(0.2 * std::sin(2.0 * M_PI * 223.0 * t) + 0.05 * std::sin(2.0 * M_PI * 7000.0 * t));
    }
}

// The voice-shaping stages as the chain runs them, every one awake:
// high-pass, low-pass, keyed gate, air, saturation and top saturation.
struct VoiceChain {
    std::array<VoiceBandFilter, 2> filters{};
    VocalKeyedGate gate{};
    LevelAir<2> air{};
    SaturationStage<2> saturation{};
    SaturationStage<2> topSaturation{};

    VoiceChain() {
        VoiceBandFilter::Settings fs;
        fs.sampleRate = kRate;
        fs.highPassHz = 90.0f;
        fs.lowPassHz = 14000.0f;
        fs.highPassSlope = kFilterSlopes[3];
        fs.lowPassSlope = kFilterSlopes[3];
        for (VoiceBandFilter& f : filters) {
            f.highPassOn = f.lowPassOn = true;
            f.prepare(fs);
        }
        VocalKeyedGate::Settings gs;
        gs.sampleRate = kRate;
        gs.floorDb = 0.0f;
        gate.prepare(gs);
        air.airFreqTarget = 9000.0f;
        air.amount = 0.6;
        LevelAir<2>::Settings as;
        as.sampleRate = kRate;
        air.prepare(as);
        SaturationStage<2>::Settings ss;
        ss.sampleRate = kRate;
        saturation.prepare(ss);
        ss.mode = 1;
        topSaturation.prepare(ss);
        for (auto* s : {&saturation, &topSaturation}) {
            s->setChannelCount(2);
            s->amount = 0.5f;
        }
        saturation.setFocus(400.0f);
        topSaturation.setFocus(5000.0f);
        air.setChannelCount(2);
    }

    // Optionally a moving cutoff, which redesigns the filters every block.
    void prepareBlock(int n, int blockIndex, bool sweep) {
        for (VoiceBandFilter& f : filters) {
            if (sweep)
                f.highPassTargetHz = 90.0f + 10.0f * static_cast<float>(blockIndex % 16);
            f.prepareBlock(n);
        }
        air.prepareBlock(n);
        for (auto* s : {&saturation, &topSaturation}) s->setDrive(12.0f);
    }

    void processBlock(const float* left, const float* right, float* outLeft, float* outRight, int n, int blockIndex,
                      bool sweep) {
        prepareBlock(n, blockIndex, sweep);
        for (int i = 0; i < n; ++i) {
            float x[2] = {left[i], right[i]};
            for (std::size_t c = 0; c < 2; ++c) x[c] = filters[c].processLowPass(filters[c].processHighPass(x[c]));
            const float mono = 0.5f * (x[0] + x[1]);
            gate.processSample(mono, mono);
            float delta[2];
            air.processFrame(x, delta, gate.openness);
            float v[2] = {x[0] + delta[0], x[1] + delta[1]};
            float s[2], t[2];
            saturation.processFrame(v, s);
            topSaturation.processFrame(s, t);
            outLeft[i] = t[0];
            outRight[i] = t[1];
        }
    }

    // The same stages in the same order, each over the block (n <= kMaxBlock).
    static constexpr int kMaxBlock = 512;
    void processBlockwise(const float* left, const float* right, float* outLeft, float* outRight, int n, int blockIndex,
                          bool sweep) {
        prepareBlock(n, blockIndex, sweep);
        float* x[2] = {outLeft, outRight};
        std::copy(left, left + n, outLeft);
        std::copy(right, right + n, outRight);
        VoiceBandFilter::processHighPassPair(filters[0], filters[1], x[0], x[1], n);
        VoiceBandFilter::processLowPassPair(filters[0], filters[1], x[0], x[1], n);
        for (int i = 0; i < n; ++i) mono[i] = 0.5f * (x[0][i] + x[1][i]);
        gate.processBlock(mono, mono, openness, n);
        float* d[2] = {delta[0], delta[1]};
        air.processBlock(x, d, openness, n);
        for (std::size_t c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) x[c][i] += delta[c][i];
        saturation.processBlock(x, n);
        topSaturation.processBlock(x, n);
    }

    float mono[kMaxBlock], openness[kMaxBlock], delta[2][kMaxBlock];
};

void BM_VoiceStagesStereo(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool sweep = state.range(1) != 0;
    const int total = 48000;
    std::vector<float> left(total), right(total), outLeft(n), outRight(n);
    twoVoices(left, right);
    // The processing block runs with denormals flushed; measure the same way.
    const iplug::ScopedDenormalFlush flush;
    auto plain = std::make_unique<VoiceChain>(), fast = std::make_unique<VoiceChain>();
    int offset = 0, block = 0;
    tamberly::bench::comparePaths(
        state, n / static_cast<double>(kRate),
        [&] {
            if (offset + n > total)
                offset = 0;
            plain->processBlock(&left[offset], &right[offset], outLeft.data(), outRight.data(), n, block, sweep);
            benchmark::DoNotOptimize(outLeft.data());
            benchmark::DoNotOptimize(outRight.data());
        },
        [&] {
            fast->processBlockwise(&left[offset], &right[offset], outLeft.data(), outRight.data(), n, block++, sweep);
            benchmark::DoNotOptimize(outLeft.data());
            benchmark::DoNotOptimize(outRight.data());
            offset += n;
        });
}

} // namespace

// Arguments: frames per block, cutoff sweeping (1) or steady (0).
BENCHMARK(BM_VoiceStagesStereo)
    ->ArgNames({"frames", "sweep"})
    ->Args({32, 0})
    ->Args({128, 0})
    ->Args({512, 0})
    ->Args({128, 1});

namespace {

// The two saturation stages alone (amount settled, steady drive), stereo:
// plain frame by frame, fast over the block.
void BM_SaturationStereo(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    struct Pair {
        SaturationStage<2> saturation{}, top{};
        Pair() {
            SaturationStage<2>::Settings ss;
            ss.sampleRate = kRate;
            saturation.prepare(ss);
            ss.mode = 1;
            top.prepare(ss);
            for (auto* s : {&saturation, &top}) {
                s->setChannelCount(2);
                s->amount = 0.5f;
                s->setDrive(12.0f);
            }
            saturation.setFocus(400.0f);
            top.setFocus(5000.0f);
        }
    };
    const int total = 48000;
    std::vector<float> left(total), right(total), outLeft(n), outRight(n);
    twoVoices(left, right);
    const iplug::ScopedDenormalFlush flush;
    auto plain = std::make_unique<Pair>(), fast = std::make_unique<Pair>();
    int offset = 0;
    tamberly::bench::comparePaths(
        state, n / static_cast<double>(kRate),
        [&] {
            if (offset + n > total)
                offset = 0;
            for (int i = 0; i < n; ++i) {
                float v[2] = {left[offset + i], right[offset + i]}, s[2], t[2];
                plain->saturation.processFrame(v, s);
                plain->top.processFrame(s, t);
                outLeft[i] = t[0];
                outRight[i] = t[1];
            }
            benchmark::DoNotOptimize(outLeft.data());
            benchmark::DoNotOptimize(outRight.data());
        },
        [&] {
            std::copy_n(&left[offset], n, outLeft.data());
            std::copy_n(&right[offset], n, outRight.data());
            float* x[2] = {outLeft.data(), outRight.data()};
            fast->saturation.processBlock(x, n);
            fast->top.processBlock(x, n);
            benchmark::DoNotOptimize(outLeft.data());
            benchmark::DoNotOptimize(outRight.data());
            offset += n;
        });
}

} // namespace

BENCHMARK(BM_SaturationStereo)->ArgNames({"frames"})->Arg(64);

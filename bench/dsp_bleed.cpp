// DE-BLEED gate at 48 kHz stereo with a loaded (random) model, each piece on
// its plain (baseline) path and its fast path side by side: see comparePaths
// for the counters. On a processor without AVX2 both paths are the baseline.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/CpuFeatures.h"
#include "dsp/bleed/BandGainGate.h"

namespace {

using brackmoore::dsp::VectorPath;
using Gate = brackmoore::dsp::BandGainGate<1024, 128, 512, 128, 2>;
using Weights = Gate::Weights;
constexpr double kSampleRate = 48000.0;
constexpr std::size_t kSignalFrames = 48000;

std::vector<float> noise(std::size_t frames) {
    std::vector<float> v(2 * frames);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (float& x : v) x = dist(rng);
    return v;
}

// A stereo gate on the given path, past its first analyses.
std::unique_ptr<Gate> makeGate(const Weights* w, VectorPath path, const std::vector<float>& in) {
    const int saved = brackmoore::dsp::forcedVectorPath.exchange(static_cast<int>(path));
    auto gate = std::make_unique<Gate>();
    brackmoore::dsp::forcedVectorPath.store(saved);
    gate->model.install(w);
    gate->channels = gate->mixChannels = 2;
    gate->mixGain = 0.5f;
    std::vector<float> out(in.size());
    for (std::size_t n = 0; n < in.size() / 2; ++n) gate->processFrame(&in[2 * n], &out[2 * n]);
    return gate;
}

// Steady state: an analysis every 128 frames and a crossfade on every frame;
// each call runs one 480-frame stretch (10 ms), the copy to planar included.
void GateStereo(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    const auto in = noise(kSignalFrames);
    auto plain = makeGate(w.get(), VectorPath::baseline, in);
    auto fast = makeGate(w.get(), VectorPath::avx2, in);
    std::vector<float> out(in.size());
    constexpr std::size_t kCall = 480;
    std::size_t at = 0;
    // Planar, in blocks of 64 frames, as the audio path runs it.
    std::vector<float> planar(2 * kCall), gated(2 * kCall);
    auto run = [&](Gate& g, std::size_t from) {
        for (std::size_t n = 0; n < kCall; ++n)
            planar[n] = in[2 * (from + n)], planar[kCall + n] = in[2 * (from + n) + 1];
        for (std::size_t b = 0; b < kCall; b += 64) {
            const float* const x[2] = {planar.data() + b, planar.data() + kCall + b};
            float* const y[2] = {gated.data() + b, gated.data() + kCall + b};
            g.processBlock(x, y, 2, std::min<std::size_t>(64, kCall - b), nullptr);
        }
        benchmark::DoNotOptimize(gated.data());
    };
    tamberly::bench::comparePaths(
        state, kCall / kSampleRate, [&] { run(*plain, at); },
        [&] {
            run(*fast, at);
            at = (at + kCall) % kSignalFrames;
        });
}
BENCHMARK(GateStereo)->Unit(benchmark::kMillisecond);

// The single frame that runs an analysis (model step, four transforms,
// design), as a share of the 128 frames it serves.
void AnalysisFrame(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    const auto in = noise(4096);
    auto plain = makeGate(w.get(), VectorPath::baseline, in);
    auto fast = makeGate(w.get(), VectorPath::avx2, in);
    std::vector<float> out(2);
    std::size_t n = 0;
    auto run = [&](Gate& g) {
        g.sinceAnalysis = 128; // due on this frame
        g.processFrame(&in[2 * n], out.data());
        benchmark::DoNotOptimize(out.data());
    };
    tamberly::bench::comparePaths(
        state, 128 / kSampleRate, [&] { run(*plain); },
        [&] {
            run(*fast);
            n = (n + 1) % 4096;
        });
}
BENCHMARK(AnalysisFrame)->Unit(benchmark::kMicrosecond);

// The model step alone, as a share of the 128 frames it serves.
void ModelStep(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    auto plain = std::make_unique<Gate::Model>(), fast = std::make_unique<Gate::Model>();
    plain->vectorPath = VectorPath::baseline;
    plain->install(w.get());
    fast->install(w.get());
    std::array<float, 513> features{}, cuts{};
    for (std::size_t k = 0; k < features.size(); ++k) features[k] = 0.001f * static_cast<float>(k);
    auto run = [&](Gate::Model& m) {
        m.step(features, cuts);
        benchmark::DoNotOptimize(cuts.data());
    };
    tamberly::bench::comparePaths(
        state, 128 / kSampleRate, [&] { run(*plain); }, [&] { run(*fast); });
}
BENCHMARK(ModelStep)->Unit(benchmark::kMicrosecond);

} // namespace

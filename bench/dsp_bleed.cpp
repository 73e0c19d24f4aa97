// DE-BLEED gate at 48 kHz stereo with a loaded (random) model.
// Counters (printed with an "s" suffix, being inverted rates): ns_per_frame,
// and core_share = the share of one core that 48 kHz stereo takes.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/bleed/BandGainGate.h"

namespace {

using Gate = brackmoore::dsp::BandGainGate<1024, 128, 512, 128, 2>;
using Weights = Gate::Weights;
constexpr double kSampleRate = 48000.0;

std::vector<float> noise(std::size_t frames) {
    std::vector<float> v(2 * frames);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (float& x : v) x = dist(rng);
    return v;
}

void setCounters(benchmark::State& state, double frames) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_share"] = benchmark::Counter(
        frames / kSampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Steady state: an analysis every 128 frames and a crossfade on every frame.
void GateStereo(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    auto gate = std::make_unique<Gate>();
    gate->model.install(w.get());
    gate->channels = gate->mixChannels = 2;
    gate->mixGain = 0.5f;
    const std::size_t frames = 48000;
    const auto in = noise(frames);
    std::vector<float> out(in.size());
    for (std::size_t n = 0; n < frames; ++n) gate->processFrame(&in[2 * n], &out[2 * n]);
    for (auto _ : state) {
        for (std::size_t n = 0; n < frames; ++n) gate->processFrame(&in[2 * n], &out[2 * n]);
        benchmark::DoNotOptimize(out.data());
    }
    setCounters(state, static_cast<double>(frames) * static_cast<double>(state.iterations()));
}
BENCHMARK(GateStereo)->Unit(benchmark::kMillisecond);

// The single frame that runs an analysis (model step, four transforms, design).
void AnalysisFrame(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    auto gate = std::make_unique<Gate>();
    gate->model.install(w.get());
    gate->channels = gate->mixChannels = 2;
    gate->mixGain = 0.5f;
    const auto in = noise(4096);
    std::vector<float> out(in.size());
    for (std::size_t n = 0; n < 4096; ++n) gate->processFrame(&in[2 * n], &out[2 * n]);
    std::size_t n = 0;
    for (auto _ : state) {
        gate->sinceAnalysis = 128; // due on this frame
        gate->processFrame(&in[2 * n], &out[2 * n]);
        n = (n + 1) % 4096;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(AnalysisFrame)->Unit(benchmark::kMicrosecond);

// The model step alone.
void ModelStep(benchmark::State& state) {
    const auto w = tamberly::bench::randomBleedWeights();
    auto model = std::make_unique<Gate::Model>();
    model->install(w.get());
    std::array<float, 513> features{}, cuts{};
    for (std::size_t k = 0; k < features.size(); ++k) features[k] = 0.001f * static_cast<float>(k);
    for (auto _ : state) {
        model->step(features, cuts);
        benchmark::DoNotOptimize(cuts.data());
    }
}
BENCHMARK(ModelStep)->Unit(benchmark::kMicrosecond);

} // namespace

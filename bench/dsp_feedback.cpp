// De-feedback cost at 48 kHz stereo: the detector alone (one mono sample per
// frame), the two notch banks alone, and the whole notch controller (two
// banks of four notches plus the detector). Counters: seconds_per_frame
// (printed with an SI prefix, "178n" = 178 ns) and real_time_fraction, the
// share of one core that 48 kHz needs ("8.5m" = 0.85 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/feedback/FeedbackNotchController.h"
#include "dsp/feedback/NarrowbandFeedbackDetector.h"

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 512;
constexpr std::size_t kSignalFrames = 48000 * 4;

using Detector = brackmoore::dsp::NarrowbandFeedbackDetector<2048>;
using Controller = brackmoore::dsp::FeedbackNotchController<2048, 4, 2>;

// Four steady howls over a noise bed, interleaved stereo.
const std::vector<float>& stereoSignal() {
    static const std::vector<float> signal = [] {
        std::vector<float> s(kSignalFrames * 2);
        std::mt19937 rng(11);
        std::normal_distribution<float> noise(0.0f, 0.001f);
        const double howls[] = {1500.0, 2600.0, 3900.0, 5200.0};
        for (std::size_t n = 0; n < kSignalFrames; ++n) {
            double x = 0.0;
            for (double hz : howls) x += 0.05 * std::sin(2.0 * M_PI * hz * double(n) / kRate);
            s[2 * n] = float(x) + noise(rng);
            s[2 * n + 1] = float(x) + noise(rng);
        }
        return s;
    }();
    return signal;
}

void addCounters(benchmark::State& state, std::size_t frames) {
    state.counters["seconds_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["real_time_fraction"] =
        benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Detector(benchmark::State& state) {
    auto detector = std::make_unique<Detector>();
    const auto& signal = stereoSignal();
    std::size_t pos = 0, frames = 0;
    for (auto _ : state) {
        bool any = false;
        for (std::size_t i = 0; i < kBlock; ++i, pos = (pos + 1) % kSignalFrames)
            any |= detector->processSample(0.5f * (signal[2 * pos] + signal[2 * pos + 1]));
        benchmark::DoNotOptimize(any);
        frames += kBlock;
    }
    addCounters(state, frames);
}
BENCHMARK(BM_Detector);

// The two channels' notch banks alone, four notches in place on each.
void BM_BanksFourNotches(benchmark::State& state) {
    brackmoore::dsp::MinimumPhaseNotchBank<4> banks[2];
    const float hz[] = {1500.0f, 2600.0f, 3900.0f, 5200.0f};
    for (auto& bank : banks) {
        bank.settings.maxDepthDb = 30.0f;
        for (int k = 0; k < 4; ++k) {
            bank.notches[k].targetHz = hz[k];
            bank.notches[k].targetDepthDb = 20.0f;
        }
    }
    const auto& signal = stereoSignal();
    std::size_t pos = 0, frames = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t i = 0; i < kBlock; ++i, pos = (pos + 1) % kSignalFrames)
            sum += banks[0].processSample(signal[2 * pos]) + banks[1].processSample(signal[2 * pos + 1]);
        benchmark::DoNotOptimize(sum);
        frames += kBlock;
    }
    addCounters(state, frames);
}
BENCHMARK(BM_BanksFourNotches);

void runController(benchmark::State& state, bool withHowls) {
    auto controller = std::make_unique<Controller>();
    Controller::Settings s;
    s.sampleRate = float(kRate);
    s.maxDepthDb = 30.0f;
    controller->prepare(s);
    controller->setChannelCount(2);
    const auto& signal = stereoSignal();
    std::vector<float> quiet(kSignalFrames * 2);
    for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = 0.02f * signal[i]; // no tone clears the threshold
    const std::vector<float>& in = withHowls ? signal : quiet;
    float out[2];
    std::size_t pos = 0;
    auto block = [&] {
        for (std::size_t i = 0; i < kBlock; ++i, pos = (pos + 1) % kSignalFrames) {
            controller->processFrame(&in[2 * pos], out);
            benchmark::DoNotOptimize(out);
        }
    };
    for (std::size_t i = 0; i < 3 * 48000 / kBlock; ++i) block(); // let the howls take their slots
    std::size_t frames = 0;
    for (auto _ : state) {
        block();
        frames += kBlock;
    }
    int notches = 0;
    for (const auto& n : controller->banks[0].notches) notches += n.depthDb > 0.0f && n.mix > 0.01f;
    state.counters["notches"] = notches;
    addCounters(state, frames);
}

void BM_ControllerFourNotches(benchmark::State& state) { runController(state, true); }
BENCHMARK(BM_ControllerFourNotches);

void BM_ControllerNoHowl(benchmark::State& state) { runController(state, false); }
BENCHMARK(BM_ControllerNoHowl);

} // namespace

// De-feedback cost at 48 kHz stereo: the detector alone (one mono sample per
// frame), the two notch banks alone, and the whole notch controller (two
// banks of four notches plus the detector), each as the processor runs it
// (banks and controller in blocks). Counters: seconds_per_frame (printed with
// an SI prefix, "178n" = 178 ns) and real_time_fraction, the share of one
// core that 48 kHz needs ("8.5m" = 0.85 %). The *Paths benchmarks time the
// plain path (sample by sample, frame by frame) against the block path in
// turns, with the counters of comparePaths (BenchSupport.h); both give the
// same bits.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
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
constexpr std::size_t kChainBlock = 128;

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
struct Banks {
    brackmoore::dsp::MinimumPhaseNotchBank<4> bank[2];
    std::size_t pos = 0;
    bool wide = brackmoore::dsp::chosenVectorPath() == brackmoore::dsp::VectorPath::avx2;

    Banks() {
        const float hz[] = {1500.0f, 2600.0f, 3900.0f, 5200.0f};
        for (auto& b : bank) {
            b.settings.maxDepthDb = 30.0f;
            for (int k = 0; k < 4; ++k) {
                b.notches[k].targetHz = hz[k];
                b.notches[k].targetDepthDb = 20.0f;
            }
        }
    }

    float samples(std::size_t frames) {
        const auto& signal = stereoSignal();
        float sum = 0.0f;
        for (std::size_t i = 0; i < frames; ++i, pos = (pos + 1) % kSignalFrames)
            sum += bank[0].processSample(signal[2 * pos]) + bank[1].processSample(signal[2 * pos + 1]);
        return sum;
    }

    float runs(std::size_t frames) {
        const auto& signal = stereoSignal();
        float sum = 0.0f;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min({frames - done, bank[0].samplesBeforeUpdate(), kSignalFrames - pos});
            float in[2][brackmoore::dsp::MinimumPhaseNotchBank<4>::kMaxRun];
            for (std::size_t i = 0; i < n; ++i) {
                in[0][i] = signal[2 * (pos + i)];
                in[1][i] = signal[2 * (pos + i) + 1];
            }
            const float* from[2] = {in[0], in[1]};
            float* to[2] = {in[0], in[1]};
            brackmoore::dsp::MinimumPhaseNotchBank<4>::processPairRun(bank[0], bank[1], from, to, n, wide);
            for (std::size_t i = 0; i < n; ++i) sum += in[0][i] + in[1][i];
            done += n;
            pos = (pos + n) % kSignalFrames;
        }
        return sum;
    }
};

void BM_BanksFourNotches(benchmark::State& state) {
    Banks banks;
    std::size_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(banks.runs(kBlock));
        frames += kBlock;
    }
    addCounters(state, frames);
}
BENCHMARK(BM_BanksFourNotches);

void BM_BanksPaths(benchmark::State& state) {
    Banks plain, fast;
    tamberly::bench::comparePaths(
        state, double(kBlock) / kRate, [&] { benchmark::DoNotOptimize(plain.samples(kBlock)); },
        [&] { benchmark::DoNotOptimize(fast.runs(kBlock)); });
}
BENCHMARK(BM_BanksPaths);

// A controller on the benchmark signal (or on a quiet copy of it, where no
// tone clears the threshold), after three seconds in which the howls take
// their slots; frames() runs it frame by frame, blocks() in the processor's
// blocks.
struct Running {
    std::unique_ptr<Controller> controller = std::make_unique<Controller>();
    std::vector<float> planar[2];
    std::size_t pos = 0;

    explicit Running(bool withHowls) {
        Controller::Settings s;
        s.sampleRate = float(kRate);
        s.maxDepthDb = 30.0f;
        controller->prepare(s);
        controller->setChannelCount(2);
        const auto& signal = stereoSignal();
        const float gain = withHowls ? 1.0f : 0.02f;
        for (int c = 0; c < 2; ++c) {
            planar[c].resize(kSignalFrames);
            for (std::size_t i = 0; i < kSignalFrames; ++i) planar[c][i] = gain * signal[2 * i + c];
        }
        for (std::size_t i = 0; i < 3 * 48000 / kBlock; ++i) blocks(kBlock);
    }

    void frames(std::size_t count) {
        float out[2];
        for (std::size_t i = 0; i < count; ++i, pos = (pos + 1) % kSignalFrames) {
            const float in[2] = {planar[0][pos], planar[1][pos]};
            controller->processFrame(in, out);
            benchmark::DoNotOptimize(out);
        }
    }

    void blocks(std::size_t count) {
        float out[2][kChainBlock];
        for (std::size_t done = 0; done < count;) {
            const std::size_t n = std::min({count - done, kChainBlock, kSignalFrames - pos});
            const float* in[2] = {planar[0].data() + pos, planar[1].data() + pos};
            float* to[2] = {out[0], out[1]};
            controller->processBlock(in, to, n);
            benchmark::DoNotOptimize(out);
            done += n;
            pos = (pos + n) % kSignalFrames;
        }
    }

    int notches() const {
        int n = 0;
        for (const auto& notch : controller->banks[0].notches) n += notch.depthDb > 0.0f && notch.mix > 0.01f;
        return n;
    }
};

void runController(benchmark::State& state, bool withHowls) {
    Running running(withHowls);
    std::size_t frames = 0;
    for (auto _ : state) {
        running.blocks(kBlock);
        frames += kBlock;
    }
    state.counters["notches"] = running.notches();
    addCounters(state, frames);
}

void BM_ControllerFourNotches(benchmark::State& state) { runController(state, true); }
BENCHMARK(BM_ControllerFourNotches);

void BM_ControllerNoHowl(benchmark::State& state) { runController(state, false); }
BENCHMARK(BM_ControllerNoHowl);

void BM_ControllerPaths(benchmark::State& state) {
    Running plain(true), fast(true);
    tamberly::bench::comparePaths(
        state, double(kBlock) / kRate, [&] { plain.frames(kBlock); }, [&] { fast.blocks(kBlock); });
    state.counters["notches"] = fast.notches();
}
BENCHMARK(BM_ControllerPaths);

} // namespace

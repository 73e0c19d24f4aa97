// The whole audio path in stereo with every stage awake and a loaded (random)
// bleed model, in host-sized blocks, at 44.1, 48 and 96 kHz, on the plain
// (baseline) path and on the path the processor chooses.
// Arguments: sample rate, block frames, path (0 plain, 1 chosen).
// Counters: realtime = share of one core the chain takes; worst_block = the
// slowest single block as a share of that block's own duration, in this
// thread's CPU time (a busy machine's preemptions excluded); p999_block = the
// 99.9th percentile of the same; worst_block_wall = the worst in wall-clock
// time.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <vector>


#include "audio/AudioPathHarness.h"
#include "dsp/CpuFeatures.h"

namespace {

using tamberly::bench::threadSeconds;

void Chain(benchmark::State& state) {
    const double sampleRate = static_cast<double>(state.range(0));
    const int blockFrames = static_cast<int>(state.range(1));
    const int rate = static_cast<int>(sampleRate);
    // Stages take the path when they are prepared.
    brackmoore::dsp::forcedVectorPath.store(state.range(2) == 0 ? 0 : -1);
    tamberly::test::audio::Harness h;
    h.params = tamberly::test::audio::busyParams();
    h.loadRandomModel();
    h.prepare(blockFrames, sampleRate);
    h.info.transportRunning = true;

    const auto frames = static_cast<std::size_t>(rate) * 4; // four seconds, looped
    const auto in0 = tamberly::test::audio::benchmarkMaterial(frames, 1, sampleRate),
               in1 = tamberly::test::audio::benchmarkMaterial(frames, 2, sampleRate);
    std::vector<double> out0(frames), out1(frames);
    std::size_t at = 0;
    auto runBlock = [&] {
        if (at + static_cast<std::size_t>(blockFrames) > frames)
            at = 0;
        h.block(in0, in1, out0, out1, at, blockFrames);
        at += static_cast<std::size_t>(blockFrames);
    };
    // Warm up past the bleed gate's first analyses and its amount ramp.
    for (int i = 0; i < 3 * rate / blockFrames; ++i) runBlock();

    const int blocksPerIteration = rate / blockFrames;
    double worstWall = 0.0;
    std::vector<double> blockTimes;
    blockTimes.reserve(static_cast<std::size_t>(blocksPerIteration) * 1024);
    for (auto _ : state) {
        for (int b = 0; b < blocksPerIteration; ++b) {
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = threadSeconds();
            runBlock();
            const double c1 = threadSeconds();
            const auto w1 = std::chrono::steady_clock::now();
            blockTimes.push_back(c1 - c0);
            worstWall = std::max(worstWall, std::chrono::duration<double>(w1 - w0).count());
        }
        benchmark::DoNotOptimize(out0.data());
    }
    brackmoore::dsp::forcedVectorPath.store(-1);
    const double audioSeconds =
        static_cast<double>(blocksPerIteration) * blockFrames / sampleRate * static_cast<double>(state.iterations());
    const double blockSeconds = blockFrames / sampleRate;
    std::sort(blockTimes.begin(), blockTimes.end());
    state.counters["realtime"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_block"] = blockTimes.back() / blockSeconds;
    state.counters["p999_block"] = blockTimes[blockTimes.size() * 999 / 1000] / blockSeconds;
    state.counters["worst_block_wall"] = worstWall / blockSeconds;
    state.counters["notches"] = h.path->notchCount.load();
    state.counters["mode"] = h.path->channelPathMode.load();
}

} // namespace

BENCHMARK(Chain)
    ->ArgNames({"rate", "frames", "path"})
    ->ArgsProduct({{44100, 48000, 96000}, {32, 128, 512}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime();

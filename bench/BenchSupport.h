#pragma once
// What the benchmarks share: a bleed model with fixed random weights, so the
// gate does its full work without depending on the shipped file, and a
// side-by-side timing of a stage's plain and fast paths.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>

#include "dsp/bleed/BandGainBlobWriter.h"

namespace tamberly::bench {

inline std::unique_ptr<brackmoore::dsp::BandGainWeights<513, 128>> randomBleedWeights() {
    return tamberly::test::bleed::randomWeights(7);
}

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs plain() and fast() in turns, each on the same share of audio
// (audioSeconds per call), timed on this thread's CPU clock, so both see the
// same machine. Counters: plain_pct and fast_pct, the percent of one core
// each takes; speedup, their ratio (the figure that survives a busy machine);
// fast_worst_pct, the slowest single fast call as a percent of its audio.
template <class Plain, class Fast>
void comparePaths(benchmark::State& state, double audioSeconds, Plain&& plain, Fast&& fast) {
    double plainTime = 0.0, fastTime = 0.0, fastWorst = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        plain();
        const double t1 = threadSeconds();
        fast();
        const double t2 = threadSeconds();
        plainTime += t1 - t0;
        fastTime += t2 - t1;
        fastWorst = std::max(fastWorst, t2 - t1);
    }
    const double audio = audioSeconds * static_cast<double>(state.iterations());
    state.counters["plain_pct"] = 100.0 * plainTime / audio;
    state.counters["fast_pct"] = 100.0 * fastTime / audio;
    state.counters["speedup"] = fastTime > 0.0 ? plainTime / fastTime : 0.0;
    state.counters["fast_worst_pct"] = 100.0 * fastWorst / audioSeconds;
}

} // namespace tamberly::bench

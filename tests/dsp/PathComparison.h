#pragma once
// What the tests comparing a stage's AVX2 path with its baseline (plain) path
// share: a guard that forces the path of the stages built while it lives, and
// the relative difference of two renderings.

#include <cmath>
#include <cstddef>

#include "dsp/CpuFeatures.h"

namespace tamberly::test {

// Stages built while it lives take the given path (AVX2 only where the
// processor has it).
class ForcedVectorPath {
public:
    explicit ForcedVectorPath(brackmoore::dsp::VectorPath path)
        : saved(brackmoore::dsp::forcedVectorPath.exchange(static_cast<int>(path))) {}
    ~ForcedVectorPath() { brackmoore::dsp::forcedVectorPath.store(saved); }
    ForcedVectorPath(const ForcedVectorPath&) = delete;
    ForcedVectorPath& operator=(const ForcedVectorPath&) = delete;

private:
    int saved;
};

// Relative RMS difference of two runs in dB; -inf when they are identical.
template <class A, class B>
double relativeRmsDb(const A& plain, const B& fast) {
    double diff = 0.0, ref = 0.0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const double d = static_cast<double>(fast[i]) - static_cast<double>(plain[i]);
        diff += d * d;
        ref += static_cast<double>(plain[i]) * static_cast<double>(plain[i]);
    }
    return 10.0 * std::log10(diff / ref);
}

} // namespace tamberly::test

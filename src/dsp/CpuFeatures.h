#pragma once
#include <atomic>
#include <cstdint>

// Which vector code the stages run. A stage with an AVX2 path takes the choice
// once, when it is made, prepared or reset, and keeps it in a plain field:
// nothing asks the processor per sample. The baseline path runs on any x86-64 processor and
// gives the bits of the plain scalar loops. An AVX2 path that fuses
// multiply-adds (DE-BLEED's) differs from the baseline by rounding; one
// without them (saturation's) keeps the baseline's bits.
namespace brackmoore::dsp {

enum class VectorPath : std::uint8_t { baseline = 0, avx2 = 1 };

#if defined(__x86_64__) && defined(__GNUC__)
#define BRACKMOORE_DSP_AVX2 1
#endif

// A plain read of a table libgcc fills at load time: no lock, no call.
inline bool processorHasAvx2() noexcept {
#if BRACKMOORE_DSP_AVX2
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// Set by tests to force one path; -1 lets the processor decide. A request for
// AVX2 on a processor without it still gets the baseline.
inline std::atomic<int> forcedVectorPath{-1};

inline VectorPath chosenVectorPath() noexcept {
    const int forced = forcedVectorPath.load(std::memory_order_relaxed);
    if (forced == static_cast<int>(VectorPath::baseline))
        return VectorPath::baseline;
    return processorHasAvx2() ? VectorPath::avx2 : VectorPath::baseline;
}

} // namespace brackmoore::dsp

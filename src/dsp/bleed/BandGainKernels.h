#pragma once
#include <cstddef>
#include <cstring>

#include "dsp/CpuFeatures.h"
#include "dsp/VectorMath.h"

// Inner loops of the bleed gate and its model. In the narrow (baseline)
// loops lanes only ever run side by side: every lane does exactly the
// multiply and the add a plain scalar loop would do, in the same order, so
// they give the plain loops' bits on any processor.
namespace brackmoore::dsp::bandgainkernels {

typedef float Vec4 __attribute__((vector_size(16)));

inline Vec4 load4(const float* p) noexcept {
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Vec4 v) noexcept { std::memcpy(p, &v, sizeof v); }

inline Vec4 splat4(float x) noexcept { return Vec4{x, x, x, x}; }

// Rows are packed in groups of kRowGroup: for group g and column j the
// kRowGroup coefficients of rows g*kRowGroup ... lie next to each other, so
// one group's running sums advance one column at a time with plain loads.
inline constexpr std::size_t kRowGroup = 32;

constexpr std::size_t paddedRows(std::size_t rows) noexcept { return (rows + kRowGroup - 1) / kRowGroup * kRowGroup; }

// packed[g][j][lane] = matrix[g*kRowGroup + lane][j]; rows past the end are 0.
inline void packRows(const float* matrix, std::size_t rows, std::size_t cols, float* packed) noexcept {
    const std::size_t groups = paddedRows(rows) / kRowGroup;
    for (std::size_t g = 0; g < groups; ++g)
        for (std::size_t j = 0; j < cols; ++j)
            for (std::size_t lane = 0; lane < kRowGroup; ++lane) {
                const std::size_t r = g * kRowGroup + lane;
                packed[(g * cols + j) * kRowGroup + lane] = r < rows ? matrix[r * cols + j] : 0.0f;
            }
}

// sums[r] += matrix[r][j] * x[j] for j = 0, 1, ... in order, for every
// (padded) row r; sums holds the start values (the biases) on entry.
inline void accumulateRowsNarrow(const float* packed, std::size_t paddedRowCount, std::size_t cols, const float* x,
                                 float* sums) noexcept {
    static_assert(kRowGroup == 32, "the loop below keeps eight four-lane sums");
    for (std::size_t g = 0; g < paddedRowCount / kRowGroup; ++g) {
        float* s = sums + g * kRowGroup;
        Vec4 a0 = load4(s), a1 = load4(s + 4), a2 = load4(s + 8), a3 = load4(s + 12);
        Vec4 a4 = load4(s + 16), a5 = load4(s + 20), a6 = load4(s + 24), a7 = load4(s + 28);
        const float* p = packed + g * cols * kRowGroup;
        for (std::size_t j = 0; j < cols; ++j, p += kRowGroup) {
            const Vec4 xj = splat4(x[j]);
            a0 += load4(p) * xj;
            a1 += load4(p + 4) * xj;
            a2 += load4(p + 8) * xj;
            a3 += load4(p + 12) * xj;
            a4 += load4(p + 16) * xj;
            a5 += load4(p + 20) * xj;
            a6 += load4(p + 24) * xj;
            a7 += load4(p + 28) * xj;
        }
        store4(s, a0), store4(s + 4, a1), store4(s + 8, a2), store4(s + 12, a3);
        store4(s + 16, a4), store4(s + 20, a5), store4(s + 24, a6), store4(s + 28, a7);
    }
}

// The filter's sum keeps sixteen partial sums (tap k goes to sum k mod 16,
// taps in rising order) and adds them in one fixed tree, so every build
// gives the same bits.
inline constexpr std::size_t kTapLanes = 16;

// lanes[l] is the partial sum of the taps k with k mod 16 = l.
inline float reduceLanes(const float* lanes) noexcept {
    float t[4];
    for (int l = 0; l < 4; ++l) t[l] = (lanes[l] + lanes[4 + l]) + (lanes[8 + l] + lanes[12 + l]);
    return (t[0] + t[1]) + (t[2] + t[3]);
}

inline float reduceLanes(Vec4 s0, Vec4 s1, Vec4 s2, Vec4 s3) noexcept {
    float lanes[16];
    store4(lanes, s0), store4(lanes + 4, s1), store4(lanes + 8, s2), store4(lanes + 12, s3);
    return reduceLanes(lanes);
}

// Sum over k < Taps of taps[k] * newest[k]: newest points at the latest
// input, older inputs lie above it in memory.
template <std::size_t Taps>
inline float convolveNarrow(const float* taps, const float* newest) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    Vec4 s0{}, s1{}, s2{}, s3{};
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const float* x = newest + k;
        s0 += load4(taps + k) * load4(x);
        s1 += load4(taps + k + 4) * load4(x + 4);
        s2 += load4(taps + k + 8) * load4(x + 8);
        s3 += load4(taps + k + 12) * load4(x + 12);
    }
    return reduceLanes(s0, s1, s2, s3);
}

// The same sum for two tap sets over one input run (the crossfade).
template <std::size_t Taps>
inline void convolvePairNarrow(const float* tapsA, const float* tapsB, const float* newest, float& a,
                               float& b) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    Vec4 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const float* x = newest + k;
        const Vec4 x0 = load4(x), x1 = load4(x + 4), x2 = load4(x + 8), x3 = load4(x + 12);
        a0 += load4(tapsA + k) * x0;
        a1 += load4(tapsA + k + 4) * x1;
        a2 += load4(tapsA + k + 8) * x2;
        a3 += load4(tapsA + k + 12) * x3;
        b0 += load4(tapsB + k) * x0;
        b1 += load4(tapsB + k + 4) * x1;
        b2 += load4(tapsB + k + 8) * x2;
        b3 += load4(tapsB + k + 12) * x3;
    }
    a = reduceLanes(a0, a1, a2, a3);
    b = reduceLanes(b0, b1, b2, b3);
}

#if BRACKMOORE_DSP_AVX2
// One row group on the AVX2 path: eight lanes, fused multiply-adds, the
// columns split between two sets of running sums (added at the end) so that
// eight multiply-adds are in flight.
BRACKMOORE_AVX2_FMA inline void accumulateGroupFused(const float* p, std::size_t cols, const float* x,
                                                     float* s) noexcept {
    __m256 a0 = _mm256_loadu_ps(s), a1 = _mm256_loadu_ps(s + 8);
    __m256 a2 = _mm256_loadu_ps(s + 16), a3 = _mm256_loadu_ps(s + 24);
    __m256 b0 = _mm256_setzero_ps(), b1 = b0, b2 = b0, b3 = b0;
    std::size_t j = 0;
    for (; j + 1 < cols; j += 2, p += 2 * kRowGroup) {
        const __m256 x0 = _mm256_set1_ps(x[j]), x1 = _mm256_set1_ps(x[j + 1]);
        a0 = _mm256_fmadd_ps(_mm256_load_ps(p), x0, a0);
        a1 = _mm256_fmadd_ps(_mm256_load_ps(p + 8), x0, a1);
        a2 = _mm256_fmadd_ps(_mm256_load_ps(p + 16), x0, a2);
        a3 = _mm256_fmadd_ps(_mm256_load_ps(p + 24), x0, a3);
        b0 = _mm256_fmadd_ps(_mm256_load_ps(p + 32), x1, b0);
        b1 = _mm256_fmadd_ps(_mm256_load_ps(p + 40), x1, b1);
        b2 = _mm256_fmadd_ps(_mm256_load_ps(p + 48), x1, b2);
        b3 = _mm256_fmadd_ps(_mm256_load_ps(p + 56), x1, b3);
    }
    if (j < cols) {
        const __m256 x0 = _mm256_set1_ps(x[j]);
        a0 = _mm256_fmadd_ps(_mm256_load_ps(p), x0, a0);
        a1 = _mm256_fmadd_ps(_mm256_load_ps(p + 8), x0, a1);
        a2 = _mm256_fmadd_ps(_mm256_load_ps(p + 16), x0, a2);
        a3 = _mm256_fmadd_ps(_mm256_load_ps(p + 24), x0, a3);
    }
    _mm256_storeu_ps(s, _mm256_add_ps(a0, b0)), _mm256_storeu_ps(s + 8, _mm256_add_ps(a1, b1));
    _mm256_storeu_ps(s + 16, _mm256_add_ps(a2, b2)), _mm256_storeu_ps(s + 24, _mm256_add_ps(a3, b3));
}

// The model's sums on the AVX2 path. The coefficients do not fit in the
// second-level cache, so the step is bound by how fast they stream in: two
// row groups far apart are summed side by side, two streams instead of one,
// each row's terms fused in column order. Differs from the narrow loop by
// rounding only.
BRACKMOORE_AVX2_FMA inline void accumulateRowsFused(const float* packed, std::size_t paddedRowCount, std::size_t cols,
                                                    const float* x, float* sums) noexcept {
    const std::size_t groups = paddedRowCount / kRowGroup, half = groups / 2;
    for (std::size_t g = 0; g < half; ++g) {
        float* s = sums + g * kRowGroup;
        float* t = sums + (g + half) * kRowGroup;
        __m256 a0 = _mm256_loadu_ps(s), a1 = _mm256_loadu_ps(s + 8);
        __m256 a2 = _mm256_loadu_ps(s + 16), a3 = _mm256_loadu_ps(s + 24);
        __m256 c0 = _mm256_loadu_ps(t), c1 = _mm256_loadu_ps(t + 8);
        __m256 c2 = _mm256_loadu_ps(t + 16), c3 = _mm256_loadu_ps(t + 24);
        const float* p = packed + g * cols * kRowGroup;
        const float* q = packed + (g + half) * cols * kRowGroup;
        for (std::size_t j = 0; j < cols; ++j, p += kRowGroup, q += kRowGroup) {
            const __m256 xj = _mm256_set1_ps(x[j]);
            a0 = _mm256_fmadd_ps(_mm256_load_ps(p), xj, a0);
            a1 = _mm256_fmadd_ps(_mm256_load_ps(p + 8), xj, a1);
            a2 = _mm256_fmadd_ps(_mm256_load_ps(p + 16), xj, a2);
            a3 = _mm256_fmadd_ps(_mm256_load_ps(p + 24), xj, a3);
            c0 = _mm256_fmadd_ps(_mm256_load_ps(q), xj, c0);
            c1 = _mm256_fmadd_ps(_mm256_load_ps(q + 8), xj, c1);
            c2 = _mm256_fmadd_ps(_mm256_load_ps(q + 16), xj, c2);
            c3 = _mm256_fmadd_ps(_mm256_load_ps(q + 24), xj, c3);
        }
        _mm256_storeu_ps(s, a0), _mm256_storeu_ps(s + 8, a1), _mm256_storeu_ps(s + 16, a2);
        _mm256_storeu_ps(s + 24, a3);
        _mm256_storeu_ps(t, c0), _mm256_storeu_ps(t + 8, c1), _mm256_storeu_ps(t + 16, c2);
        _mm256_storeu_ps(t + 24, c3);
    }
    if (groups % 2 != 0)
        accumulateGroupFused(packed + (groups - 1) * cols * kRowGroup, cols, x, sums + (groups - 1) * kRowGroup);
}

// The filter on the AVX2 path: every output is one eight-lane sum of fused
// multiply-adds (lane l takes the taps k = l mod 8 in rising order) added up
// in one fixed tree, whichever kernel computes it, so running one frame or
// two at a time gives the same bits. It differs from the narrow loops by
// rounding only.
BRACKMOORE_AVX2_FMA inline float addLanes(__m256 v) noexcept {
    __m128 a = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    a = _mm_hadd_ps(a, a);
    a = _mm_hadd_ps(a, a);
    return _mm_cvtss_f32(a);
}

// A loaded vector the compiler must keep in a register. Without it GCC folds
// the load into every multiply-add that reads it, so a tap or an input shared
// by several sums is loaded once per sum and the loads bound the filter.
BRACKMOORE_AVX2_FMA inline __m256 loadKept(const float* p) noexcept {
    __m256 v = _mm256_load_ps(p);
    asm("" : "+x"(v));
    return v;
}

BRACKMOORE_AVX2_FMA inline __m256 loaduKept(const float* p) noexcept {
    __m256 v = _mm256_loadu_ps(p);
    asm("" : "+x"(v));
    return v;
}

// Sets tap sets over Inputs input runs, each tap load shared by every input
// and each input load by every set: sums[i * Sets + s] is set s over input i.
// Inputs are (frame, channel) runs, so two frames of two channels share one
// pass. At most eight sums and six loads live, within the sixteen registers.
template <std::size_t Taps, std::size_t Sets, std::size_t Inputs>
BRACKMOORE_AVX2_FMA inline void convolveFused(const float* const (&taps)[Sets], const float* const (&newest)[Inputs],
                                              float* sums) noexcept {
    static_assert(Taps % 8 == 0, "taps must fill whole lanes");
    static_assert(Sets * Inputs <= 8 && Sets + Inputs <= 6, "the sums and loads must stay in registers");
    __m256 acc[Inputs][Sets];
    for (std::size_t i = 0; i < Inputs; ++i)
        for (std::size_t s = 0; s < Sets; ++s) acc[i][s] = _mm256_setzero_ps();
    for (std::size_t k = 0; k < Taps; k += 8) {
        __m256 t[Sets], x[Inputs];
        for (std::size_t s = 0; s < Sets; ++s) t[s] = loadKept(taps[s] + k);
        for (std::size_t i = 0; i < Inputs; ++i) x[i] = loaduKept(newest[i] + k);
        for (std::size_t i = 0; i < Inputs; ++i)
            for (std::size_t s = 0; s < Sets; ++s) acc[i][s] = _mm256_fmadd_ps(t[s], x[i], acc[i][s]);
    }
    for (std::size_t i = 0; i < Inputs; ++i)
        for (std::size_t s = 0; s < Sets; ++s) sums[i * Sets + s] = addLanes(acc[i][s]);
}
#endif

// The path's kernel; the wide one needs 32-byte aligned row tables.
inline void accumulateRows(VectorPath path, const float* packed, std::size_t paddedRowCount, std::size_t cols,
                           const float* x, float* sums) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return accumulateRowsFused(packed, paddedRowCount, cols, x, sums);
#endif
    accumulateRowsNarrow(packed, paddedRowCount, cols, x, sums);
}

} // namespace brackmoore::dsp::bandgainkernels

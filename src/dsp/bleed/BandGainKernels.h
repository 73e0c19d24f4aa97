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

// The filter sums eight lanes wide, with the narrow loops' sixteen partial
// sums (taps k mod 16) and plain multiplies and adds, so they give the same
// bits as the narrow loops. Compiled for AVX2 without FMA, so the compiler
// cannot fuse the multiplies into the adds.
__attribute__((target("avx2"))) inline float reduceWide(__m256 low, __m256 high) noexcept {
    float lanes[16];
    _mm256_storeu_ps(lanes, low);
    _mm256_storeu_ps(lanes + 8, high);
    return reduceLanes(lanes);
}

__attribute__((target("avx2"))) inline __m256 multiplyAdd(__m256 sum, __m256 a, __m256 b) noexcept {
    return _mm256_add_ps(sum, _mm256_mul_ps(a, b));
}

// A loaded vector that the compiler must keep in a register. Without it GCC
// folds each load into every multiply that reads it, so a tap or an input
// shared by two sums is loaded twice and the filter runs at half speed.
__attribute__((target("avx2"))) inline __m256 loadKept(const float* p) noexcept {
    __m256 v = _mm256_load_ps(p);
    asm("" : "+x"(v));
    return v;
}

__attribute__((target("avx2"))) inline __m256 loaduKept(const float* p) noexcept {
    __m256 v = _mm256_loadu_ps(p);
    asm("" : "+x"(v));
    return v;
}

template <std::size_t Taps>
__attribute__((target("avx2"))) inline float convolveWide(const float* taps, const float* newest) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    __m256 s0 = _mm256_setzero_ps(), s1 = s0;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        s0 = multiplyAdd(s0, _mm256_load_ps(taps + k), _mm256_loadu_ps(newest + k));
        s1 = multiplyAdd(s1, _mm256_load_ps(taps + k + 8), _mm256_loadu_ps(newest + k + 8));
    }
    return reduceWide(s0, s1);
}

// Both tap sets over one channel's inputs.
template <std::size_t Taps>
__attribute__((target("avx2"))) inline void convolvePairWide(const float* tapsA, const float* tapsB,
                                                             const float* newest, float& a, float& b) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const __m256 x0 = loaduKept(newest + k), x1 = loaduKept(newest + k + 8);
        a0 = multiplyAdd(a0, _mm256_load_ps(tapsA + k), x0);
        a1 = multiplyAdd(a1, _mm256_load_ps(tapsA + k + 8), x1);
        b0 = multiplyAdd(b0, _mm256_load_ps(tapsB + k), x0);
        b1 = multiplyAdd(b1, _mm256_load_ps(tapsB + k + 8), x1);
    }
    a = reduceWide(a0, a1);
    b = reduceWide(b0, b1);
}

// One tap set over two channels' inputs, sharing the tap loads.
template <std::size_t Taps>
__attribute__((target("avx2"))) inline void convolveTwoWide(const float* taps, const float* newest0,
                                                            const float* newest1, float* sums) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const __m256 t0 = loadKept(taps + k), t1 = loadKept(taps + k + 8);
        a0 = multiplyAdd(a0, t0, _mm256_loadu_ps(newest0 + k));
        a1 = multiplyAdd(a1, t1, _mm256_loadu_ps(newest0 + k + 8));
        b0 = multiplyAdd(b0, t0, _mm256_loadu_ps(newest1 + k));
        b1 = multiplyAdd(b1, t1, _mm256_loadu_ps(newest1 + k + 8));
    }
    sums[0] = reduceWide(a0, a1);
    sums[1] = reduceWide(b0, b1);
}

// Both tap sets over two channels' inputs: sums = {a, b} of the first input,
// then {a, b} of the second.
template <std::size_t Taps>
__attribute__((target("avx2"))) inline void convolvePairTwoWide(const float* tapsA, const float* tapsB,
                                                                const float* newest0, const float* newest1,
                                                                float* sums) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    __m256 a00 = _mm256_setzero_ps(), a01 = a00, b00 = a00, b01 = a00;
    __m256 a10 = a00, a11 = a00, b10 = a00, b11 = a00;
    // Eight sums and four live loads: one half of the sixteen taps at a time
    // keeps everything in the sixteen registers.
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        {
            const __m256 ta = loadKept(tapsA + k), tb = loadKept(tapsB + k);
            const __m256 x0 = loaduKept(newest0 + k), x1 = loaduKept(newest1 + k);
            a00 = multiplyAdd(a00, ta, x0);
            b00 = multiplyAdd(b00, tb, x0);
            a10 = multiplyAdd(a10, ta, x1);
            b10 = multiplyAdd(b10, tb, x1);
        }
        {
            const __m256 ta = loadKept(tapsA + k + 8), tb = loadKept(tapsB + k + 8);
            const __m256 x0 = loaduKept(newest0 + k + 8), x1 = loaduKept(newest1 + k + 8);
            a01 = multiplyAdd(a01, ta, x0);
            b01 = multiplyAdd(b01, tb, x0);
            a11 = multiplyAdd(a11, ta, x1);
            b11 = multiplyAdd(b11, tb, x1);
        }
    }
    sums[0] = reduceWide(a00, a01);
    sums[1] = reduceWide(b00, b01);
    sums[2] = reduceWide(a10, a11);
    sums[3] = reduceWide(b10, b11);
}
#endif

// The path's kernel; the wide ones need 32-byte aligned tap and row tables.
inline void accumulateRows(VectorPath path, const float* packed, std::size_t paddedRowCount, std::size_t cols,
                           const float* x, float* sums) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return accumulateRowsFused(packed, paddedRowCount, cols, x, sums);
#endif
    accumulateRowsNarrow(packed, paddedRowCount, cols, x, sums);
}

template <std::size_t Taps>
inline float convolve(VectorPath path, const float* taps, const float* newest) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return convolveWide<Taps>(taps, newest);
#endif
    return convolveNarrow<Taps>(taps, newest);
}

template <std::size_t Taps>
inline void convolvePair(VectorPath path, const float* tapsA, const float* tapsB, const float* newest, float& a,
                         float& b) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return convolvePairWide<Taps>(tapsA, tapsB, newest, a, b);
#endif
    convolvePairNarrow<Taps>(tapsA, tapsB, newest, a, b);
}

// sums = {a, b} of the first input, then {a, b} of the second.
template <std::size_t Taps>
inline void convolvePairTwo(VectorPath path, const float* tapsA, const float* tapsB, const float* newest0,
                            const float* newest1, float* sums) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return convolvePairTwoWide<Taps>(tapsA, tapsB, newest0, newest1, sums);
#endif
    convolvePairNarrow<Taps>(tapsA, tapsB, newest0, sums[0], sums[1]);
    convolvePairNarrow<Taps>(tapsA, tapsB, newest1, sums[2], sums[3]);
}

// sums = the sum over the first input, then over the second.
template <std::size_t Taps>
inline void convolveTwo(VectorPath path, const float* taps, const float* newest0, const float* newest1,
                        float* sums) noexcept {
#if BRACKMOORE_DSP_AVX2
    if (path == VectorPath::avx2)
        return convolveTwoWide<Taps>(taps, newest0, newest1, sums);
#endif
    sums[0] = convolveNarrow<Taps>(taps, newest0);
    sums[1] = convolveNarrow<Taps>(taps, newest1);
}

} // namespace brackmoore::dsp::bandgainkernels

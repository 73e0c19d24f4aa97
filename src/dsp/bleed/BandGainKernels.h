#pragma once
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BRACKMOORE_BANDGAIN_AVX2 1
#endif

// Inner loops of the bleed gate and its model. Lanes only ever run side by
// side: every lane does exactly the multiply and the add a plain scalar loop
// would do, in the same order, so results do not depend on the vector width.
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

constexpr std::size_t paddedRows(std::size_t rows) noexcept {
    return (rows + kRowGroup - 1) / kRowGroup * kRowGroup;
}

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
inline void accumulateRowsNarrow(const float* packed, std::size_t paddedRowCount,
                                 std::size_t cols, const float* x, float* sums) noexcept {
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

inline Vec4 reversed4(const float* p) noexcept {
    return Vec4{p[3], p[2], p[1], p[0]};
}

// Sum over k < Taps of taps[k] * newest[-k]: newest points at the latest
// input, older inputs lie below it in memory.
template <std::size_t Taps>
inline float convolveNarrow(const float* taps, const float* newest) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    Vec4 s0{}, s1{}, s2{}, s3{};
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const float* x = newest - k;
        s0 += load4(taps + k) * reversed4(x - 3);
        s1 += load4(taps + k + 4) * reversed4(x - 7);
        s2 += load4(taps + k + 8) * reversed4(x - 11);
        s3 += load4(taps + k + 12) * reversed4(x - 15);
    }
    return reduceLanes(s0, s1, s2, s3);
}

// The same sum for two tap sets over one input run (the crossfade).
template <std::size_t Taps>
inline void convolvePairNarrow(const float* tapsA, const float* tapsB, const float* newest,
                               float& a, float& b) noexcept {
    static_assert(Taps % kTapLanes == 0, "taps must fill whole lane groups");
    Vec4 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const float* x = newest - k;
        const Vec4 x0 = reversed4(x - 3), x1 = reversed4(x - 7);
        const Vec4 x2 = reversed4(x - 11), x3 = reversed4(x - 15);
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

#if BRACKMOORE_BANDGAIN_AVX2
// The same loops eight lanes wide, for processors that have AVX2. Plain
// multiplies and adds only (no fused multiply-add), so the bits match.
__attribute__((target("avx2"))) inline void accumulateRowsWide(const float* packed,
                                                               std::size_t paddedRowCount,
                                                               std::size_t cols, const float* x,
                                                               float* sums) noexcept {
    for (std::size_t g = 0; g < paddedRowCount / kRowGroup; ++g) {
        float* s = sums + g * kRowGroup;
        __m256 a0 = _mm256_loadu_ps(s), a1 = _mm256_loadu_ps(s + 8);
        __m256 a2 = _mm256_loadu_ps(s + 16), a3 = _mm256_loadu_ps(s + 24);
        const float* p = packed + g * cols * kRowGroup;
        for (std::size_t j = 0; j < cols; ++j, p += kRowGroup) {
            const __m256 xj = _mm256_set1_ps(x[j]);
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(p), xj));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(p + 8), xj));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(p + 16), xj));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(p + 24), xj));
        }
        _mm256_storeu_ps(s, a0), _mm256_storeu_ps(s + 8, a1);
        _mm256_storeu_ps(s + 16, a2), _mm256_storeu_ps(s + 24, a3);
    }
}

// Eight inputs ending at p (p[0] the newest), newest first.
__attribute__((target("avx2"))) inline __m256 reversed8(const float* p) noexcept {
    return _mm256_permutevar8x32_ps(_mm256_loadu_ps(p - 7), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

template <std::size_t Taps>
__attribute__((target("avx2"))) inline void convolvePairWide(const float* tapsA, const float* tapsB,
                                                             const float* newest, float& a,
                                                             float& b) noexcept {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, b0 = a0, b1 = a0;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const __m256 x0 = reversed8(newest - k), x1 = reversed8(newest - k - 8);
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(tapsA + k), x0));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(tapsA + k + 8), x1));
        b0 = _mm256_add_ps(b0, _mm256_mul_ps(_mm256_loadu_ps(tapsB + k), x0));
        b1 = _mm256_add_ps(b1, _mm256_mul_ps(_mm256_loadu_ps(tapsB + k + 8), x1));
    }
    float lanes[16];
    _mm256_storeu_ps(lanes, a0), _mm256_storeu_ps(lanes + 8, a1);
    a = reduceLanes(lanes);
    _mm256_storeu_ps(lanes, b0), _mm256_storeu_ps(lanes + 8, b1);
    b = reduceLanes(lanes);
}

// Both tap sets over two channels' inputs at once, sharing the tap loads.
template <std::size_t Taps>
__attribute__((target("avx2"))) inline void convolvePairTwoWide(const float* tapsA,
                                                                const float* tapsB,
                                                                const float* newest0,
                                                                const float* newest1, float* sums) noexcept {
    __m256 a00 = _mm256_setzero_ps(), a01 = a00, b00 = a00, b01 = a00;
    __m256 a10 = a00, a11 = a00, b10 = a00, b11 = a00;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        const __m256 ta0 = _mm256_loadu_ps(tapsA + k), ta1 = _mm256_loadu_ps(tapsA + k + 8);
        const __m256 tb0 = _mm256_loadu_ps(tapsB + k), tb1 = _mm256_loadu_ps(tapsB + k + 8);
        const __m256 x00 = reversed8(newest0 - k), x01 = reversed8(newest0 - k - 8);
        const __m256 x10 = reversed8(newest1 - k), x11 = reversed8(newest1 - k - 8);
        a00 = _mm256_add_ps(a00, _mm256_mul_ps(ta0, x00));
        a01 = _mm256_add_ps(a01, _mm256_mul_ps(ta1, x01));
        b00 = _mm256_add_ps(b00, _mm256_mul_ps(tb0, x00));
        b01 = _mm256_add_ps(b01, _mm256_mul_ps(tb1, x01));
        a10 = _mm256_add_ps(a10, _mm256_mul_ps(ta0, x10));
        a11 = _mm256_add_ps(a11, _mm256_mul_ps(ta1, x11));
        b10 = _mm256_add_ps(b10, _mm256_mul_ps(tb0, x10));
        b11 = _mm256_add_ps(b11, _mm256_mul_ps(tb1, x11));
    }
    float lanes[16];
    _mm256_storeu_ps(lanes, a00), _mm256_storeu_ps(lanes + 8, a01), sums[0] = reduceLanes(lanes);
    _mm256_storeu_ps(lanes, b00), _mm256_storeu_ps(lanes + 8, b01), sums[1] = reduceLanes(lanes);
    _mm256_storeu_ps(lanes, a10), _mm256_storeu_ps(lanes + 8, a11), sums[2] = reduceLanes(lanes);
    _mm256_storeu_ps(lanes, b10), _mm256_storeu_ps(lanes + 8, b11), sums[3] = reduceLanes(lanes);
}

template <std::size_t Taps>
__attribute__((target("avx2"))) inline float convolveWide(const float* taps, const float* newest) noexcept {
    __m256 s0 = _mm256_setzero_ps(), s1 = s0;
    for (std::size_t k = 0; k < Taps; k += kTapLanes) {
        s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(taps + k), reversed8(newest - k)));
        s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(taps + k + 8), reversed8(newest - k - 8)));
    }
    float lanes[16];
    _mm256_storeu_ps(lanes, s0), _mm256_storeu_ps(lanes + 8, s1);
    return reduceLanes(lanes);
}

// A plain read of a table libgcc fills at load time: no lock, no call.
inline bool wideVectors() noexcept { return __builtin_cpu_supports("avx2"); }
#else
inline bool wideVectors() noexcept { return false; }
#endif

inline void accumulateRows(const float* packed, std::size_t paddedRowCount, std::size_t cols,
                           const float* x, float* sums) noexcept {
#if BRACKMOORE_BANDGAIN_AVX2
    if (wideVectors()) return accumulateRowsWide(packed, paddedRowCount, cols, x, sums);
#endif
    accumulateRowsNarrow(packed, paddedRowCount, cols, x, sums);
}

template <std::size_t Taps>
inline float convolve(const float* taps, const float* newest) noexcept {
#if BRACKMOORE_BANDGAIN_AVX2
    if (wideVectors()) return convolveWide<Taps>(taps, newest);
#endif
    return convolveNarrow<Taps>(taps, newest);
}

template <std::size_t Taps>
inline void convolvePair(const float* tapsA, const float* tapsB, const float* newest, float& a,
                         float& b) noexcept {
#if BRACKMOORE_BANDGAIN_AVX2
    if (wideVectors()) return convolvePairWide<Taps>(tapsA, tapsB, newest, a, b);
#endif
    convolvePairNarrow<Taps>(tapsA, tapsB, newest, a, b);
}

// sums = {a, b} of the first input, then {a, b} of the second.
template <std::size_t Taps>
inline void convolvePairTwo(const float* tapsA, const float* tapsB, const float* newest0,
                            const float* newest1, float* sums) noexcept {
#if BRACKMOORE_BANDGAIN_AVX2
    if (wideVectors()) return convolvePairTwoWide<Taps>(tapsA, tapsB, newest0, newest1, sums);
#endif
    convolvePairNarrow<Taps>(tapsA, tapsB, newest0, sums[0], sums[1]);
    convolvePairNarrow<Taps>(tapsA, tapsB, newest1, sums[2], sums[3]);
}

} // namespace brackmoore::dsp::bandgainkernels

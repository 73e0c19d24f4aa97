#pragma once
#include <cstddef>
#include <cstring>

// Inner loops of the bleed gate and its model. Lanes only ever run side by
// side: every lane does exactly the multiply and the add a plain scalar loop
// would do, in the same order, so results do not depend on the vector width.
namespace brackmoore::dsp::bandgainkernels {

typedef float Vec4 __attribute__((vector_size(16)));

inline Vec4 load4(const float* p) {
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Vec4 v) { std::memcpy(p, &v, sizeof v); }

inline Vec4 splat4(float x) { return Vec4{x, x, x, x}; }

// Rows are packed in groups of kRowGroup: for group g and column j the
// kRowGroup coefficients of rows g*kRowGroup ... lie next to each other, so
// one group's running sums advance one column at a time with plain loads.
inline constexpr std::size_t kRowGroup = 32;

constexpr std::size_t paddedRows(std::size_t rows) {
    return (rows + kRowGroup - 1) / kRowGroup * kRowGroup;
}

// packed[g][j][lane] = matrix[g*kRowGroup + lane][j]; rows past the end are 0.
inline void packRows(const float* matrix, std::size_t rows, std::size_t cols, float* packed) {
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
inline void accumulateRows(const float* packed, std::size_t paddedRowCount, std::size_t cols,
                           const float* x, float* sums) {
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

inline float reduceLanes(Vec4 s0, Vec4 s1, Vec4 s2, Vec4 s3) {
    const Vec4 s = (s0 + s1) + (s2 + s3);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

inline Vec4 reversed4(const float* p) {
    return Vec4{p[3], p[2], p[1], p[0]};
}

// Sum over k < Taps of taps[k] * newest[-k]: newest points at the latest
// input, older inputs lie below it in memory.
template <std::size_t Taps>
inline float convolve(const float* taps, const float* newest) {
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
inline void convolvePair(const float* tapsA, const float* tapsB, const float* newest, float& a,
                         float& b) {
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

} // namespace brackmoore::dsp::bandgainkernels

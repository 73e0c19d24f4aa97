#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/bleed/BandGainKernels.h"

namespace {

namespace k = brackmoore::dsp::bandgainkernels;

std::vector<float> randomVector(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = dist(rng);
    return v;
}

// Row sums in plain index order, one row at a time.
TEST(BandGainKernels, PackedRowSumsEqualPlainRowSums) {
    const std::size_t rows = 70, cols = 37, padded = k::paddedRows(rows);
    const auto m = randomVector(rows * cols, 1), x = randomVector(cols, 2), bias = randomVector(rows, 3);
    std::vector<float> packed(padded * cols), sums(padded, 0.0f);
    k::packRows(m.data(), rows, cols, packed.data());
    std::copy(bias.begin(), bias.end(), sums.begin());
    k::accumulateRows(brackmoore::dsp::VectorPath::baseline, packed.data(), padded, cols, x.data(), sums.data());
    for (std::size_t r = 0; r < rows; ++r) {
        float s = bias[r];
        for (std::size_t j = 0; j < cols; ++j) s += m[r * cols + j] * x[j];
        ASSERT_EQ(sums[r], s) << "row " << r;
    }
    for (std::size_t r = rows; r < padded; ++r) EXPECT_EQ(sums[r], 0.0f);
}

// The AVX2 kernels against the baseline ones: the filter sums give the same
// bits, the model's fused row sums agree to rounding.
TEST(BandGainKernels, WideKernelsAgreeWithTheBaseline) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
#if BRACKMOORE_DSP_AVX2
    using brackmoore::dsp::VectorPath;
    alignas(32) float taps[512], taps2[512];
    const auto t1 = randomVector(512, 4), t2 = randomVector(512, 5);
    std::copy(t1.begin(), t1.end(), taps);
    std::copy(t2.begin(), t2.end(), taps2);
    const auto x0 = randomVector(1024, 6), x1 = randomVector(1024, 7);
    const float* n0 = x0.data() + 3;
    const float* n1 = x1.data() + 100;
    float plain[4], wide[4];
    k::convolvePairTwo<512>(VectorPath::baseline, taps, taps2, n0, n1, plain);
    k::convolvePairTwo<512>(VectorPath::avx2, taps, taps2, n0, n1, wide);
    EXPECT_EQ(std::memcmp(plain, wide, sizeof plain), 0);
    k::convolvePair<512>(VectorPath::avx2, taps, taps2, n0, wide[0], wide[1]);
    k::convolveTwo<512>(VectorPath::avx2, taps, n0, n1, wide + 2);
    EXPECT_EQ(wide[0], plain[0]);
    EXPECT_EQ(wide[1], plain[1]);
    EXPECT_EQ(wide[2], plain[0]);
    EXPECT_EQ(wide[3], plain[2]);
    EXPECT_EQ(k::convolve<512>(VectorPath::avx2, taps, n1), plain[2]);
    // The narrow sum is the plain one with its sixteen partial sums.
    float lanes[16] = {};
    for (int t = 0; t < 512; ++t) lanes[t % 16] += taps[t] * n1[t];
    EXPECT_EQ(k::convolve<512>(VectorPath::baseline, taps, n1), k::reduceLanes(lanes));

    const std::size_t cols = 129, padded = 64;
    std::vector<float> packedStore(padded * cols + 8);
    float* packed = packedStore.data() + (8 - reinterpret_cast<std::uintptr_t>(packedStore.data()) / 4 % 8) % 8;
    const auto values = randomVector(padded * cols, 8), x = randomVector(cols, 9);
    std::copy(values.begin(), values.end(), packed);
    auto narrowRows = randomVector(padded, 10), wideRows = narrowRows;
    k::accumulateRows(VectorPath::baseline, packed, padded, cols, x.data(), narrowRows.data());
    k::accumulateRows(VectorPath::avx2, packed, padded, cols, x.data(), wideRows.data());
    for (std::size_t r = 0; r < padded; ++r) {
        double s = 0;
        for (std::size_t j = 0; j < cols; ++j) s += std::fabs(double(packed[(r / 32 * cols + j) * 32 + r % 32]) * x[j]);
        EXPECT_NEAR(wideRows[r], narrowRows[r], 1e-6 * (s + 1.0)) << "row " << r;
    }
#endif
}

} // namespace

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

// The AVX2 kernels against the baseline ones. The filter's fused sum gives
// the same bits whichever kernel shape computes it (one frame or two, one
// channel or two, one tap set or both), and agrees with the narrow sum to
// rounding; the model's fused row sums agree to rounding.
TEST(BandGainKernels, WideKernelsAgreeWithTheBaseline) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    // The narrow sum is the plain one with its sixteen partial sums.
    const auto t1 = randomVector(512, 4), t2 = randomVector(512, 5);
    const auto x0 = randomVector(1024, 6), x1 = randomVector(1024, 7);
    {
        float lanes[16] = {};
        for (int t = 0; t < 512; ++t) lanes[t % 16] += t1[t] * x1[100 + t];
        EXPECT_EQ(k::convolveNarrow<512>(t1.data(), x1.data() + 100), k::reduceLanes(lanes));
    }
#if BRACKMOORE_DSP_AVX2
    alignas(32) float taps[512], taps2[512];
    std::copy(t1.begin(), t1.end(), taps);
    std::copy(t2.begin(), t2.end(), taps2);
    // Four input runs: two channels at two neighbouring frames, as the gate passes them.
    const float* const runs[4] = {x0.data() + 3, x1.data() + 100, x0.data() + 2, x1.data() + 99};
    float both[8];
    k::convolveFused<512, 2, 4>({taps, taps2}, runs, both);
    for (std::size_t i = 0; i < 4; ++i) {
        const float* const one[1] = {runs[i]};
        float pair[2], single[1], other[1];
        k::convolveFused<512, 2, 1>({taps, taps2}, one, pair);
        k::convolveFused<512, 1, 1>({taps}, one, single);
        k::convolveFused<512, 1, 1>({taps2}, one, other);
        EXPECT_EQ(pair[0], both[2 * i]) << "input " << i;
        EXPECT_EQ(pair[1], both[2 * i + 1]) << "input " << i;
        EXPECT_EQ(single[0], both[2 * i]) << "input " << i;
        EXPECT_EQ(other[0], both[2 * i + 1]) << "input " << i;
        double scale = 0.0;
        for (int t = 0; t < 512; ++t) scale += std::fabs(double(taps[t]) * runs[i][t]);
        EXPECT_NEAR(both[2 * i], k::convolveNarrow<512>(taps, runs[i]), 1e-6 * scale) << "input " << i;
        EXPECT_NEAR(both[2 * i + 1], k::convolveNarrow<512>(taps2, runs[i]), 1e-6 * scale) << "input " << i;
    }
    bool rounded = false;
    for (std::size_t i = 0; i < 4; ++i)
        rounded = rounded || both[2 * i] != k::convolveNarrow<512>(taps, runs[i]) ||
                  both[2 * i + 1] != k::convolveNarrow<512>(taps2, runs[i]);
    EXPECT_TRUE(rounded) << "the fused sums gave the narrow bits: the fused kernel did not run";

    // Three row groups: one pair summed side by side and one on its own.
    using brackmoore::dsp::VectorPath;
    const std::size_t cols = 129, padded = 96;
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

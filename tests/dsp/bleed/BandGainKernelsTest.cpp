#include <gtest/gtest.h>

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
    k::accumulateRows(packed.data(), padded, cols, x.data(), sums.data());
    for (std::size_t r = 0; r < rows; ++r) {
        float s = bias[r];
        for (std::size_t j = 0; j < cols; ++j) s += m[r * cols + j] * x[j];
        ASSERT_EQ(sums[r], s) << "row " << r;
    }
    for (std::size_t r = rows; r < padded; ++r) EXPECT_EQ(sums[r], 0.0f);
}

// Machines without AVX2 take the four-lane loops: they must give the same bits.
TEST(BandGainKernels, EveryVectorWidthGivesTheSameBits) {
    if (!k::wideVectors()) GTEST_SKIP() << "only one vector width on this machine";
#if BRACKMOORE_BANDGAIN_AVX2
    const auto taps = randomVector(512, 4), taps2 = randomVector(512, 5);
    const auto x0 = randomVector(1024, 6), x1 = randomVector(1024, 7);
    const float* n0 = x0.data() + 1000;
    const float* n1 = x1.data() + 900;
    EXPECT_EQ(k::convolveNarrow<512>(taps.data(), n0), k::convolveWide<512>(taps.data(), n0));
    float a, b, c, d, two[4];
    k::convolvePairNarrow<512>(taps.data(), taps2.data(), n0, a, b);
    k::convolvePairWide<512>(taps.data(), taps2.data(), n0, c, d);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    k::convolvePairTwoWide<512>(taps.data(), taps2.data(), n0, n1, two);
    k::convolvePairNarrow<512>(taps.data(), taps2.data(), n1, c, d);
    EXPECT_EQ(two[0], a);
    EXPECT_EQ(two[1], b);
    EXPECT_EQ(two[2], c);
    EXPECT_EQ(two[3], d);

    const std::size_t cols = 129, padded = 64;
    const auto packed = randomVector(padded * cols, 8), x = randomVector(cols, 9);
    auto narrow = randomVector(padded, 10), wide = narrow;
    k::accumulateRowsNarrow(packed.data(), padded, cols, x.data(), narrow.data());
    k::accumulateRowsWide(packed.data(), padded, cols, x.data(), wide.data());
    EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), padded * sizeof(float)), 0);
#endif
}

} // namespace

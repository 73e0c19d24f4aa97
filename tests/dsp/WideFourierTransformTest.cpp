#include "dsp/WideFourierTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/PathComparison.h"
#include "dsp/feedback/RealFourierTransform.h"

namespace {

using brackmoore::dsp::RealFourierTransform;
using brackmoore::dsp::WideFourierTransform;
using tamberly::test::relativeRmsDb;

template <std::size_t N>
struct Pair {
    static constexpr std::size_t kSize = N;
    using Plain = RealFourierTransform<N>;
    using Wide = WideFourierTransform<N>;
};

template <typename T>
class WideFourierTransformTest : public ::testing::Test {};
using Sizes = ::testing::Types<Pair<1024>, Pair<2048>>;
TYPED_TEST_SUITE(WideFourierTransformTest, Sizes);

// Both directions against the plain transform on noise: the same bins and
// scaling, differing by rounding only; the imaginary parts of bins 0 and N/2
// are ignored by both inverses.
TYPED_TEST(WideFourierTransformTest, AgreesWithThePlainTransformToRounding) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    constexpr std::size_t N = TypeParam::kSize, B = N / 2 + 1;
    auto plain = std::make_unique<typename TypeParam::Plain>();
    auto wide = std::make_unique<typename TypeParam::Wide>();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(N), pr(B), pi(B), wr(B), wi(B);
    for (float& v : x) v = dist(rng);
    plain->forward(x.data(), pr.data(), pi.data());
    wide->forward(x.data(), wr.data(), wi.data());
    EXPECT_LT(relativeRmsDb(pr, wr), -130.0);
    EXPECT_LT(relativeRmsDb(pi, wi), -130.0);
    EXPECT_EQ(wi[0], 0.0f);
    EXPECT_EQ(wi[N / 2], 0.0f);

    for (float& v : pr) v = dist(rng);
    for (float& v : pi) v = dist(rng);
    std::vector<float> py(N), wy(N);
    plain->inverse(pr.data(), pi.data(), py.data());
    wide->inverse(pr.data(), pi.data(), wy.data());
    EXPECT_LT(relativeRmsDb(py, wy), -130.0);
}

// A single tone lands in its own bin with the full amplitude.
TYPED_TEST(WideFourierTransformTest, ToneLandsInItsBinAndRoundTrips) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    constexpr std::size_t N = TypeParam::kSize, B = N / 2 + 1;
    auto wide = std::make_unique<typename TypeParam::Wide>();
    std::vector<float> x(N), re(B), im(B), y(N);
    for (std::size_t n = 0; n < N; ++n) x[n] = static_cast<float>(std::cos(2.0 * M_PI * 37.0 * n / N));
    wide->forward(x.data(), re.data(), im.data());
    for (std::size_t k = 0; k < B; ++k) {
        EXPECT_NEAR(re[k], k == 37 ? N / 2.0f : 0.0f, 2e-3f) << k;
        EXPECT_NEAR(im[k], 0.0f, 2e-3f) << k;
    }
    wide->inverse(re.data(), im.data(), y.data());
    for (std::size_t n = 0; n < N; ++n) EXPECT_NEAR(y[n], x[n], 1e-6f) << n;
}

} // namespace

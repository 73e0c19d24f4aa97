#include "dsp/feedback/RealFourierTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/PathComparison.h"
#include "support/AllocationCounter.h"

namespace {

using brackmoore::dsp::RealFourierTransform;

template <typename T>
class RealFourierTransformTest : public ::testing::Test {
protected:
    static constexpr std::size_t N = T::kSize;
    static constexpr std::size_t B = T::kBins;
    std::unique_ptr<T> fft = std::make_unique<T>();
    std::vector<float> re = std::vector<float>(B), im = std::vector<float>(B);
};

using Sizes = ::testing::Types<RealFourierTransform<1024>, RealFourierTransform<2048>>;
TYPED_TEST_SUITE(RealFourierTransformTest, Sizes);

TYPED_TEST(RealFourierTransformTest, ImpulseGivesFlatSpectrumAndConstantGivesDc) {
    constexpr auto N = TestFixture::N;
    std::vector<float> x(N, 0.0f);
    x[0] = 1.0f;
    this->fft->forward(x.data(), this->re.data(), this->im.data());
    for (std::size_t k = 0; k < TestFixture::B; ++k) {
        EXPECT_NEAR(this->re[k], 1.0f, 1e-6f) << k;
        EXPECT_NEAR(this->im[k], 0.0f, 1e-6f) << k;
    }
    std::fill(x.begin(), x.end(), 1.0f);
    this->fft->forward(x.data(), this->re.data(), this->im.data());
    EXPECT_NEAR(this->re[0], float(N), 1e-3f);
    for (std::size_t k = 1; k < TestFixture::B; ++k) {
        EXPECT_NEAR(this->re[k], 0.0f, 1e-3f) << k;
        EXPECT_NEAR(this->im[k], 0.0f, 1e-3f) << k;
    }
}

TYPED_TEST(RealFourierTransformTest, CosineAndSineFollowTheNegativeExponentConvention) {
    constexpr auto N = TestFixture::N;
    struct Case {
        std::size_t bin;
        bool sine;
    };
    for (Case c : {Case{1, false}, Case{37, false}, Case{N / 2 - 3, false}, Case{5, true}, Case{200, true}}) {
        std::vector<float> x(N);
        for (std::size_t n = 0; n < N; ++n) {
            const double ph = 2.0 * M_PI * double(c.bin) * double(n) / double(N);
            x[n] = float(c.sine ? std::sin(ph) : std::cos(ph));
        }
        this->fft->forward(x.data(), this->re.data(), this->im.data());
        const float half = float(N) / 2.0f;
        if (c.sine) {
            EXPECT_NEAR(this->im[c.bin], -half, half * 1e-4f) << c.bin;
            EXPECT_NEAR(this->re[c.bin], 0.0f, half * 1e-4f) << c.bin;
        } else {
            EXPECT_NEAR(this->re[c.bin], half, half * 1e-4f) << c.bin;
            EXPECT_NEAR(this->im[c.bin], 0.0f, half * 1e-4f) << c.bin;
        }
        for (std::size_t k = 0; k < TestFixture::B; ++k) {
            if (k == c.bin)
                continue;
            EXPECT_LT(std::hypot(this->re[k], this->im[k]), 0.02f) << c.bin << " leaks into " << k;
        }
    }
}

TYPED_TEST(RealFourierTransformTest, InverseOfForwardReturnsTheFrame) {
    constexpr auto N = TestFixture::N;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(N), y(N);
    for (auto& v : x) v = u(rng);
    this->fft->forward(x.data(), this->re.data(), this->im.data());
    tamberly::test::AllocationScope scope;
    this->fft->inverse(this->re.data(), this->im.data(), y.data());
    EXPECT_EQ(scope.count(), 0u);
    for (std::size_t n = 0; n < N; ++n) EXPECT_NEAR(y[n], x[n], 1e-5f) << n;
}

TYPED_TEST(RealFourierTransformTest, InverseOfFlatSpectrumIsImpulseAndIgnoresEdgeImaginaryParts) {
    constexpr auto N = TestFixture::N;
    std::fill(this->re.begin(), this->re.end(), 1.0f);
    std::fill(this->im.begin(), this->im.end(), 0.0f);
    std::vector<float> a(N), b(N);
    this->fft->inverse(this->re.data(), this->im.data(), a.data());
    EXPECT_NEAR(a[0], 1.0f, 1e-6f);
    for (std::size_t n = 1; n < N; ++n) EXPECT_NEAR(a[n], 0.0f, 1e-6f) << n;
    this->im[0] = 3.0f;
    this->im[N / 2] = -5.0f;
    this->fft->inverse(this->re.data(), this->im.data(), b.data());
    for (std::size_t n = 0; n < N; ++n) EXPECT_NEAR(b[n], a[n], 1e-6f) << n;
}

// The transform computed plainly, one butterfly at a time, from the object's
// own tables: the fast stages must give the same bits.
template <std::size_t N>
void plainTransform(const RealFourierTransform<N>& t, std::vector<float>& re, std::vector<float>& im, bool conjugate) {
    for (std::size_t half = 1; half < N; half *= 2) {
        const std::size_t span = 2 * half, stride = N / span;
        for (std::size_t s = 0; s < N; s += span) {
            for (std::size_t j = 0; j < half; ++j) {
                const float c = t.cosTable[j * stride];
                const float sn = conjugate ? -t.sinTable[j * stride] : t.sinTable[j * stride];
                const std::size_t a = s + j, b = a + half;
                const float tr = re[b] * c - im[b] * sn;
                const float ti = re[b] * sn + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

TYPED_TEST(RealFourierTransformTest, MatchesThePlainButterfliesBitForBit) {
    constexpr auto N = TestFixture::N;
    constexpr auto B = TestFixture::B;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int round = 0; round < 3; ++round) {
        std::vector<float> x(N);
        for (auto& v : x) v = u(rng) * (round == 2 ? 1e30f : 1.0f);
        std::vector<float> re(N), im(N, 0.0f);
        for (std::size_t k = 0; k < N; ++k) re[k] = x[this->fft->bitReversed[k]];
        plainTransform(*this->fft, re, im, false);
        this->fft->forward(x.data(), this->re.data(), this->im.data());
        for (std::size_t k = 0; k < B; ++k) {
            ASSERT_EQ(this->re[k], re[k]) << "forward bin " << k;
            ASSERT_EQ(this->im[k], im[k]) << "forward bin " << k;
        }

        // Inverse of an arbitrary half spectrum, completed by conjugate symmetry.
        std::vector<float> inRe(B), inIm(B), fullRe(N), fullIm(N), y(N);
        for (std::size_t k = 0; k < B; ++k) {
            inRe[k] = u(rng);
            inIm[k] = u(rng);
        }
        for (std::size_t k = 0; k < N; ++k) {
            fullRe[k] = k < B ? inRe[k] : inRe[N - k];
            fullIm[k] = k < B ? inIm[k] : -inIm[N - k];
        }
        for (std::size_t k = 0; k < N; ++k) {
            re[k] = fullRe[this->fft->bitReversed[k]];
            im[k] = fullIm[this->fft->bitReversed[k]];
        }
        plainTransform(*this->fft, re, im, true);
        this->fft->inverse(inRe.data(), inIm.data(), y.data());
        for (std::size_t n = 0; n < N; ++n) ASSERT_EQ(y[n], re[n] * (1.0f / float(N))) << "inverse sample " << n;
    }
}

TYPED_TEST(RealFourierTransformTest, EveryVectorPathGivesTheSameBits) {
    // The AVX2 stages against the baseline ones, forward and inverse, on
    // ordinary and on huge (overflowing) values.
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2 path";
    constexpr auto N = TestFixture::N;
    constexpr auto B = TestFixture::B;
    auto baseline = std::make_unique<TypeParam>(), avx2 = std::make_unique<TypeParam>();
    {
        const tamberly::test::ForcedVectorPath forced(brackmoore::dsp::VectorPath::baseline);
        baseline->choosePath();
    }
    {
        const tamberly::test::ForcedVectorPath forced(brackmoore::dsp::VectorPath::avx2);
        avx2->choosePath();
    }
    ASSERT_FALSE(baseline->wide);
    ASSERT_TRUE(avx2->wide);
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float scale : {1.0f, 1e-3f, 1e30f}) {
        std::vector<float> x(N), re[2], im[2], y[2];
        for (auto& v : x) v = u(rng) * scale;
        for (int p = 0; p < 2; ++p) {
            re[p].resize(B);
            im[p].resize(B);
            y[p].resize(N);
            auto& fft = p == 0 ? *baseline : *avx2;
            fft.forward(x.data(), re[p].data(), im[p].data());
            fft.inverse(re[p].data(), im[p].data(), y[p].data());
        }
        EXPECT_EQ(std::memcmp(re[0].data(), re[1].data(), B * sizeof(float)), 0) << scale;
        EXPECT_EQ(std::memcmp(im[0].data(), im[1].data(), B * sizeof(float)), 0) << scale;
        EXPECT_EQ(std::memcmp(y[0].data(), y[1].data(), N * sizeof(float)), 0) << scale;
    }
}

TEST(RealFourierTransform, TablesHoldBitReversalAndNegativeAngleTwiddles) {
    auto fft = std::make_unique<RealFourierTransform<2048>>();
    EXPECT_EQ(fft->bitReversed[1], 1024u);
    EXPECT_EQ(fft->bitReversed[2047], 2047u);
    EXPECT_EQ(fft->bitReversed[6], 768u);
    EXPECT_FLOAT_EQ(fft->cosTable[0], 1.0f);
    EXPECT_NEAR(fft->cosTable[512], 0.0f, 1e-6f);
    EXPECT_NEAR(fft->sinTable[512], -1.0f, 1e-6f);
    EXPECT_LT(fft->sinTable[100], 0.0f);
}

} // namespace

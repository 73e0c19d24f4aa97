#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "BandGainBlobWriter.h"
#include "dsp/PathComparison.h"
#include "dsp/bleed/BandGainModel.h"

namespace {

using namespace tamberly::test::bleed;
using Model = brackmoore::dsp::BandGainModel<513, 128>;
using Features = std::array<float, 513>;

Features randomFeatures(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 3.0f);
    Features f;
    for (float& v : f) v = dist(rng);
    return f;
}

template <class A>
bool sameBits(const A& a, const A& b) {
    return std::memcmp(&a, &b, sizeof(A)) == 0;
}

// The network written out plainly, row by row, as a check on the
// row-parallel sums of the model.
struct ReferenceModel {
    const Weights& w;
    std::array<float, 128> h1{}, h2{};

    static float sigma(float a) { return 1.0f / (1.0f + std::exp(-a)); }

    void layer(const float (*wi)[128], const float (*wh)[128], const float* bi, const float* bh,
               const std::array<float, 128>& x, std::array<float, 128>& h) {
        std::array<float, 128> r, z, ci, ch;
        for (int i = 0; i < 128; ++i) {
            float sr = bi[i] + bh[i], sz = bi[128 + i] + bh[128 + i];
            for (int j = 0; j < 128; ++j) sr += wi[i][j] * x[j];
            for (int j = 0; j < 128; ++j) sr += wh[i][j] * h[j];
            for (int j = 0; j < 128; ++j) sz += wi[128 + i][j] * x[j];
            for (int j = 0; j < 128; ++j) sz += wh[128 + i][j] * h[j];
            float si = bi[256 + i], sh = bh[256 + i];
            for (int j = 0; j < 128; ++j) si += wi[256 + i][j] * x[j];
            for (int j = 0; j < 128; ++j) sh += wh[256 + i][j] * h[j];
            r[i] = sigma(sr), z[i] = sigma(sz), ci[i] = si, ch[i] = sh;
        }
        for (int i = 0; i < 128; ++i) {
            const float n = std::tanh(ci[i] + r[i] * ch[i]);
            h[i] = z[i] * h[i] + (1.0f - z[i]) * n;
        }
    }

    Features step(const Features& f) {
        std::array<float, 128> d;
        for (int i = 0; i < 128; ++i) {
            float s = w.inputBias[i];
            for (int j = 0; j < 513; ++j) s += w.inputWeights[i][j] * f[j];
            d[i] = std::tanh(s);
        }
        layer(w.gru1InputWeights, w.gru1HiddenWeights, w.gru1InputBias, w.gru1HiddenBias, d, h1);
        layer(w.gru2InputWeights, w.gru2HiddenWeights, w.gru2InputBias, w.gru2HiddenBias, h1, h2);
        Features cuts;
        for (int k = 0; k < 513; ++k) {
            float s = w.outputBias[k];
            for (int j = 0; j < 128; ++j) s += w.outputWeights[k][j] * h2[j];
            cuts[k] = w.floorDb * sigma(s);
        }
        return cuts;
    }
};

TEST(BandGainModel, MatchesThePlainNetworkBitForBit) {
    const tamberly::test::ForcedVectorPath baseline(brackmoore::dsp::VectorPath::baseline);
    const auto w = randomWeights(21, 0.2f, -30.0f);
    for (const bool installed : {false, true}) {
        auto model = std::make_unique<Model>();
        if (installed) {
            model->install(w.get());
        } else {
            model->weights = w.get(); // as the owner may write it directly
        }
        ReferenceModel ref{*w};
        for (std::uint32_t t = 0; t < 6; ++t) {
            const Features f = randomFeatures(100 + t);
            Features cuts{};
            ASSERT_TRUE(model->step(f, cuts));
            const Features expected = ref.step(f);
            EXPECT_TRUE(sameBits(cuts, expected)) << "step " << t;
            EXPECT_TRUE(sameBits(model->state1, ref.h1)) << "step " << t;
            EXPECT_TRUE(sameBits(model->state2, ref.h2)) << "step " << t;
        }
    }
}

// The AVX2 path against the baseline over a long run from rest: the
// recurrent states must not drift apart, and every cut stays within 0.01 dB.
TEST(BandGainModel, WidePathAgreesWithTheBaseline) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    using brackmoore::dsp::VectorPath;
    const auto w = randomWeights(24, 0.2f, -40.0f);
    auto plain = std::make_unique<Model>(), wide = std::make_unique<Model>();
    plain->vectorPath = VectorPath::baseline;
    wide->vectorPath = VectorPath::avx2;
    plain->install(w.get());
    wide->install(w.get());
    double worstCut = 0.0, worstState = 0.0;
    bool differs = false;
    for (std::uint32_t t = 0; t < 400; ++t) {
        const Features f = randomFeatures(500 + t);
        Features a{}, b{};
        ASSERT_TRUE(plain->step(f, a));
        ASSERT_TRUE(wide->step(f, b));
        differs = differs || !sameBits(a, b);
        for (int k = 0; k < 513; ++k) worstCut = std::max(worstCut, double(std::fabs(a[k] - b[k])));
        for (int i = 0; i < 128; ++i)
            worstState = std::max(worstState, double(std::fabs(plain->state2[i] - wide->state2[i])));
    }
    EXPECT_TRUE(differs) << "the wide path did not run";
    EXPECT_LE(worstCut, 0.01) << "dB";
    EXPECT_LE(worstState, 1e-4);
}

TEST(BandGainModel, ZeroOutputLayerGivesHalfTheFloor) {
    auto w = randomWeights(22, 0.2f, -40.0f);
    std::memset(w->outputWeights, 0, sizeof w->outputWeights);
    std::memset(w->outputBias, 0, sizeof w->outputBias);
    auto model = std::make_unique<Model>();
    model->weights = w.get();
    for (std::uint32_t t = 0; t < 3; ++t) {
        Features cuts{};
        ASSERT_TRUE(model->step(randomFeatures(t), cuts));
        for (float c : cuts) ASSERT_EQ(c, -20.0f);
    }
}

TEST(BandGainModel, UpdateGateExtremesHoldOrReplaceTheState) {
    const tamberly::test::ForcedVectorPath baseline(brackmoore::dsp::VectorPath::baseline);
    const auto normal = randomWeights(23, 0.2f);
    auto hold = randomWeights(23, 0.2f);
    auto replace = randomWeights(23, 0.2f);
    for (int i = 128; i < 256; ++i) {
        hold->gru1InputBias[i] = hold->gru2InputBias[i] = 1e4f;
        replace->gru1InputBias[i] = replace->gru2InputBias[i] = -1e4f;
    }
    auto model = std::make_unique<Model>();
    Features cuts{};
    model->weights = normal.get();
    ASSERT_TRUE(model->step(randomFeatures(1), cuts));
    const auto s1 = model->state1, s2 = model->state2;
    ASSERT_NE(s1[0], 0.0f);

    model->weights = hold.get();
    ASSERT_TRUE(model->step(randomFeatures(2), cuts));
    EXPECT_TRUE(sameBits(model->state1, s1));
    EXPECT_TRUE(sameBits(model->state2, s2));

    model->weights = replace.get();
    ASSERT_TRUE(model->step(randomFeatures(3), cuts));
    // The working arrays still hold the second layer's candidate parts.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(model->state2[i],
                  std::tanh(model->candidateInput[i] + model->resetGate[i] * model->candidateHidden[i]));
    EXPECT_FALSE(sameBits(model->state2, s2));
}

TEST(BandGainModel, WithoutWeightsReturnsFalseAndTouchesNothing) {
    Model model;
    Features cuts;
    cuts.fill(123.0f);
    EXPECT_FALSE(model.step(randomFeatures(4), cuts));
    for (float c : cuts) EXPECT_EQ(c, 123.0f);
    for (float s : model.state1) EXPECT_EQ(s, 0.0f);
}

TEST(BandGainModel, StatesPersistAndResetToZero) {
    const auto w = randomWeights(24, 0.2f);
    auto model = std::make_unique<Model>();
    model->weights = w.get();
    const Features f = randomFeatures(5);
    Features first{}, second{}, afterReset{};
    ASSERT_TRUE(model->step(f, first));
    ASSERT_TRUE(model->step(f, second));
    EXPECT_FALSE(sameBits(first, second));

    model->resetState();
    for (float s : model->state1) ASSERT_EQ(s, 0.0f);
    for (float s : model->state2) ASSERT_EQ(s, 0.0f);
    ASSERT_TRUE(model->step(f, afterReset));
    EXPECT_TRUE(sameBits(first, afterReset));
}

} // namespace

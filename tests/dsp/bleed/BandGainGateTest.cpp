#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "BandGainBlobWriter.h"
#include "dsp/PathComparison.h"
#include "dsp/bleed/BandGainGate.h"
#include "support/AllocationCounter.h"

namespace {

using namespace tamberly::test::bleed;
using Gate = brackmoore::dsp::BandGainGate<1024, 128, 512, 128, 2>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<Gate> makeGate(const Weights* w = nullptr, std::size_t channels = 2) {
    auto g = std::make_unique<Gate>();
    g->model.weights = w;
    g->channels = g->mixChannels = channels;
    g->mixGain = 1.0f / static_cast<float>(channels);
    return g;
}

// Noise plus a low tone, per channel, reproducible.
struct Signal {
    std::mt19937 rng;
    std::uniform_real_distribution<float> noise{-0.3f, 0.3f};
    std::size_t n = 0;
    explicit Signal(std::uint32_t seed) : rng(seed) {}
    void next(float* frame, std::size_t channels = 2) {
        for (std::size_t c = 0; c < channels; ++c)
            frame[c] = noise(rng) + 0.5f * std::sin(0.03f * static_cast<float>(n) * (1.0f + c));
        ++n;
    }
};

std::unique_ptr<Weights> flatCutWeights() {
    auto w = randomWeights(31, 0.1f, -40.0f);
    std::memset(w->outputWeights, 0, sizeof w->outputWeights);
    std::memset(w->outputBias, 0, sizeof w->outputBias);
    return w;
}

double tapSum(const float* taps) {
    double s = 0;
    for (int k = 0; k < 512; ++k) s += taps[k];
    return s;
}

TEST(BandGainGate, Windows) {
    const auto g = makeGate();
    EXPECT_EQ(g->analysisWindow[0], 0.0f);
    EXPECT_EQ(g->analysisWindow[512], 1.0f);
    EXPECT_GT(g->analysisWindow[1023], 0.0f);
    EXPECT_EQ(g->analysisWindow[256], 0.5f);
    EXPECT_EQ(g->taperWindow[447], 1.0f);
    EXPECT_EQ(g->taperWindow[448], static_cast<float>(0.5 * (1.0 + std::cos(M_PI / 64.0))));
    EXPECT_EQ(g->taperWindow[511], 0.0f);
}

TEST(BandGainGate, PassesThroughExactlyWhenFreshResetOrWithoutWeights) {
    const auto w = randomWeights(32);
    const struct {
        const char* name;
        const Weights* weights;
        bool resetFirst;
        int frames;
    } cases[] = {
        {"fresh, with weights, before the first analysis", w.get(), false, 1024},
        {"reset after running, before the first analysis", w.get(), true, 1024},
        {"no weights, through many analyses", nullptr, false, 4000},
    };
    for (const auto& c : cases) {
        auto g = makeGate(c.weights);
        Signal s(1);
        float in[2], out[2];
        if (c.resetFirst) {
            for (int i = 0; i < 3000; ++i) s.next(in), g->processFrame(in, out);
            g->reset();
        }
        for (int i = 0; i < c.frames; ++i) {
            s.next(in);
            g->processFrame(in, out);
            ASSERT_EQ(std::memcmp(in, out, sizeof in), 0) << c.name << " at frame " << i;
        }
        if (c.weights == nullptr) {
            EXPECT_EQ(g->analysesRun, (4000u - 1024u - 1u) / 128u + 1u);
        }
    }
}

TEST(BandGainGate, AnalysisTiming) {
    const auto w = randomWeights(33);
    auto g = makeGate(w.get());
    Signal s(2);
    float in[2], out[2];
    for (std::size_t n = 0; n < 3200; ++n) {
        s.next(in);
        g->processFrame(in, out);
        const std::size_t expected = n < 1024 ? 0 : (n - 1024) / 128 + 1;
        ASSERT_EQ(g->analysesRun, expected) << "frame " << n;
        if (n == 2943) {
            EXPECT_EQ(g->analysesRun, 15u);
        } else if (n == 2944) {
            EXPECT_EQ(g->analysesRun, 16u);
        }
    }
}

TEST(BandGainGate, ZeroOutputLayerAtFullAmountCutsTwentyDecibels) {
    const auto w = flatCutWeights();
    auto g = makeGate(w.get());
    Signal s(3);
    float in[2], out[2];
    for (int n = 0; n < 1024; ++n) s.next(in), g->processFrame(in, out);
    const float expectedLog = std::log(std::pow(10.0f, -20.0f / 20.0f));
    for (int n = 1024; n < 1600; ++n) {
        s.next(in);
        g->processFrame(in, out);
        // The first filter after a reset takes effect at once.
        for (int c = 0; c < 2; ++c) ASSERT_NEAR(out[c], 0.1f * in[c], 2e-6f) << "frame " << n;
    }
    for (float v : g->cutsDb) ASSERT_EQ(v, -20.0f);
    for (float v : g->logMagnitude) ASSERT_EQ(v, expectedLog);
    EXPECT_NEAR(g->currentTaps[0], 0.1f, 1e-6f);
    for (int k = 1; k < 512; ++k) ASSERT_NEAR(g->currentTaps[k], 0.0f, 1e-7f) << "tap " << k;
}

TEST(BandGainGate, AmountZeroDesignsTheIdentity) {
    const auto w = randomWeights(34, 0.3f);
    auto g = makeGate(w.get());
    g->amount = 0.0f;
    Signal s(4);
    float in[2], out[2];
    for (int n = 0; n < 1025; ++n) s.next(in), g->processFrame(in, out);
    ASSERT_EQ(g->analysesRun, 1u);
    for (float v : g->logMagnitude) ASSERT_EQ(v, 0.0f);
    EXPECT_NEAR(g->currentTaps[0], 1.0f, 1e-6f);
    for (int k = 1; k < 512; ++k) ASSERT_NEAR(g->currentTaps[k], 0.0f, 1e-6f) << "tap " << k;
}

TEST(BandGainGate, LaterFiltersCrossfadeOverOneHop) {
    const auto w = flatCutWeights();
    auto g = makeGate(w.get(), 1);
    float in = 1.0f, out = 0.0f;
    for (int n = 0; n < 1152; ++n) g->processFrame(&in, &out);
    EXPECT_NEAR(out, 0.1f, 1e-5f); // the -20 dB filter, in full since frame 1024
    g->amount = 0.0f;              // the next design is the identity
    for (int p = 0; p < 128; ++p) {
        g->processFrame(&in, &out);
        const double a = tapSum(g->previousTaps), b = tapSum(g->currentTaps);
        ASSERT_NEAR(out, a + (b - a) * (p + 1) / 128.0, 1e-5) << "fade frame " << p;
    }
    EXPECT_NEAR(out, 1.0f, 1e-5f);
    EXPECT_EQ(g->fadePosition, 128u);
}

// The vectorised filter against a plain double-precision convolution, with
// the crossfade factor predicted from the schedule.
TEST(BandGainGate, FilterMatchesPlainConvolution) {
    const auto w = randomWeights(35, 0.3f);
    auto g = makeGate(w.get());
    Signal s(5);
    std::vector<float> x[2];
    float in[2], out[2];
    for (std::size_t n = 0; n < 2600; ++n) {
        s.next(in);
        const bool due = g->filled == 1024 && g->sinceAnalysis >= 128;
        const std::size_t fade = due ? 0 : g->fadePosition;
        g->processFrame(in, out);
        for (int c = 0; c < 2; ++c) {
            x[c].push_back(in[c]);
            double a = 0, b = 0, scale = 1e-6;
            for (std::size_t k = 0; k < 512 && k <= n; ++k) {
                a += double(g->previousTaps[k]) * x[c][n - k];
                b += double(g->currentTaps[k]) * x[c][n - k];
                scale += std::fabs(double(g->currentTaps[k]) * x[c][n - k]);
            }
            const double expected = fade >= 128 ? b : a + (b - a) * double(fade + 1) / 128.0;
            ASSERT_NEAR(out[c], expected, 1e-6 * scale) << "frame " << n << " channel " << c;
        }
    }
    EXPECT_GT(std::fabs(g->currentTaps[1]), 1e-4f); // a real filter was in use
}

TEST(BandGainGate, NonFiniteInputEntersAsZero) {
    // Identity taps: the output of that channel in that frame is 0.
    {
        auto g = makeGate();
        float in[2] = {kNaN, 0.25f}, out[2];
        g->processFrame(in, out);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.25f);
    }
    // With real filters: exactly as if the sample had been 0.
    const auto w = randomWeights(36, 0.3f);
    auto withBad = makeGate(w.get()), withZero = makeGate(w.get());
    Signal s(6);
    for (int n = 0; n < 3000; ++n) {
        float in[2], bad[2], zero[2], outBad[2], outZero[2];
        s.next(in);
        std::memcpy(bad, in, sizeof in);
        std::memcpy(zero, in, sizeof in);
        if (n == 1500)
            bad[0] = kNaN, zero[0] = 0.0f;
        if (n == 1700)
            bad[1] = -std::numeric_limits<float>::infinity(), zero[1] = 0.0f;
        withBad->processFrame(bad, outBad);
        withZero->processFrame(zero, outZero);
        ASSERT_EQ(std::memcmp(outBad, outZero, sizeof outBad), 0) << "frame " << n;
    }
    EXPECT_EQ(std::memcmp(withBad->history, withZero->history, sizeof withBad->history), 0);
    EXPECT_EQ(std::memcmp(withBad->currentTaps, withZero->currentTaps, sizeof withBad->currentTaps), 0);
}

TEST(BandGainGate, NonFiniteFilterOutputFallsBackToTheInput) {
    auto g = makeGate(nullptr, 1);
    g->currentTaps[1] = 1.0f;
    float in = FLT_MAX, out = 0.0f;
    g->processFrame(&in, &out);
    EXPECT_EQ(out, FLT_MAX);
    g->processFrame(&in, &out); // FLT_MAX + FLT_MAX overflows
    EXPECT_EQ(out, FLT_MAX);
    in = 1.0f;
    g->processFrame(&in, &out);
    EXPECT_EQ(out, 1.0f + FLT_MAX);
}

TEST(BandGainGate, NonFiniteDesignBecomesTheIdentity) {
    auto g = makeGate();
    for (float& v : g->logMagnitude) v = 200.0f; // e^200 overflows
    g->currentTaps[3] = 0.5f;
    g->buildMinimumPhase();
    EXPECT_EQ(g->currentTaps[0], 1.0f);
    for (int k = 1; k < 512; ++k) ASSERT_EQ(g->currentTaps[k], 0.0f);
}

TEST(BandGainGate, StereoIsAnalysedAsTheChannelMix) {
    const auto w = randomWeights(37, 0.3f);
    Signal s(7);
    // mixChannels 1: only the first channel is heard; both are filtered alike.
    auto stereo = makeGate(w.get());
    stereo->mixChannels = 1;
    stereo->mixGain = 1.0f;
    auto firstOnly = makeGate(w.get(), 1);
    // mixChannels 2 with gain 1/2: the same as a mono gate fed (l + r) / 2.
    auto mixed = makeGate(w.get());
    auto mono = makeGate(w.get(), 1);
    for (int n = 0; n < 2000; ++n) {
        float in[2], o[2], o1, o2[2];
        s.next(in);
        stereo->processFrame(in, o);
        firstOnly->processFrame(in, &o1);
        ASSERT_EQ(o[0], o1) << "frame " << n;
        mixed->processFrame(in, o2);
        const float mid = (in[0] + in[1]) * 0.5f;
        float discard;
        mono->processFrame(&mid, &discard);
    }
    EXPECT_EQ(std::memcmp(stereo->currentTaps, firstOnly->currentTaps, sizeof stereo->currentTaps), 0);
    EXPECT_EQ(std::memcmp(mixed->currentTaps, mono->currentTaps, sizeof mixed->currentTaps), 0);
    EXPECT_NE(std::memcmp(mixed->currentTaps, stereo->currentTaps, sizeof mixed->currentTaps), 0);
}

TEST(BandGainGate, ResetReturnsToTheFreshGateKeepingItsFields) {
    const auto w = randomWeights(38, 0.3f);
    auto used = makeGate(w.get()), fresh = makeGate(w.get());
    used->amount = fresh->amount = 0.7f;
    Signal warm(8);
    float in[2], a[2], b[2];
    for (int n = 0; n < 2500; ++n) warm.next(in), used->processFrame(in, a);
    used->reset();
    EXPECT_EQ(used->channels, 2u);
    EXPECT_EQ(used->amount, 0.7f);
    EXPECT_EQ(used->model.weights, w.get());
    Signal s(9);
    for (int n = 0; n < 3000; ++n) {
        s.next(in);
        used->processFrame(in, a);
        fresh->processFrame(in, b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "frame " << n;
    }
}

TEST(BandGainGate, ChannelStateHandOverAndComparison) {
    const auto w = randomWeights(39, 0.3f);
    auto g = makeGate(w.get());
    Signal s(10);
    float in[2], out[2];
    for (int n = 0; n < 1800; ++n) {
        s.next(in, 1);
        in[1] = in[0];
        if (n == 1200)
            in[1] = in[0] + 1e-3f;
        g->processFrame(in, out);
        const bool differs = n >= 1200 && n < 1200 + 512;
        ASSERT_EQ(g->channelStatesEqual(0, 1), !differs) << "frame " << n;
    }
    EXPECT_TRUE(g->channelStatesEqual(0, 1)); // the odd sample has left the history

    // First-channel-only frames leave channel 1 standing; the hand-over catches it up.
    out[1] = 42.0f;
    for (int n = 0; n < 300; ++n) {
        s.next(in, 1);
        g->processFrame(in, out, 1);
        ASSERT_EQ(out[1], 42.0f);
    }
    EXPECT_FALSE(g->channelStatesEqual(0, 1));
    g->copyChannelState(0, 1);
    EXPECT_TRUE(g->channelStatesEqual(0, 1));
    for (int n = 0; n < 600; ++n) {
        s.next(in, 1);
        in[1] = in[0];
        g->processFrame(in, out);
        ASSERT_EQ(out[0], out[1]) << "frame " << n;
    }
}

// The AVX2 path against the baseline on a second of stereo noise and tones:
// the same analyses, every cut within 0.01 dB, the output within -100 dB.
TEST(BandGainGate, WidePathAgreesWithTheBaseline) {
    if (!brackmoore::dsp::processorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    using brackmoore::dsp::VectorPath;
    const auto w = randomWeights(39, 0.3f);
    std::unique_ptr<Gate> plain, wide;
    {
        const tamberly::test::ForcedVectorPath forced(VectorPath::baseline);
        plain = makeGate(w.get());
    }
    wide = makeGate(w.get());
    ASSERT_EQ(plain->vectorPath, VectorPath::baseline);
    ASSERT_EQ(wide->vectorPath, VectorPath::avx2);
    plain->amount = wide->amount = 0.8f;
    Signal s(12);
    std::vector<float> a, b;
    double worstCut = 0.0;
    for (std::size_t n = 0; n < 48000; ++n) {
        float in[2], outA[2], outB[2];
        s.next(in);
        const std::size_t before = plain->analysesRun;
        plain->processFrame(in, outA);
        wide->processFrame(in, outB);
        a.insert(a.end(), outA, outA + 2);
        b.insert(b.end(), outB, outB + 2);
        if (plain->analysesRun != before)
            for (std::size_t k = 0; k < Gate::kBins; ++k)
                worstCut = std::max(worstCut, double(std::fabs(plain->cutsDb[k] - wide->cutsDb[k])));
    }
    EXPECT_EQ(plain->analysesRun, wide->analysesRun);
    EXPECT_GT(plain->analysesRun, 300u);
    EXPECT_LE(worstCut, 0.01) << "dB";
    EXPECT_LE(tamberly::test::relativeRmsDb(a, b), -100.0);
    EXPECT_NE(a, b) << "the wide path did not run";
}

// Blocks of any length, in place, with the amount per frame, give the bits
// of frame-by-frame processing on both paths, for both channels or the first
// alone; pieces longer than a run, a non-finite input and the analyses
// falling inside a piece included.
TEST(BandGainGate, BlocksGiveTheFrameByFrameBits) {
    using brackmoore::dsp::VectorPath;
    const auto w = randomWeights(41, 0.3f);
    const std::size_t pieces[] = {1, 7, 64, 3, 130, 2, 33, 200, 5, 64, 65};
    for (const VectorPath path : {VectorPath::baseline, VectorPath::avx2}) {
        if (path == VectorPath::avx2 && !brackmoore::dsp::processorHasAvx2())
            continue;
        for (const std::size_t count : {std::size_t{2}, std::size_t{1}}) {
            const tamberly::test::ForcedVectorPath forced(path);
            auto byFrame = makeGate(w.get()), byBlock = makeGate(w.get());
            ASSERT_EQ(byBlock->vectorPath, path);
            Signal s(44);
            std::size_t frame = 0, piece = 0;
            while (frame < 4000) {
                const std::size_t len = pieces[piece++ % std::size(pieces)];
                std::vector<float> planar(2 * len), amounts(len), expected(2 * len);
                for (std::size_t i = 0; i < len; ++i) {
                    float in[2];
                    s.next(in);
                    if (frame + i == 2100)
                        in[0] = kNaN;
                    planar[i] = in[0], planar[len + i] = in[1];
                    amounts[i] = 0.5f + 0.5f * std::sin(0.001f * static_cast<float>(frame + i));
                    byFrame->amount = amounts[i];
                    float out[2] = {};
                    byFrame->processFrame(in, out, count);
                    expected[i] = out[0], expected[len + i] = out[1];
                }
                float* const x[2] = {planar.data(), planar.data() + len};
                byBlock->processBlock(x, x, count, len, amounts.data());
                for (std::size_t i = 0; i < len; ++i)
                    for (std::size_t c = 0; c < count; ++c)
                        ASSERT_EQ(std::memcmp(&planar[c * len + i], &expected[c * len + i], sizeof(float)), 0)
                            << "path " << int(path) << ", " << count << " channel(s), frame " << frame + i
                            << ", channel " << c;
                frame += len;
            }
            EXPECT_GT(byBlock->analysesRun, 20u);
            EXPECT_EQ(byBlock->analysesRun, byFrame->analysesRun);
            EXPECT_EQ(std::memcmp(byBlock->history, byFrame->history, sizeof byBlock->history), 0);
        }
    }
}

TEST(BandGainGate, ProcessingAllocatesNothing) {
    const auto w = randomWeights(40);
    auto g = makeGate(w.get());
    Signal s(11);
    std::vector<float> input(2 * 4000);
    for (std::size_t n = 0; n < 4000; ++n) s.next(&input[2 * n]);
    float out[2];
    tamberly::test::AllocationScope scope;
    for (std::size_t n = 0; n < 4000; ++n) g->processFrame(&input[2 * n], out);
    g->reset();
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_EQ(g->analysesRun, 0u);
}

} // namespace

namespace {

// The analysis frame is the last 1024 mix values, oldest first, windowed;
// its features are scaled log powers of the unnormalised spectrum.
TEST(BandGainGate, AnalysisFrameAndFeatures) {
    const auto w = randomWeights(41);
    auto g = makeGate(w.get());
    const double bin = 64.0, amplitude = 0.5;
    for (int n = 0; n <= 1024; ++n) {
        const float v = static_cast<float>(amplitude * std::cos(2.0 * M_PI * bin * n / 1024.0));
        float in[2] = {v, v}, out[2];
        g->processFrame(in, out);
    }
    ASSERT_EQ(g->analysesRun, 1u);
    for (int n = 0; n < 1024; ++n) {
        const float v = static_cast<float>(amplitude * std::cos(2.0 * M_PI * bin * n / 1024.0));
        ASSERT_EQ(g->frame[n], ((v + v) * 0.5f) * g->analysisWindow[n]) << "position " << n;
    }
    // A Hann-windowed cosine has |X| = A N / 4 at its bin.
    const double peak = amplitude * 1024.0 / 4.0;
    EXPECT_NEAR(g->features[64], (std::log10(peak * peak) + 6.0) / 3.0, 1e-4);
    EXPECT_NEAR(g->features[300], (std::log10(1e-12) + 6.0) / 3.0, 0.1);
}

// Cepstral design written out in double precision with plain DFTs.
std::vector<double> referenceMinimumPhase(const float* logMagnitude, const float* taper) {
    const int N = 1024;
    std::vector<double> cep(N), folded(N, 0.0), re(N), im(N), h(N);
    auto logMag = [&](int k) { return double(logMagnitude[k <= N / 2 ? k : N - k]); };
    for (int n = 0; n < N; ++n) {
        double s = 0;
        for (int k = 0; k < N; ++k) s += logMag(k) * std::cos(2 * M_PI * k * n / N);
        cep[n] = s / N;
    }
    folded[0] = cep[0];
    for (int n = 1; n < N / 2; ++n) folded[n] = 2 * cep[n];
    folded[N / 2] = cep[N / 2];
    for (int k = 0; k < N; ++k) {
        double sr = 0, si = 0;
        for (int n = 0; n <= N / 2; ++n) {
            sr += folded[n] * std::cos(2 * M_PI * k * n / N);
            si -= folded[n] * std::sin(2 * M_PI * k * n / N);
        }
        const double m = std::exp(sr);
        re[k] = m * std::cos(si), im[k] = m * std::sin(si);
    }
    std::vector<double> taps(512);
    for (int n = 0; n < 512; ++n) {
        double s = 0;
        for (int k = 0; k < N; ++k)
            s += re[k] * std::cos(2 * M_PI * k * n / N) - im[k] * std::sin(2 * M_PI * k * n / N);
        taps[n] = s / N * taper[n];
    }
    return taps;
}

TEST(BandGainGate, MinimumPhaseDesignMatchesTheCepstralMethod) {
    auto g = makeGate();
    auto design = [&](double alternating) {
        for (int k = 0; k < 513; ++k) {
            const double x = k / 60.0;
            g->logMagnitude[k] = static_cast<float>(std::log(0.2 + 0.8 / (1.0 + x * x)) + 0.3 * std::sin(k / 25.0) +
                                                    (k % 2 ? -alternating : alternating));
        }
        g->buildMinimumPhase();
        const auto expected = referenceMinimumPhase(g->logMagnitude, g->taperWindow);
        for (int n = 0; n < 512; ++n) EXPECT_NEAR(g->currentTaps[n], expected[n], 2e-5) << "tap " << n;
        return expected;
    };
    // An alternating term lands on the cepstrum's middle value (it needs more
    // than 512 taps, so only the taps are compared).
    design(0.05);

    const auto smooth = design(0.0);
    double energyFirst = 0, energy = 0;
    for (int n = 0; n < 512; ++n) {
        energy += smooth[n] * smooth[n];
        if (n < 32)
            energyFirst += smooth[n] * smooth[n];
    }
    EXPECT_GT(energyFirst / energy, 0.95); // minimum phase: the energy comes first
    for (int k : {0, 10, 60, 200, 512}) {
        double sr = 0, si = 0;
        for (int n = 0; n < 512; ++n) {
            sr += g->currentTaps[n] * std::cos(2 * M_PI * k * n / 1024.0);
            si -= g->currentTaps[n] * std::sin(2 * M_PI * k * n / 1024.0);
        }
        EXPECT_NEAR(std::log(std::hypot(sr, si)), g->logMagnitude[k], 0.01) << "bin " << k;
    }
}

} // namespace

#include "dsp/feedback/MinimumPhaseNotchBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "FeedbackTestSupport.h"
#include "support/AllocationCounter.h"

namespace {

using Bank = brackmoore::dsp::MinimumPhaseNotchBank<4>;
using feedback_test::Tone;

Bank controllerBank(float sampleRate = 48000.0f) {
    Bank bank;
    feedback_test::useControllerSettings(bank, sampleRate);
    return bank;
}

void runSilence(Bank& bank, int samples) {
    for (int i = 0; i < samples; ++i) bank.processSample(0.0f);
}

// Output RMS over input RMS, in dB, for a sine at hz after the bank has settled.
double measuredGainDb(Bank& bank, double hz, double sampleRate = 48000.0) {
    Tone tone{hz, 0.5, sampleRate};
    for (int i = 0; i < 24000; ++i) bank.processSample(tone.next());
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 48000; ++i) {
        const float x = tone.next();
        const float y = bank.processSample(x);
        in += double(x) * x;
        out += double(y) * y;
    }
    return 10.0 * std::log10(out / in);
}

// Distance between the two frequencies where the cut is half its depth in dB.
double halfDepthBandwidth(const Bank::Notch& n, double f0, double sampleRate) {
    const double half = feedback_test::notchResponseDb(n, f0, sampleRate) / 2.0;
    auto edge = [&](double lo, double hi) { // response crosses `half` once between lo and hi
        const bool rising = feedback_test::notchResponseDb(n, hi, sampleRate) > half;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            const bool above = feedback_test::notchResponseDb(n, mid, sampleRate) > half;
            ((above == rising) ? hi : lo) = mid;
        }
        return 0.5 * (lo + hi);
    };
    return edge(f0, f0 * 2.0) - edge(f0 * 0.5, f0);
}

TEST(MinimumPhaseNotchBank, AtRestPassesInputExactlyAndCleansNonFiniteInput) {
    Bank bank = controllerBank();
    feedback_test::Noise noise(0.3f);
    for (int i = 0; i < 5000; ++i) {
        const float x = noise.next();
        ASSERT_EQ(bank.processSample(x), x);
    }
    EXPECT_EQ(bank.processSample(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(bank.processSample(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(MinimumPhaseNotchBank, SettledNotchCutsItsDepthWithTheGivenBandwidth) {
    // Q follows a fixed 30 Hz bandwidth (70 Hz below 350 Hz), limited to 20.
    // The bilinear transform narrows the digital band by sin(w0)/w0.
    struct Case {
        float hz, targetDb, expectDepthDb;
        double expectQ;
    };
    for (Case c : {Case{1000, 30, 30, 20}, Case{5000, 12, 12, 20}, Case{450, 20, 20, 15},
                   Case{200, 30, 11, 200.0 / 70.0}, Case{3000, 40, 30, 20}}) {
        SCOPED_TRACE(c.hz);
        Bank bank = controllerBank();
        bank.notches[1].targetHz = c.hz;
        bank.notches[1].targetDepthDb = c.targetDb;
        runSilence(bank, 20000);
        const auto& n = bank.notches[1];
        EXPECT_NEAR(n.depthDb, c.expectDepthDb, 1e-3);
        EXPECT_FLOAT_EQ(n.frequencyHz, c.hz);
        EXPECT_NEAR(feedback_test::notchResponseDb(n, c.hz, 48000.0), -c.expectDepthDb, 0.1);
        const double w0 = 2.0 * feedback_test::kPi * c.hz / 48000.0;
        const double bandwidth = c.hz / c.expectQ * std::sin(w0) / w0;
        EXPECT_NEAR(halfDepthBandwidth(n, c.hz, 48000.0), bandwidth, bandwidth * 0.02);
        EXPECT_NEAR(measuredGainDb(bank, c.hz), -c.expectDepthDb, 0.1);
    }
}

TEST(MinimumPhaseNotchBank, DepthStartsWithOneStepAndGlidesToTarget) {
    struct Case {
        float hz;
        float step;
        int updatesToFinal;
        float finalDb;
    };
    for (Case c : {Case{1000, 0.75f, 40, 30}, Case{200, 0.035f, 315, 11}}) {
        SCOPED_TRACE(c.hz);
        Bank bank = controllerBank();
        bank.notches[0].targetHz = c.hz;
        bank.notches[0].targetDepthDb = 30.0f;
        bank.processSample(0.0f);
        EXPECT_FLOAT_EQ(bank.notches[0].depthDb, c.step);
        EXPECT_EQ(bank.notches[0].mixTarget, 1.0f);
        runSilence(bank, (c.updatesToFinal - 1) * 32 - 1); // next update is the last one
        EXPECT_LT(bank.notches[0].depthDb, c.finalDb);
        EXPECT_NEAR(bank.notches[0].depthDb, c.finalDb - c.step, c.step);
        runSilence(bank, 1);
        EXPECT_FLOAT_EQ(bank.notches[0].depthDb, c.finalDb);
    }
}

TEST(MinimumPhaseNotchBank, SmallMovesStayAndLargeMovesRetuneThroughSilence) {
    Bank bank = controllerBank();
    bank.notches[2].targetHz = 1000.0f;
    bank.notches[2].targetDepthDb = 30.0f;
    runSilence(bank, 20000);

    bank.notches[2].targetHz = 1015.0f; // 1.5 %: not worth a retune
    runSilence(bank, 20000);
    EXPECT_FLOAT_EQ(bank.notches[2].frequencyHz, 1000.0f);
    EXPECT_FLOAT_EQ(bank.notches[2].depthDb, 30.0f);

    bank.notches[2].targetHz = 1030.0f; // 3 %: fade out, move, fade in
    float lowestMix = 1.0f;
    bool restartedAtFirstStep = false;
    for (int i = 0; i < 30000; ++i) {
        bank.processSample(0.0f);
        const auto& n = bank.notches[2];
        if (n.frequencyHz == 1000.0f)
            lowestMix = std::min(lowestMix, n.mix);
        if (n.frequencyHz == 1030.0f && n.depthDb == 0.75f) {
            restartedAtFirstStep = true;
            EXPECT_LT(lowestMix, 0.01f);
        }
    }
    EXPECT_TRUE(restartedAtFirstStep);
    EXPECT_FLOAT_EQ(bank.notches[2].frequencyHz, 1030.0f);
    EXPECT_FLOAT_EQ(bank.notches[2].depthDb, 30.0f);
    EXPECT_FALSE(bank.notches[2].retuning);
}

TEST(MinimumPhaseNotchBank, ChangesGlideWithoutAJumpInTheOutput) {
    // Each step writes new targets; the output may never move faster than the
    // input sine itself does.
    struct Step {
        float hz, depthDb;
    };
    Bank bank = controllerBank();
    Tone tone{1010.0, 1.0, 48000.0};
    const double maxSlope = 2.0 * feedback_test::kPi * 1010.0 / 48000.0;
    float previous = 0.0f;
    tamberly::test::AllocationScope scope;
    for (Step s : {Step{1000, 30}, Step{1000, 8}, Step{1000, 30}, Step{1040, 30}, Step{1040, 0}, Step{990, 20}}) {
        bank.notches[0].targetHz = s.hz;
        bank.notches[0].targetDepthDb = s.depthDb;
        for (int i = 0; i < 24000; ++i) {
            const float y = bank.processSample(tone.next());
            ASSERT_LE(std::fabs(y - previous), maxSlope * 1.02) << s.hz << " " << s.depthDb << " @" << i;
            previous = y;
        }
    }
    EXPECT_EQ(scope.count(), 0u);
}

TEST(MinimumPhaseNotchBank, ReleaseFadesOutAndThenFreesTheNotch) {
    Bank bank = controllerBank();
    bank.notches[3].targetHz = 2000.0f;
    bank.notches[3].targetDepthDb = 10.0f;
    runSilence(bank, 20000);
    bank.notches[3].targetDepthDb = 0.0f;
    runSilence(bank, 32);
    EXPECT_EQ(bank.notches[3].mixTarget, 0.0f);
    EXPECT_GT(bank.notches[3].depthDb, 0.0f);
    runSilence(bank, 2400);
    EXPECT_LT(bank.notches[3].mix, 0.01f);
    EXPECT_EQ(bank.notches[3].frequencyHz, 0.0f);
    EXPECT_EQ(bank.notches[3].depthDb, 0.0f);
}

TEST(MinimumPhaseNotchBank, EveryDesignIsMinimumPhase) {
    // Poles and zeros strictly inside the unit circle (stability triangle of
    // both second-order polynomials), so the cut adds no latency.
    for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
        for (float hz : {80.0f, 200.0f, 349.0f, 350.0f, 1000.0f, 5000.0f, 12000.0f}) {
            for (float depth : {0.75f, 11.0f, 30.0f, 48.0f}) {
                Bank bank = controllerBank(sr);
                bank.settings.maxDepthDb = 48.0f;
                bank.notches[0].targetHz = hz;
                bank.notches[0].targetDepthDb = depth;
                runSilence(bank, 4000);
                const auto& n = bank.notches[0];
                ASSERT_GT(n.depthDb, 0.0f);
                const double zb1 = double(n.b1) / n.b0, zb2 = double(n.b2) / n.b0;
                EXPECT_LT(std::fabs(n.a2), 1.0) << sr << " " << hz << " " << depth;
                EXPECT_LT(std::fabs(n.a1), 1.0 + n.a2) << sr << " " << hz << " " << depth;
                EXPECT_LT(std::fabs(zb2), 1.0) << sr << " " << hz << " " << depth;
                EXPECT_LT(std::fabs(zb1), 1.0 + zb2) << sr << " " << hz << " " << depth;
            }
        }
    }
}

TEST(MinimumPhaseNotchBank, OverflowPassesTheInputOnceAndTheBankKeepsCutting) {
    Bank bank = controllerBank();
    bank.notches[0].targetHz = 1000.0f;
    bank.notches[0].targetDepthDb = 30.0f;
    runSilence(bank, 20000);
    // A huge finite sample overflows the filter state.
    const float huge = 3.0e38f;
    const float first = bank.processSample(huge);
    const float second = bank.processSample(huge);
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_TRUE(first == huge || second == huge); // the non-finite result fell back to its input
    for (const auto& n : bank.notches) {
        EXPECT_TRUE(std::isfinite(n.z1) && std::isfinite(n.z2));
    }
    EXPECT_FLOAT_EQ(bank.notches[0].depthDb, 30.0f);
    EXPECT_NEAR(measuredGainDb(bank, 1000.0), -30.0, 0.1);
}

TEST(MinimumPhaseNotchBank, TwoBanksSideBySideMatchTwoSingleBanksBitForBit) {
    // Banks in different states (resting, starting, retuning, releasing,
    // overflowing) with different signals: the pair gives the same outputs
    // and leaves the same bytes as two separate runs.
    Bank a = controllerBank(), b = controllerBank(44100.0f);
    a.notches[0].targetHz = 1000.0f;
    a.notches[0].targetDepthDb = 30.0f;
    a.notches[2].targetHz = 200.0f;
    a.notches[2].targetDepthDb = 8.0f;
    b.notches[1].targetHz = 3000.0f;
    b.notches[1].targetDepthDb = 12.0f;
    b.counter = 7;
    Bank singleA = a, singleB = b;
    Tone ta{990.0, 0.3}, tb{3100.0, 0.2, 44100.0};
    feedback_test::Noise noise(0.05f, 5);
    for (int i = 0; i < 40000; ++i) {
        if (i == 10000) {
            a.notches[0].targetHz = singleA.notches[0].targetHz = 1100.0f;        // retune
            b.notches[1].targetDepthDb = singleB.notches[1].targetDepthDb = 0.0f; // release
        }
        float in[2] = {ta.next() + noise.next(), tb.next()};
        if (i == 20000)
            in[0] = 3.0e38f; // overflow in one channel only
        if (i == 20001)
            in[1] = std::numeric_limits<float>::quiet_NaN();
        float out[2];
        Bank::processPair(a, b, in, out);
        const float expected[2] = {singleA.processSample(in[0]), singleB.processSample(in[1])};
        ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0) << "sample " << i;
    }
    EXPECT_EQ(std::memcmp(&a, &singleA, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&b, &singleB, sizeof b), 0);
}

TEST(MinimumPhaseNotchBank, RunsMatchSampleBySampleBitForBit) {
    // Stretches up to each update, cut short at random, through starts,
    // glides, retunes, releases, an overflow and non-finite input, with the
    // update interval at its edges: one bank and a pair, in place, on the
    // baseline and (where there is one) the AVX2 path, give the outputs and
    // leave the bytes of processSample.
    const bool avx2 = brackmoore::dsp::processorHasAvx2();
    for (std::uint64_t interval : {32u, 1u, 0u, 7u, 100u}) {
        SCOPED_TRACE(interval);
        Bank a = controllerBank(), b = controllerBank(44100.0f);
        a.settings.updateInterval = b.settings.updateInterval = interval;
        a.notches[0].targetHz = 1000.0f;
        a.notches[0].targetDepthDb = 30.0f;
        a.notches[2].targetHz = 200.0f;
        a.notches[2].targetDepthDb = 8.0f;
        a.notches[3].targetHz = 5000.0f;
        a.notches[3].targetDepthDb = 3.0f;
        b.notches[1].targetHz = 3000.0f;
        b.notches[1].targetDepthDb = 12.0f;
        b.counter = 5;
        Bank single = a, pairA = a, pairB = b, plainB = b, wideA = a, wideB = b;
        bool retuned = false;
        Tone ta{990.0, 0.3}, tb{3100.0, 0.2, 44100.0};
        feedback_test::Noise noise(0.05f, 5);
        std::mt19937 cuts(3);
        int i = 0;
        while (i < 40000) {
            if (i >= 10000 && !retuned) {
                for (Bank* k : {&a, &single, &pairA, &wideA}) k->notches[0].targetHz = 1100.0f;
                for (Bank* k : {&pairB, &plainB, &wideB}) k->notches[1].targetDepthDb = 0.0f;
                retuned = true;
            }
            const std::size_t most = std::min(single.samplesBeforeUpdate(), pairB.samplesBeforeUpdate());
            const std::size_t n = cuts() % 3 == 0 ? 1 + cuts() % most : most;
            float inA[Bank::kMaxRun], inB[Bank::kMaxRun];
            for (std::size_t j = 0; j < n; ++j, ++i) {
                inA[j] = ta.next() + noise.next();
                inB[j] = tb.next();
                if (i == 20000)
                    inA[j] = 3.0e38f; // overflow
                if (i == 20001 || i == 30000)
                    inB[j] = std::numeric_limits<float>::quiet_NaN();
            }
            float expectedA[Bank::kMaxRun], expectedB[Bank::kMaxRun], runA[Bank::kMaxRun];
            for (std::size_t j = 0; j < n; ++j) {
                expectedA[j] = a.processSample(inA[j]);
                expectedB[j] = plainB.processSample(inB[j]);
            }
            single.processRun(inA, runA, n);
            float wideOut[2][Bank::kMaxRun];
            if (avx2) {
                const float* const wideIn[2] = {inA, inB};
                float* const wideTo[2] = {wideOut[0], wideOut[1]};
                Bank::processPairRun(wideA, wideB, wideIn, wideTo, n, true);
                ASSERT_EQ(std::memcmp(wideOut[0], expectedA, n * sizeof(float)), 0) << "sample " << i;
                ASSERT_EQ(std::memcmp(wideOut[1], expectedB, n * sizeof(float)), 0) << "sample " << i;
            }
            float* const pairOut[2] = {inA, inB}; // in place
            const float* const pairIn[2] = {inA, inB};
            Bank::processPairRun(pairA, pairB, pairIn, pairOut, n);
            ASSERT_EQ(std::memcmp(runA, expectedA, n * sizeof(float)), 0) << "sample " << i;
            ASSERT_EQ(std::memcmp(inA, expectedA, n * sizeof(float)), 0) << "sample " << i;
            ASSERT_EQ(std::memcmp(inB, expectedB, n * sizeof(float)), 0) << "sample " << i;
        }
        EXPECT_GT(a.notches[0].depthDb, 0.0f);
        EXPECT_EQ(std::memcmp(&a, &single, sizeof a), 0);
        EXPECT_EQ(std::memcmp(&a, &pairA, sizeof a), 0);
        EXPECT_EQ(std::memcmp(&plainB, &pairB, sizeof b), 0);
        if (avx2) {
            EXPECT_EQ(std::memcmp(&a, &wideA, sizeof a), 0);
            EXPECT_EQ(std::memcmp(&plainB, &wideB, sizeof b), 0);
        }
    }
}

TEST(MinimumPhaseNotchBank, RecordsHaveNoHiddenPaddingAndCopiesCompareEqual) {
    // The processor copies and compares banks byte for byte.
    Bank a = controllerBank();
    a.notches[1].targetHz = 700.0f;
    a.notches[1].targetDepthDb = 9.0f;
    Tone tone{650.0, 0.3, 48000.0};
    for (int i = 0; i < 3000; ++i) a.processSample(tone.next());
    Bank b;
    std::memset(static_cast<void*>(&b), 0xAB, sizeof b); // garbage everywhere, padding included
    b = a;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

} // namespace

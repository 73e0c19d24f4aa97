#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>
#include <xmmintrin.h>

#include "audio/AudioPathHarness.h"
#include "support/AllocationCounter.h"

namespace {

using namespace tamberly::test::audio;

constexpr double kCeiling = 0.96605086f; // -0.3 dBFS as the limiter holds it

double maxAbsDifference(const std::vector<double>& a, const std::vector<double>& b, std::size_t from, std::size_t to) {
    double worst = 0.0;
    for (std::size_t i = from; i < to; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

TEST(AudioPath, DefaultParametersPassTheFloatConvertedInputBitForBit) {
    struct Case {
        const char* what;
        int nIn, nOut;
        bool identical;
    };
    const Case cases[] = {{"mono", 1, 1, false}, {"stereo", 2, 2, false}, {"identical stereo", 2, 2, true}};
    for (const Case& c : cases) {
        Harness h;
        h.info.nIn = c.nIn;
        h.info.nOut = c.nOut;
        h.prepare();
        const auto in0 = voice(48000, 0.4, 1);
        const auto in1 = c.identical ? in0 : voice(48000, 0.3, 2);
        std::vector<double> out0, out1;
        h.run(in0, in1, out0, out1, 256);
        for (std::size_t i = 0; i < in0.size(); ++i) {
            ASSERT_EQ(bits(out0[i]), bits(static_cast<double>(static_cast<float>(in0[i])))) << c.what << " at " << i;
            if (c.nOut == 2) {
                ASSERT_EQ(bits(out1[i]), bits(static_cast<double>(static_cast<float>(in1[i]))))
                    << c.what << " at " << i;
            }
        }
    }
}

TEST(AudioPath, FullSoftBypassReturnsTheRawInputOnceTheRampHasEnded) {
    for (int channels : {1, 2}) {
        Harness h;
        h.loadRandomModel();
        h.params = busyParams();
        h.info.nIn = h.info.nOut = channels;
        h.prepare(256);
        const auto in0 = voice(256 * 188, 0.3, 3);
        const auto in1 = voice(256 * 188, 0.3, 4);
        std::vector<double> out0(in0.size()), out1(in0.size());
        const std::size_t engage = 256 * 94; // a block boundary
        for (std::size_t at = 0; at < in0.size(); at += 256) {
            if (at == engage)
                h.params[kSoftBypass] = 1;
            h.block(in0, in1, out0, out1, at, 256);
        }
        // The 960-sample ramp re-armed at `engage` ends inside the fourth block; from the fifth on the input is untouched.
        const std::size_t firstBypassed = engage + 4 * 256;
        EXPECT_NE(out0[engage + 256], in0[engage + 256]) << "still crossfading";
        for (std::size_t i = firstBypassed; i < in0.size(); ++i) {
            ASSERT_EQ(bits(out0[i]), bits(in0[i])) << channels << " channels at " << i;
            if (channels == 2) {
                ASSERT_EQ(bits(out1[i]), bits(in1[i])) << i;
            }
        }
        EXPECT_TRUE(h.path->bypassSleeping);
        EXPECT_EQ(h.path->vocalLevelDb.load(), -96.0f);
        EXPECT_EQ(h.path->rideMeter.load(), 0.5f);
        EXPECT_EQ(h.path->feedbackReductionMeter.load(), 0.0f);
    }
}

struct PathCase {
    const char* what;
    int nIn, nOut, inputMode;
    bool identical;
    int expectedMode;
    bool outputsEqual;
};

TEST(AudioPath, PathModesFollowTheBusTheInputModeAndIdenticalChannels) {
    const PathCase cases[] = {
        {"mono bus", 1, 1, 0, false, 0, false}, {"mono bus, left-only mode", 1, 1, 1, false, 0, false},
        {"stereo", 2, 2, 0, false, 1, false},   {"identical stereo", 2, 2, 0, true, 2, true},
        {"left only", 2, 2, 1, false, 3, true},
    };
    for (const PathCase& c : cases) {
        Harness h;
        h.loadRandomModel();
        h.params = busyParams();
        h.inputMode = c.inputMode;
        h.info.nIn = c.nIn;
        h.info.nOut = c.nOut;
        h.prepare(256);
        const auto in0 = voice(24000, 0.3, 5);
        const auto in1 = c.identical ? in0 : voice(24000, 0.2, 6);
        std::vector<double> out0, out1;
        h.run(in0, in1, out0, out1, 256);
        EXPECT_EQ(h.path->channelPathMode.load(), c.expectedMode) << c.what;
        if (c.nOut < 2)
            continue;
        bool equal = true;
        for (std::size_t i = 0; i < out0.size() && equal; ++i) equal = bits(out0[i]) == bits(out1[i]);
        EXPECT_EQ(equal, c.outputsEqual) << c.what;
        if (c.inputMode == 1) {
            // Channel 1's input plays no part in the processed left channel.
            Harness other;
            other.loadRandomModel();
            other.params = h.params;
            other.inputMode = 1;
            other.prepare(256);
            std::vector<double> o0, o1;
            other.run(in0, voice(24000, 0.5, 99), o0, o1, 256);
            EXPECT_EQ(std::memcmp(o0.data(), out0.data(), sizeof(double) * o0.size()), 0) << c.what;
        }
    }
}

TEST(AudioPath, LeavingTheMonoPathHandsEveryStateOverWithoutATransient) {
    Harness h;
    h.loadRandomModel();
    h.params = busyParams();
    h.prepare(256);
    const std::size_t total = 256 * 375, split = 256 * 188;
    const auto in0 = voice(total, 0.3, 8);
    // After `split` channel 1 differs from channel 0 by a tiny noise.
    std::vector<double> in1 = in0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> tiny(-1e-5, 1e-5);
    for (std::size_t i = split; i < total; ++i) in1[i] += tiny(rng);

    std::vector<double> out0(total), out1(total);
    for (std::size_t at = 0; at < total; at += 256) {
        h.block(in0, in1, out0, out1, at, 256);
        if (at + 256 == split) {
            ASSERT_EQ(h.path->channelPathMode.load(), 2);
            ASSERT_GE(h.path->bandGainGate.analysesRun, 16u) << "the bleed filter is in use";
            ASSERT_EQ(h.path->bleedAmountRamp.current, 1.0f);
        }
    }
    EXPECT_EQ(h.path->channelPathMode.load(), 1);
    EXPECT_EQ(maxAbsDifference(out0, out1, 0, split), 0.0);
    // Only the difference's processed share separates the channels: at most ten
    // times its size (1e-5), against a signal of about 0.3. A channel starting
    // from a stale state would differ by about 3e-3 at the switch.
    EXPECT_LT(maxAbsDifference(out0, out1, split, total), 1e-4);
}

TEST(AudioPath, TheBleedGateFiltersOnlyTheChannelsThatCarrySamples) {
    Harness h;
    h.loadRandomModel();
    h.params = busyParams();
    h.inputMode = 1;
    h.prepare(256);
    const auto in0 = voice(24000, 0.3, 12), in1 = voice(24000, 0.3, 13);
    std::vector<double> out0, out1;
    h.run(in0, in1, out0, out1, 256);
    const auto& gate = h.path->bandGainGate;
    ASSERT_GE(gate.analysesRun, 16u);
    EXPECT_TRUE(std::all_of(std::begin(gate.history[1]), std::end(gate.history[1]), [](float v) { return v == 0.0f; }));
    EXPECT_FALSE(
        std::all_of(std::begin(gate.history[0]), std::end(gate.history[0]), [](float v) { return v == 0.0f; }));
    // Back to stereo: channel 1 starts from channel 0's history.
    h.inputMode = 0;
    std::vector<double> o0(256), o1(256);
    h.block(in0, in1, o0, o1, 0, 0);
    EXPECT_TRUE(gate.channelStatesEqual(0, 1));
}

struct HotCase {
    const char* what;
    double inputDb, outputDb;
    int kind; // 0 sine, 1 square, 2 noise, 3 impulses, 4 DC, 5 huge
};

TEST(AudioPath, TheLimiterHoldsEveryOutputSampleAtTheCeiling) {
    const HotCase cases[] = {
        {"0 dBFS sine", 0, 0, 0},        {"sine +24 dB out", 0, 24, 0},
        {"square +24 in", 24, 0, 1},     {"noise +24 in +24 out", 24, 24, 2},
        {"impulses", 0, 24, 3},          {"DC", 12, 12, 4},
        {"near float range", 24, 24, 5},
    };
    for (const HotCase& c : cases) {
        Harness h;
        h.loadRandomModel();
        h.params = busyParams();
        h.params[kRideStrength] = 12;
        h.params[kVocalTarget] = -6;
        h.params[kInput] = c.inputDb;
        h.params[kOutput] = c.outputDb;
        h.prepare(256);
        const std::size_t n = 48000;
        std::vector<double> in0(n), in1(n);
        std::mt19937 rng(21);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double s = std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0);
            switch (c.kind) {
            case 0: in0[i] = s; break;
            case 1: in0[i] = s >= 0 ? 1.0 : -1.0; break;
            case 2: in0[i] = uni(rng); break;
            case 3: in0[i] = i % 4800 == 0 ? 1e6 : 0.0; break;
            case 4: in0[i] = 1.0; break;
            default: in0[i] = s * 1e37; break;
            }
            in1[i] = -0.7 * in0[i];
        }
        std::vector<double> out0, out1;
        h.run(in0, in1, out0, out1, 256);
        double peak = 0.0;
        for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(out0[i]), std::fabs(out1[i])});
        EXPECT_LE(peak, kCeiling) << c.what;
        EXPECT_GT(peak, 0.5) << c.what << ": the signal still comes through";
    }
}

TEST(AudioPath, OutputGuardReplacesABrokenBlockAndResetsEveryStage) {
    struct Case {
        const char* what;
        bool guard;
        int preparedFrames;
    };
    const Case cases[] = {
        {"guard on", true, 512}, {"block longer than prepared", true, 128}, {"guard off", false, 512}};
    for (const Case& c : cases) {
        Harness h(c.guard);
        h.loadRandomModel();
        h.params = busyParams();
        h.prepare(c.preparedFrames);
        const auto in0 = voice(48000, 0.3, 30), in1 = voice(48000, 0.3, 31);
        std::vector<double> out0, out1;
        h.run(in0, in1, out0, out1, 256);
        ASSERT_GT(h.path->notchController.sampleClock, 0u);

        std::vector<double> bad0(in0.begin(), in0.begin() + 256), bad1(in1.begin(), in1.begin() + 256);
        bad0[37] = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> o0(256), o1(256);
        h.block(bad0, bad1, o0, o1, 0, 256);

        if (!c.guard) {
            EXPECT_TRUE(std::isnan(o0[37])) << c.what;
            continue;
        }
        const bool silent = c.preparedFrames < 256;
        for (std::size_t i = 0; i < 256; ++i) {
            const double want0 = silent ? 0.0 : (i == 37 ? 0.0 : bad0[i]);
            const double want1 = silent ? 0.0 : bad1[i];
            ASSERT_EQ(bits(o0[i]), bits(want0)) << c.what << " at " << i;
            ASSERT_EQ(bits(o1[i]), bits(want1)) << c.what << " at " << i;
        }
        const AudioPath& p = *h.path;
        EXPECT_EQ(p.notchController.sampleClock, 0u) << c.what;
        EXPECT_EQ(p.bandGainGate.analysesRun, 0u) << c.what;
        EXPECT_EQ(p.limiter.gain, 1.0f) << c.what;
        EXPECT_EQ(p.rider.gainDb, 0.0f) << c.what;
        EXPECT_EQ(p.levelTracker.count, 0u) << c.what;
        EXPECT_EQ(p.vocalLevelDb.load(), -96.0f) << c.what;
    }
}

TEST(AudioPath, OutputGuardSwitchReadsTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        bool enabled;
    };
    const Case cases[] = {{nullptr, true}, {"off", false}, {"OFF", true}, {"0", true}, {"", true}, {"off ", true}};
    for (const Case& c : cases) {
        if (c.value) {
            setenv("BRACKMOORE_OUTPUT_GUARD", c.value, 1);
        } else {
            unsetenv("BRACKMOORE_OUTPUT_GUARD");
        }
        EXPECT_EQ(brackmoore::plugin::outputGuardFromEnvironment(), c.enabled) << (c.value ? c.value : "unset");
    }
    unsetenv("BRACKMOORE_OUTPUT_GUARD");
}

TEST(AudioPath, GuardCopyCapacityIsAllocatedBeforeItIsRecordedAndBounded) {
    struct Case {
        int maxBlock;
        int held;
        std::size_t frames, channels;
    };
    const Case cases[] = {{512, 2, 512, 2}, {0, 2, 1, 2},
                          {-7, 2, 1, 2},    {INT_MAX, 2, brackmoore::plugin::kMaxGuardFrames, 2},
                          {256, 9, 256, 2}, {256, 0, 256, 0}};
    Harness h;
    for (const Case& c : cases) {
        h.path->prepare(h.params.data(), {48000.0, c.maxBlock, c.held});
        const AudioPath& p = *h.path;
        EXPECT_EQ(static_cast<std::size_t>(p.guardDryFrames), c.frames) << c.maxBlock;
        EXPECT_EQ(static_cast<std::size_t>(p.guardDryChannels), c.channels) << c.maxBlock;
        EXPECT_EQ(p.guardDry.size(), c.frames * c.channels) << c.maxBlock;
        EXPECT_FALSE(p.dspPrepareFailed);
    }
    // A host that announced a huge maximum still gets its input back for a broken 4096-frame block.
    h.path->prepare(h.params.data(), {48000.0, INT_MAX, 2});
    std::vector<double> in0 = voice(4096, 0.3, 40), in1 = in0, out0(4096), out1(4096);
    in0[100] = std::numeric_limits<double>::infinity();
    h.block(in0, in1, out0, out1, 0, 4096);
    EXPECT_EQ(out0[100], 0.0);
    EXPECT_EQ(out0[101], in0[101]);
    EXPECT_EQ(out1[100], in1[100]);
}

TEST(AudioPath, DenormalsAreFlushedInsideTheBlockAndTheCallersModeComesBack) {
    const unsigned modes[] = {0x1F80u, 0x1F80u | 0x6000u, 0x1F80u | 0x8040u};
    for (unsigned mode : modes) {
        Harness h;
        h.prepare(64);
        std::vector<double> in0(64, 0.25), in1(64, 0.25), out0(64), out1(64);
        in0[10] = 1e-40; // a subnormal once converted to float
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(mode);
        h.block(in0, in1, out0, out1, 0, 64);
        const unsigned after = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(after, mode);
        EXPECT_EQ(out0[10], 0.0) << std::hex << mode;
        EXPECT_EQ(out0[11], 0.25);
    }
}

TEST(AudioPath, ProcessBlockAllocatesNothingWithEveryStageAwake) {
    Harness h;
    h.loadRandomModel();
    h.params = busyParams();
    h.logging = true;
    h.prepare(512);
    const auto in0 = voice(96000, 0.3, 50);
    auto in1 = voice(96000, 0.3, 51);
    std::vector<double> out0(in0.size()), out1(in0.size());
    tamberly::test::AllocationScope scope;
    std::size_t at = 0;
    for (int n : {512, 1, 0, 128, 512, 333}) {
        for (int k = 0; k < 40 && at + 512 <= in0.size(); ++k, at += static_cast<std::size_t>(n)) {
            h.inputMode = (k / 10) % 2;
            h.block(in0, (k % 7 == 0) ? in0 : in1, out0, out1, at, n);
        }
    }
    EXPECT_EQ(scope.count(), 0u);
    EXPECT_GE(h.path->bandGainGate.analysesRun, 16u);
    EXPECT_FALSE(h.path->feedbackAsleep || h.path->airAsleep || h.path->saturationAsleep || h.path->riderAsleep);
}

} // namespace

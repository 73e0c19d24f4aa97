#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/AudioPathHarness.h"

namespace {

using namespace tamberly::test::audio;

TEST(Preparation, RampsStartAtTheirParameterValuesWithoutAFade) {
    struct Case {
        const char* what;
        double inputDb;
        bool softBypass;
    };
    const Case cases[] = {{"+6 dB input", 6, false}, {"-12 dB input", -12, false}, {"soft bypass on", 6, true}};
    for (const Case& c : cases) {
        Harness h;
        h.params[kInput] = c.inputDb;
        h.params[kBleedReduction] = 80;
        h.params[kSoftBypass] = c.softBypass ? 1 : 0;
        h.prepare(64);
        const AudioPath& p = *h.path;
        EXPECT_EQ(p.bypassMixRamp.current, c.softBypass ? 1.0f : 0.0f) << c.what;
        EXPECT_EQ(p.bleedAmountRamp.current, c.softBypass ? 0.0f : 0.8f) << c.what;
        EXPECT_EQ(p.inputGainRamp.length, 960) << c.what;
        const auto in = voice(64, 0.05, 2);
        std::vector<double> out0(64), out1(64);
        h.block(in, in, out0, out1, 0, 64);
        const float gain = static_cast<float>(std::exp(c.inputDb * 0.1151292546497));
        for (std::size_t i = 0; i < 64; ++i) {
            const double want = c.softBypass ? in[i] : static_cast<double>(static_cast<float>(in[i]) * gain);
            ASSERT_EQ(bits(out0[i]), bits(want)) << c.what << " at " << i;
        }
    }
}

TEST(Preparation, ANoughtSampleRateGivesOneSamplePerSecondAndAnInstantBleedAverage) {
    Harness h;
    h.params[kVocalTarget] = -10;
    h.prepare(64, 0.0);
    const AudioPath& p = *h.path;
    EXPECT_FALSE(p.dspPrepareFailed);
    EXPECT_EQ(p.bleedPowerCoef, 1.0f);
    EXPECT_EQ(p.limiter.sampleRate, 1.0f);
    EXPECT_EQ(p.rider.sampleRate, 1.0f);
    EXPECT_EQ(p.levelTracker.sampleRate, 1.0f);
    EXPECT_EQ(p.rider.targetDb, -20.0f) << "the vocal target arrives with the first block";
    EXPECT_EQ(p.inputGainRamp.length, 1);
}

} // namespace

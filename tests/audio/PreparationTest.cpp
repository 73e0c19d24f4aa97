#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioPathHarness.h"
#include "iplug/IEditorDelegate.h"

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

struct PeakReader : iplug::IEditorDelegate {
    float lastPeak = -1.0f;
    iplug::IParam* GetParam(int) override { return nullptr; }
    const iplug::IParam* GetParam(int) const override { return nullptr; }
    int NParams() const override { return 0; }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    void SendParameterValueFromUI(int, double) override {}
    void EndInformHostOfParamChangeFromUI(int) override {}
    void SendControlMsgFromDelegate(int, int, int size, const void* data) override {
        AudioPath::MeterSender::Data d;
        if (size == static_cast<int>(sizeof d))
            std::memcpy(&d, data, sizeof d);
        lastPeak = d.vals[0];
    }
};

TEST(Preparation, MeterSendersAreReinitialisedOnlyWhenTheRateChanges) {
    struct Case {
        const char* what;
        double secondRate;
        bool peakHeld;
    };
    const Case cases[] = {{"same rate", 48000.0, true}, {"new rate", 44100.0, false}};
    for (const Case& c : cases) {
        Harness h;
        h.info.nIn = h.info.nOut = 1;
        h.prepare(64);
        std::vector<double> loud(64, 0.5), quiet(64, 0.01), out0(64), out1(64);
        h.block(loud, loud, out0, out1, 0, 64);
        h.prepare(64, c.secondRate);
        h.block(quiet, quiet, out0, out1, 0, 64);
        PeakReader reader;
        h.path->inputMeterSender.TransmitData(reader);
        EXPECT_EQ(reader.lastPeak > 0.4f, c.peakHeld) << c.what << ": peak " << reader.lastPeak;
    }
}

} // namespace

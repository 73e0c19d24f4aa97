#include "HostRunner.h"

#include "lib/Analysis.h"
#include "lib/Wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace tamberly::test;
using tamberly::host::Audio;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;
constexpr double kOnsetS = 2.0;
constexpr double kSeconds = 12.0;
constexpr double kWindowS = 0.01;

// Pink noise peaking at -40 dBFS (about -52 dBFS RMS), then a steady tone
// peaking at toneDbfs from kOnsetS on.
Audio toneOverPinkNoise(double hz, double toneDbfs) {
    const auto frames = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<float> x(frames);
    std::uint64_t state = 0x2545f4914f6cdd1dull;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, peak = 0;
    std::vector<double> pink(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const double w = static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
        // Paul Kellet's pinking filter.
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        pink[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        peak = std::max(peak, std::abs(pink[i]));
    }
    const double noiseGain = std::pow(10.0, -40.0 / 20.0) / peak;
    const double amplitude = std::pow(10.0, toneDbfs / 20.0);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        x[i] = static_cast<float>(noiseGain * pink[i] +
                                  (t >= kOnsetS ? amplitude * std::sin(2.0 * kPi * hz * (t - kOnsetS)) : 0.0));
    }
    Audio a;
    a.sampleRate = kRate;
    a.channels = {x};
    return a;
}

// Seconds from the tone's onset until the output holds its band at least
// 10 dB below the input's for the rest of the file (the band: Q 30, levels in
// windows of kWindowS); negative when it never does.
double secondsToTenDbCut(const Audio& in, const Audio& out, double hz) {
    using tamberly::host::bandLevelsDb;
    const std::vector<double> a = bandLevelsDb(in, hz, 30.0, kWindowS), b = bandLevelsDb(out, hz, 30.0, kWindowS);
    const auto onset = static_cast<std::size_t>(kOnsetS / kWindowS);
    std::size_t held = b.size();
    while (held > onset && b[held - 1] <= a[held - 1] - 10.0) --held;
    return held == b.size() ? -1.0 : static_cast<double>(held - onset) * kWindowS;
}

struct HowlCase {
    const char* name;
    double hz;
};

class HostRenderHowl : public ::testing::TestWithParam<HowlCase> {};

// A steady howl whose prominence lies between the detector's threshold and its
// strong path is cut by 10 dB well within a second, wherever it falls between
// two analysis bins (bin k is k x 48000 / 2048 Hz).
TEST_P(HostRenderHowl, SteadyToneIsCutByTenDecibelsWithinASecond) {
    const HowlCase& c = GetParam();
    TempDir dir;
    const Audio in = toneOverPinkNoise(c.hz, -20.0);
    tamberly::host::writeWavFloat(dir / "in.wav", in);
    HostRun run = runHost(dir, {"render", dir / "in.wav", dir / "out.wav", "--param", "Feedback Reduction=100"});
    ASSERT_EQ(run.status, 0) << run.err;
    const double seconds = secondsToTenDbCut(in, tamberly::host::readAudioFile(dir / "out.wav"), c.hz);
    EXPECT_GE(seconds, 0.0) << "never cut";
    EXPECT_LT(seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostRenderHowl,
                         ::testing::Values(HowlCase{"bin_120", 120.0 * kRate / 2048.0},
                                           HowlCase{"bin_120_half", 120.5 * kRate / 2048.0},
                                           HowlCase{"bin_200", 200.0 * kRate / 2048.0},
                                           HowlCase{"bin_200_half", 200.5 * kRate / 2048.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "audio/AudioPathHarness.h"
#include "dsp/voice/FilterSlopes.h"

namespace {

using namespace tamberly::test::audio;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Overrides = std::vector<std::pair<int, double>>;

struct MappingCase {
    const char* what;
    Overrides first;  // before the first block
    Overrides second; // before the second block (a value that must not be stored, say)
    std::function<double(const AudioPath&)> read;
    double expected;
};

// Each row: what one block leaves in the destination the parameter maps to.
TEST(ParameterMapping, EachParameterReachesItsDestinationWithItsClampsAndFallbacks) {
    const auto airAmount = [](const AudioPath& p) { return p.levelAir.amount; };
    const auto feedbackAmount = [](const AudioPath& p) { return double{p.notchController.amount}; };
    const auto rideStrength = [](const AudioPath& p) { return double{p.rider.strengthDb}; };
    const auto vocalTarget = [](const AudioPath& p) { return double{p.rider.targetDb}; };
    const auto highPassHz = [](const AudioPath& p) { return double{p.voiceBandFilters[0].highPassTargetHz}; };
    const auto lowPassHz = [](const AudioPath& p) { return double{p.voiceBandFilters[0].lowPassTargetHz}; };
    const auto highPassSlope = [](const AudioPath& p) { return double(p.voiceBandFilters[0].highPassSlope); };
    const auto lowPassSlope = [](const AudioPath& p) { return double(p.voiceBandFilters[0].lowPassSlope); };
    const auto airFreq = [](const AudioPath& p) { return double{p.levelAir.airFreqTarget}; };
    const auto satAmount = [](const AudioPath& p) { return double{p.saturation.amount}; };
    const auto satFocus = [](const AudioPath& p) { return double{p.saturation.focusHz}; };
    const auto topFocus = [](const AudioPath& p) { return double{p.topSaturation.focusHz}; };
    const auto satDrive = [](const AudioPath& p) { return double{p.saturation.drive}; };
    const auto topDrive = [](const AudioPath& p) { return double{p.topSaturation.drive}; };
    const auto highPassOn = [](const AudioPath& p) { return double(p.voiceBandFilters[0].highPassOn); };
    const auto bleedTarget = [](const AudioPath& p) { return double{p.bleedAmountRamp.target}; };

    const MappingCase cases[] = {
        // "Air" keeps its double precision all the way to the stage.
        {"air 35 %", {{kAir, 35}}, {}, airAmount, 35.0 / 100.0},
        {"air 0.1 %", {{kAir, 0.1}}, {}, airAmount, 0.1 / 100.0},
        {"air above range", {{kAir, 150}}, {}, airAmount, 1.0},
        {"air NaN", {{kAir, kNaN}}, {}, airAmount, 0.0},
        {"air in soft bypass", {{kAir, 35}, {kSoftBypass, 1}}, {}, airAmount, 0.0},
        {"feedback above range", {{kFeedbackReduction, 250}}, {}, feedbackAmount, 1.0},
        {"feedback negative", {{kFeedbackReduction, -5}}, {}, feedbackAmount, 0.0},
        {"feedback infinite", {{kFeedbackReduction, kInf}}, {}, feedbackAmount, 0.0},
        {"feedback in soft bypass", {{kFeedbackReduction, 80}, {kSoftBypass, 1}}, {}, feedbackAmount, 0.0},
        {"ride strength above range", {{kRideStrength, 30}}, {}, rideStrength, 24.0},
        {"ride strength NaN", {{kRideStrength, kNaN}}, {}, rideStrength, 0.0},
        {"ride strength in soft bypass", {{kRideStrength, 6}, {kSoftBypass, 1}}, {}, rideStrength, 0.0},
        {"vocal target", {{kVocalTarget, -12}}, {}, vocalTarget, -12.0},
        {"vocal target NaN keeps the last", {{kVocalTarget, -12}}, {{kVocalTarget, kNaN}}, vocalTarget, -12.0},
        {"high-pass below 1 Hz", {{kHighPass, 0.25}}, {}, highPassHz, 1.0},
        {"high-pass infinite keeps the last", {{kHighPass, 150}}, {{kHighPass, kInf}}, highPassHz, 150.0},
        {"low-pass NaN keeps the last", {{kLowPass, 9000}}, {{kLowPass, kNaN}}, lowPassHz, 9000.0},
        {"high-pass off in soft bypass", {{kHighPassOn, 1}, {kSoftBypass, 1}}, {}, highPassOn, 0.0},
        {"high-pass on at 0.5", {{kHighPassOn, 0.5}}, {}, highPassOn, 1.0},
        {"slope truncated", {{kHighPassSlope, 2.9}}, {}, highPassSlope, 18.0},
        {"slope above range", {{kLowPassSlope, 9}}, {}, lowPassSlope, 48.0},
        {"slope below range", {{kLowPassSlope, -2}}, {}, lowPassSlope, 6.0},
        {"air freq below range", {{kAirFreq, 3000}}, {}, airFreq, 6500.0},
        {"air freq NaN keeps the last", {{kAirFreq, 12000}}, {{kAirFreq, kNaN}}, airFreq, 12000.0},
        {"saturation above range", {{kSaturation, 140}}, {}, satAmount, 1.0},
        {"saturation in soft bypass", {{kSaturation, 50}, {kSoftBypass, 1}}, {}, satAmount, 0.0},
        {"focus below range", {{kSaturationFocus, 50}}, {}, satFocus, 200.0},
        {"focus infinite", {{kSaturationFocus, 1000}}, {{kSaturationFocus, kInf}}, satFocus, 20000.0},
        {"top focus in soft bypass", {{kTopSaturationFocus, 3000}, {kSoftBypass, 1}}, {}, topFocus, 20000.0},
        {"drive 30 dB", {{kSaturationDrive, 30}}, {}, satDrive, double{std::pow(10.0f, 30.0f / 20.0f)}},
        {"top drive beyond 80", {{kTopSaturationDrive, 60}}, {}, topDrive, 80.0},
        {"bleed target waits for 16 analyses", {{kBleedReduction, 100}}, {}, bleedTarget, 0.0},
    };
    for (const MappingCase& c : cases) {
        Harness h;
        h.info.nIn = h.info.nOut = 1;
        h.prepare(64);
        std::vector<double> in(64, 0.0), out0(64), out1(64);
        for (const auto& [index, value] : c.first) h.params[static_cast<std::size_t>(index)] = value;
        h.block(in, in, out0, out1, 0, 64);
        for (const auto& [index, value] : c.second) h.params[static_cast<std::size_t>(index)] = value;
        h.block(in, in, out0, out1, 0, 64);
        EXPECT_EQ(c.read(*h.path), c.expected) << c.what;
    }
}

} // namespace

#pragma once
// The 24 host parameters, each declared once in index order: title, range,
// default, step, shape, unit, label, flags and value texts, exactly as the
// host is told them. The declaration reads it, and so do the audio-path tests
// and the benchmarks for the values a new instance starts with.

#include <array>
#include <cstddef>
#include <span>

#include "iplug/IParam.h"
#include "params/EParams.h"

namespace brackmoore::plugin {

// 20 * log10(80), the logarithm taken in single precision: the top of both
// saturation drives.
inline constexpr double kMaxDriveDb = 38.06180000305176;
// log2(3): puts the middle of "Air Freq" exactly on 9000 Hz.
inline constexpr double kAirFreqShapePower = 1.5849625007211563;

struct ParameterSpec {
    enum Kind { kNumber, kToggle, kChoice };
    using Shape = iplug::IParam::Shape;

    int index = 0;
    const char* name = "";
    Kind kind = kNumber;
    double defaultValue = 0.0;
    double minValue = 0.0, maxValue = 1.0, step = 1.0;
    const char* label = "";
    int flags = 0;
    Shape shape{};
    iplug::IParam::EParamUnit unit = iplug::IParam::kUnitCustom;
    std::span<const char* const> texts{}; // a choice's value texts, value 0 first
};

namespace parameter_kinds {

using P = iplug::IParam;
using S = ParameterSpec;

constexpr S number(int index, const char* name, double def, double min, double max, double step, const char* label,
                   S::Shape shape = {}, P::EParamUnit unit = P::kUnitCustom) {
    return {index, name, S::kNumber, def, min, max, step, label, 0, shape, unit, {}};
}
constexpr S gain(int index, const char* name, double def, double min, double max, double step) {
    return number(index, name, def, min, max, step, "dB", {}, P::kUnitDB);
}
constexpr S percentage(int index, const char* name, double def) {
    return number(index, name, def, 0., 100., 1., "%", {}, P::kUnitPercentage);
}
constexpr S frequency(int index, const char* name, double def, double min, double max, double step) {
    return number(index, name, def, min, max, step, "Hz", {S::Shape::kExp, 1.0}, P::kUnitFrequency);
}
constexpr S toggle(int index, const char* name, bool def, int flags = 0) {
    return {index, name, S::kToggle, def ? 1. : 0., 0., 1., 1., "", flags, {}, P::kUnitCustom, {}};
}
constexpr S choice(int index, const char* name, int def, std::span<const char* const> texts) {
    return {index, name, S::kChoice, static_cast<double>(def), 0.,   static_cast<double>(texts.size()) - 1., 1.,
            "",    0,    {},         P::kUnitCustom,           texts};
}

inline constexpr const char* kSlopeTexts[] = {"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                              "24 dB/oct", "36 dB/oct", "48 dB/oct"};
inline constexpr const char* kBeefKnobTexts[] = {"Low", "High"};

} // namespace parameter_kinds

inline constexpr std::array<ParameterSpec, kNumParams> kParameterTable = [] {
    using namespace parameter_kinds;
    return std::array<ParameterSpec, kNumParams>{{
        gain(kInput, "Input", 0., -24., 24., 0.1),
        percentage(kBleedReduction, "Bleed Reduction", 0.),
        percentage(kFeedbackReduction, "Feedback Reduction", 0.),
        gain(kOutput, "Output", 0., -24., 24., 0.1),
        frequency(kHighPass, "High-Pass", 20., 20., 1000., 0.1),
        frequency(kLowPass, "Low-Pass", 20000., 1000., 20000., 0.1),
        toggle(kHighPassOn, "High-Pass On", true),
        toggle(kLowPassOn, "Low-Pass On", true),
        toggle(kSoftBypass, "Soft Bypass", false),
        toggle(kUnused9, "(unused)", false, P::kFlagCannotAutomate),
        percentage(kAir, "Air", 0.),
        number(kAirFreq, "Air Freq", 9000., 6500., 14000., 10., "Hz", {S::Shape::kPowCurve, kAirFreqShapePower},
               P::kUnitFrequency),
        number(kRideStrength, "Ride Strength", 0., 0., 12., 0.1, "dB"),
        number(kVoiceFloor, "Voice Floor", -50., -80., 0., 0.5, "dB"),
        percentage(kSaturation, "Saturation", 0.),
        frequency(kSaturationFocus, "Saturation Focus", 2000., 200., 20000., 0.1),
        number(kSaturationDrive, "Saturation Drive", 30., 0., kMaxDriveDb, 0.1, "dB"),
        number(kVocalTarget, "Vocal Target", -20., -36., -6., 0.5, "dB"),
        percentage(kTopSaturation, "Top Saturation", 0.),
        frequency(kTopSaturationFocus, "Top Saturation Focus", 10000., 2000., 16000., 0.1),
        number(kTopSaturationDrive, "Top Saturation Drive", 38., 0., kMaxDriveDb, 0.1, "dB"),
        choice(kBeefKnob, "BEEF Knob", 0, kBeefKnobTexts),
        choice(kHighPassSlope, "High-Pass Slope", 1, kSlopeTexts),
        choice(kLowPassSlope, "Low-Pass Slope", 3, kSlopeTexts),
    }};
}();

// Row i declares parameter i.
static_assert([] {
    for (std::size_t i = 0; i < kParameterTable.size(); ++i)
        if (kParameterTable[i].index != static_cast<int>(i))
            return false;
    return true;
}());

// Every parameter at the value a new instance starts with, by index.
constexpr std::array<double, kNumParams> parameterDefaults() {
    std::array<double, kNumParams> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = kParameterTable[i].defaultValue;
    return values;
}

} // namespace brackmoore::plugin

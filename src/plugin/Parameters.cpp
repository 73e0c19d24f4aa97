#include "plugin/Parameters.h"

#include "iplug/IPluginBase.h"
#include "plugin/EParams.h"

namespace brackmoore::plugin {

void declareParameters(iplug::IPluginBase& plug) {
    using iplug::IParam;
    auto p = [&plug](int index) { return plug.GetParam(index); };
    const char* const slopes[] = {"6 dB/oct", "12 dB/oct", "18 dB/oct",
                                  "24 dB/oct", "36 dB/oct", "48 dB/oct"};
    auto initSlope = [&](int index, const char* name, int defaultIndex) {
        p(index)->InitEnum(name, defaultIndex,
                           {slopes[0], slopes[1], slopes[2], slopes[3], slopes[4], slopes[5]});
    };

    p(kInput)->InitGain("Input", 0., -24., 24., 0.1);
    p(kBleedReduction)->InitPercentage("Bleed Reduction", 0., 0., 100.);
    p(kFeedbackReduction)->InitPercentage("Feedback Reduction", 0., 0., 100.);
    p(kOutput)->InitGain("Output", 0., -24., 24., 0.1);
    p(kHighPass)->InitFrequency("High-Pass", 20., 20., 1000., 0.1);
    p(kLowPass)->InitFrequency("Low-Pass", 20000., 1000., 20000., 0.1);
    p(kHighPassOn)->InitBool("High-Pass On", true);
    p(kLowPassOn)->InitBool("Low-Pass On", true);
    p(kSoftBypass)->InitBool("Soft Bypass", false);
    p(kUnused9)->InitBool("(unused)", false, "", IParam::kFlagCannotAutomate);
    p(kAir)->InitPercentage("Air", 0., 0., 100.);
    p(kAirFreq)->InitDouble("Air Freq", 9000., 6500., 14000., 10., "Hz", 0, "",
                            IParam::ShapePowCurve(kAirFreqShapePower), IParam::kUnitFrequency);
    p(kRideStrength)->InitDouble("Ride Strength", 0., 0., 12., 0.1, "dB");
    p(kVoiceFloor)->InitDouble("Voice Floor", -50., -80., 0., 0.5, "dB");
    p(kSaturation)->InitPercentage("Saturation", 0., 0., 100.);
    p(kSaturationFocus)->InitFrequency("Saturation Focus", 2000., 200., 20000., 0.1);
    p(kSaturationDrive)->InitDouble("Saturation Drive", 30., 0., kMaxDriveDb, 0.1, "dB");
    p(kVocalTarget)->InitDouble("Vocal Target", -20., -36., -6., 0.5, "dB");
    p(kTopSaturation)->InitPercentage("Top Saturation", 0., 0., 100.);
    p(kTopSaturationFocus)->InitFrequency("Top Saturation Focus", 10000., 2000., 16000., 0.1);
    p(kTopSaturationDrive)->InitDouble("Top Saturation Drive", 38., 0., kMaxDriveDb, 0.1, "dB");
    p(kBeefKnob)->InitEnum("BEEF Knob", 0, {"Low", "High"});
    initSlope(kHighPassSlope, "High-Pass Slope", 1);
    initSlope(kLowPassSlope, "Low-Pass Slope", 3);
}

} // namespace brackmoore::plugin

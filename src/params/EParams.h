#pragma once
// The host parameters, by index. The host sees each parameter's index as its ID.

enum EParams {
    kInput = 0,
    kBleedReduction,
    kFeedbackReduction,
    kOutput,
    kHighPass,
    kLowPass,
    kHighPassOn,
    kLowPassOn,
    kSoftBypass,
    kUnused9,
    kAir,
    kAirFreq,
    kRideStrength,
    kVoiceFloor,
    kSaturation,
    kSaturationFocus,
    kSaturationDrive,
    kVocalTarget,
    kTopSaturation,
    kTopSaturationFocus,
    kTopSaturationDrive,
    kBeefKnob,
    kHighPassSlope,
    kLowPassSlope,
    kNumParams
};

static_assert(kNumParams == 24);

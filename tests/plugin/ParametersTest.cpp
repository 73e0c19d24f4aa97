// The 24 host parameters as declared by a new instance.

#include <gtest/gtest.h>

#include <cmath>

#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/Parameters.h"

using iplug::IParam;

namespace {

struct ParamCase {
    int index;
    const char* name;
    IParam::EParamType type;
    double min, max, def, step;
    const char* label;
    IParam::EParamUnit unit;
    IParam::Shape::Kind shape;
};

constexpr double kDrive = 38.06180000305176;

const ParamCase kCases[] = {
    {kInput, "Input", IParam::kTypeDouble, -24, 24, 0, 0.1, "dB", IParam::kUnitDB, IParam::Shape::kLinear},
    {kBleedReduction, "Bleed Reduction", IParam::kTypeDouble, 0, 100, 0, 1, "%", IParam::kUnitPercentage,
     IParam::Shape::kLinear},
    {kFeedbackReduction, "Feedback Reduction", IParam::kTypeDouble, 0, 100, 0, 1, "%", IParam::kUnitPercentage,
     IParam::Shape::kLinear},
    {kOutput, "Output", IParam::kTypeDouble, -24, 24, 0, 0.1, "dB", IParam::kUnitDB, IParam::Shape::kLinear},
    {kHighPass, "High-Pass", IParam::kTypeDouble, 20, 1000, 20, 0.1, "Hz", IParam::kUnitFrequency, IParam::Shape::kExp},
    {kLowPass, "Low-Pass", IParam::kTypeDouble, 1000, 20000, 20000, 0.1, "Hz", IParam::kUnitFrequency,
     IParam::Shape::kExp},
    {kHighPassOn, "High-Pass On", IParam::kTypeBool, 0, 1, 1, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kLowPassOn, "Low-Pass On", IParam::kTypeBool, 0, 1, 1, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kSoftBypass, "Soft Bypass", IParam::kTypeBool, 0, 1, 0, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kUnused9, "(unused)", IParam::kTypeBool, 0, 1, 0, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kAir, "Air", IParam::kTypeDouble, 0, 100, 0, 1, "%", IParam::kUnitPercentage, IParam::Shape::kLinear},
    {kAirFreq, "Air Freq", IParam::kTypeDouble, 6500, 14000, 9000, 10, "Hz", IParam::kUnitFrequency,
     IParam::Shape::kPowCurve},
    {kRideStrength, "Ride Strength", IParam::kTypeDouble, 0, 12, 0, 0.1, "dB", IParam::kUnitCustom,
     IParam::Shape::kLinear},
    {kVoiceFloor, "Voice Floor", IParam::kTypeDouble, -80, 0, -50, 0.5, "dB", IParam::kUnitCustom,
     IParam::Shape::kLinear},
    {kSaturation, "Saturation", IParam::kTypeDouble, 0, 100, 0, 1, "%", IParam::kUnitPercentage,
     IParam::Shape::kLinear},
    {kSaturationFocus, "Saturation Focus", IParam::kTypeDouble, 200, 20000, 2000, 0.1, "Hz", IParam::kUnitFrequency,
     IParam::Shape::kExp},
    {kSaturationDrive, "Saturation Drive", IParam::kTypeDouble, 0, kDrive, 30, 0.1, "dB", IParam::kUnitCustom,
     IParam::Shape::kLinear},
    {kVocalTarget, "Vocal Target", IParam::kTypeDouble, -36, -6, -20, 0.5, "dB", IParam::kUnitCustom,
     IParam::Shape::kLinear},
    {kTopSaturation, "Top Saturation", IParam::kTypeDouble, 0, 100, 0, 1, "%", IParam::kUnitPercentage,
     IParam::Shape::kLinear},
    {kTopSaturationFocus, "Top Saturation Focus", IParam::kTypeDouble, 2000, 16000, 10000, 0.1, "Hz",
     IParam::kUnitFrequency, IParam::Shape::kExp},
    {kTopSaturationDrive, "Top Saturation Drive", IParam::kTypeDouble, 0, kDrive, 38, 0.1, "dB", IParam::kUnitCustom,
     IParam::Shape::kLinear},
    {kBeefKnob, "BEEF Knob", IParam::kTypeEnum, 0, 1, 0, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kHighPassSlope, "High-Pass Slope", IParam::kTypeEnum, 0, 5, 1, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
    {kLowPassSlope, "Low-Pass Slope", IParam::kTypeEnum, 0, 5, 3, 1, "", IParam::kUnitCustom, IParam::Shape::kLinear},
};

struct Plug {
    Plug() : p(new BrackmooreDeFeedback(iplug::InstanceInfo{})) {}
    ~Plug() { p->release(); }
    IParam* operator[](int i) const { return p->GetParam(i); }
    BrackmooreDeFeedback* p;
};

} // namespace

TEST(Parameters, TableAsDeclared) {
    static_assert(std::size(kCases) == kNumParams);
    Plug plug;
    ASSERT_EQ(plug.p->NParams(), kNumParams);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const IParam* p = plug[c.index];
        EXPECT_STREQ(p->GetName(), c.name);
        EXPECT_EQ(p->Type(), c.type);
        EXPECT_EQ(p->GetMin(), c.min);
        EXPECT_EQ(p->GetMax(), c.max);
        EXPECT_EQ(p->GetDefault(), c.def);
        EXPECT_EQ(p->Value(), c.def);
        EXPECT_EQ(p->GetStep(), c.step);
        EXPECT_STREQ(p->GetLabel(), c.label);
        EXPECT_EQ(p->Unit(), c.unit);
        EXPECT_EQ(p->GetShape().kind, c.shape);
        EXPECT_STREQ(p->GetGroup(), "");
        EXPECT_EQ(p->GetStepped(), c.type != IParam::kTypeDouble);
        EXPECT_EQ(p->GetCanAutomate(), c.index != kUnused9);
    }
    EXPECT_EQ(plug[kAirFreq]->GetShape().power, 1.5849625007211563);
}

TEST(Parameters, ShapesAtTheEndsAndTheMiddle) {
    struct Case {
        int index;
        double x, value;
    } cases[] = {
        {kHighPass, 0., 20.},
        {kHighPass, 0.5, std::sqrt(20. * 1000.)},
        {kHighPass, 1., 1000.},
        {kAirFreq, 0., 6500.},
        {kAirFreq, 0.25, 6500. + 7500. / 9.},
        {kAirFreq, 0.5, 9000.},
        {kAirFreq, 1., 14000.},
        {kInput, 0.5, 0.},
        {kLowPassSlope, 0.5, 3.},
    };
    Plug plug;
    for (const auto& c : cases) {
        EXPECT_NEAR(plug[c.index]->FromNormalized(c.x), c.value, 1e-9) << c.index << " at " << c.x;
        EXPECT_NEAR(plug[c.index]->ToNormalized(c.value), c.index == kLowPassSlope ? 0.6 : c.x, 1e-12);
    }
    EXPECT_NEAR(plug[kAirFreq]->FromNormalized(0.25), 7333.33, 0.005);
}

TEST(Parameters, DisplayTexts) {
    struct Case {
        int index;
        double value;
        const char* text;
    } cases[] = {
        {kInput, -3.5, "-3.5"},           {kHighPass, 20., "20.0"},
        {kVoiceFloor, -50., "-50.0"},     {kBleedReduction, 37., "37"},
        {kAirFreq, 9000., "9000"},        {kHighPassOn, 0., "off"},
        {kLowPassOn, 1., "on"},           {kUnused9, 0., "off"},
        {kBeefKnob, 1., "High"},          {kBeefKnob, 0., "Low"},
        {kHighPassSlope, 0., "6 dB/oct"}, {kHighPassSlope, 1., "12 dB/oct"},
        {kLowPassSlope, 4., "36 dB/oct"}, {kLowPassSlope, 5., "48 dB/oct"},
        {kSaturationDrive, 30., "30.0"},
    };
    Plug plug;
    for (const auto& c : cases) {
        WDL_String out;
        plug[c.index]->GetDisplay(c.value, false, out);
        EXPECT_STREQ(out.Get(), c.text) << c.index;
    }
}

TEST(Parameters, SetsAreClampedAndSnapped) {
    struct Case {
        int index;
        double set, value;
    } cases[] = {
        {kSaturationDrive, 40., 38.06180000305176},
        {kTopSaturationDrive, 38.0618, 38.0618},
        {kAirFreq, 1000., 6500.},
        {kInput, -30., -24.},
        {kHighPassSlope, 2.6, 3.},
        {kBeefKnob, 7., 1.},
        {kHighPassOn, 0.4, 0.},
    };
    Plug plug;
    for (const auto& c : cases) {
        plug[c.index]->Set(c.set);
        EXPECT_EQ(plug[c.index]->Value(), c.value) << c.index;
    }
}

TEST(Parameters, BeefKnobChangeWithoutEditorIsHarmless) {
    Plug plug;
    plug[kBeefKnob]->Set(1);
    plug.p->OnParamChangeUI(kBeefKnob, iplug::kHost);
    plug.p->bindBeefKnobToSelection();
    EXPECT_EQ(plug.p->GetUI(), nullptr);
}

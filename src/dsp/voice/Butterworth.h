#pragma once
#include <array>
#include <cmath>
#include <numbers>

#include "dsp/voice/FilterSlopes.h"

namespace brackmoore::dsp {

// One biquad in transposed direct form II: five coefficients and two state
// values, all plain floats so a channel's filters can be copied and compared
// byte for byte.
struct BiquadSection {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process(float in) noexcept {
        const float out = b0 * in + s1;
        s1 = b1 * in - a1 * out + s2;
        s2 = b2 * in - a2 * out;
        return out;
    }
    void clearState() noexcept { s1 = s2 = 0.0f; }
};
static_assert(sizeof(BiquadSection) == 7 * sizeof(float));

struct ButterworthCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Up to four sections in rising Q; sections past `count` are the identity.
struct ButterworthDesign {
    std::array<ButterworthCoefficients, 4> sections{};
    int count = 0;
};

// Butterworth high- or low-pass of order slope / 6 (slope snapped to kFilterSlopes),
// bilinear transform with the cookbook prewarp at the cutoff.
inline ButterworthDesign butterworth(bool highPass, double cutoffHz, int slopeDbPerOctave, double sampleRate) noexcept {
    ButterworthDesign design;
    const int order = snapFilterSlope(slopeDbPerOctave) / 6;
    const double w = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
    const double s = std::sin(w);
    const double c = std::cos(w);

    if (order % 2 == 1) {
        const double t = std::tan(w / 2.0);
        ButterworthCoefficients& first = design.sections[0];
        if (highPass) {
            first.b0 = 1.0 / (t + 1.0);
            first.b1 = -first.b0;
        } else {
            first.b0 = first.b1 = t / (t + 1.0);
        }
        first.b2 = 0.0;
        first.a1 = (t - 1.0) / (t + 1.0);
        first.a2 = 0.0;
        design.count = 1;
    }
    for (int k = 0; k < order / 2; ++k) {
        const double theta = (order % 2 == 0) ? (2.0 * k + 1.0) * std::numbers::pi / (2.0 * order)
                                              : (k + 1.0) * std::numbers::pi / order;
        const double q = 1.0 / (2.0 * std::cos(theta));
        const double alpha = s / (2.0 * q);
        const double a0 = 1.0 + alpha;
        ButterworthCoefficients& section = design.sections[static_cast<std::size_t>(design.count)];
        if (highPass) {
            section.b0 = section.b2 = (1.0 + c) / 2.0 / a0;
            section.b1 = -(1.0 + c) / a0;
        } else {
            section.b0 = section.b2 = (1.0 - c) / 2.0 / a0;
            section.b1 = (1.0 - c) / a0;
        }
        section.a1 = -2.0 * c / a0;
        section.a2 = (1.0 - alpha) / a0;
        ++design.count;
    }
    return design;
}

} // namespace brackmoore::dsp

#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>

#include "dsp/feedback/MinimumPhaseNotchBank.h"

// Small signal makers and measurements shared by the de-feedback tests.
namespace feedback_test {

constexpr double kPi = 3.14159265358979323846;

// Magnitude in dB of one notch's biquad at f.
template <typename Notch>
double notchResponseDb(const Notch& n, double f, double sampleRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(n.b0) + double(n.b1) * z1 + double(n.b2) * z2;
    const std::complex<double> den = 1.0 + double(n.a1) * z1 + double(n.a2) * z2;
    return 20.0 * std::log10(std::abs(num / den));
}

// Sine oscillator with an optional slow vibrato (depth in cents).
struct Tone {
    double hz = 1000.0;
    double amplitude = 0.1;
    double sampleRate = 48000.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    double phase = 0.0;
    double vibratoPhase = 0.0;

    float next() {
        const double cents = vibratoCents * std::sin(vibratoPhase);
        vibratoPhase += 2.0 * kPi * vibratoHz / sampleRate;
        const double out = amplitude * std::sin(phase);
        phase += 2.0 * kPi * hz * std::exp2(cents / 1200.0) / sampleRate;
        if (phase > 2.0 * kPi)
            phase -= 2.0 * kPi;
        return float(out);
    }
};

struct Noise {
    std::mt19937 rng;
    std::normal_distribution<float> dist;
    explicit Noise(float sigma, std::uint32_t seed = 1) : rng(seed), dist(0.0f, sigma) {}
    float next() { return dist(rng); }
};

// The bank settings the notch controller writes at 48 kHz with a 30 dB limit.
template <std::size_t K>
void useControllerSettings(brackmoore::dsp::MinimumPhaseNotchBank<K>& bank, float sampleRate = 48000.0f) {
    bank.settings.sampleRate = sampleRate;
    bank.settings.maxQ = 20.0f;
    bank.settings.minBandwidthHz = 30.0f;
    bank.settings.maxDepthDb = 30.0f;
}

} // namespace feedback_test

#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/Decibels.h"

namespace brackmoore::dsp {

// Keyed gate on one mono signal. Its openness (0..1) follows how far the key's
// power lies below a slowly decaying peak; it rises fast, holds, then falls
// slowly, and may rise only while `keyed`. In the chain the floor is 0 dB, so
// the output equals the input and `openness` serves as the voice activity.
class VocalKeyedGate {
public:
    struct Settings {
        float sampleRate = 48000.0f;
        float floorDb = -6.0f;     // output gain when fully closed
        float attack = 0.005f;     // s, power envelope rising
        float release = 0.12f;     // s, power envelope falling
        float openAttack = 0.002f; // s, openness rising
        float openRelease = 0.5f;  // s, openness falling
        float hold = 0.25f;        // s, openness held after its last rise
        float rangeDb = 16.0f;     // dB below the peak where openness reaches 0
        float peakDecay = 2.0f;    // s, time constant of the peak's decay
    };

    Settings settings{};
    float attackPole = 0.0f;
    float releasePole = 0.0f;
    float openAttackCoef = 1.0f;
    float openReleaseCoef = 1.0f;
    float peakDecayFactor = 0.0f;
    float floorGain = 1.0f;
    float envelope = 0.0f;
    float peak = 0.0f;
    float openness = 1.0f;
    bool keyed = true; // written by the processor every block
    std::uint8_t keyedPadding[7]{};
    std::uint64_t holdSamples = 0;
    std::uint64_t holdCounter = 0;

    // Coefficients for the settings and a state reset; `keyed` is left alone.
    void prepare(const Settings& s) {
        settings = s;
        const float rate = std::max(1.0f, s.sampleRate);
        attackPole = pole(s.attack, rate);
        releasePole = pole(s.release, rate);
        openAttackCoef = 1.0f - pole(s.openAttack, rate);
        openReleaseCoef = 1.0f - pole(s.openRelease, rate);
        peakDecayFactor = pole(s.peakDecay, rate);
        floorGain = std::isfinite(s.floorDb) ? std::clamp(dbToGain(s.floorDb), 0.0f, 1.0f) : 1.0f;
        const float holdLength = std::max(0.0f, s.hold * rate);
        holdSamples = std::isfinite(holdLength) ? static_cast<std::uint64_t>(holdLength) : 0;
        reset();
    }

    void reset() noexcept {
        envelope = 0.0f;
        peak = 0.0f;
        openness = 1.0f;
        holdCounter = 0;
    }

    float processSample(float x, float key) noexcept {
        float k = std::isfinite(key) ? std::clamp(key, -1e9f, 1e9f) : 0.0f;
        const float power = k * k;

        const float p = power > envelope ? attackPole : releasePole;
        envelope = p * envelope + (1.0f - p) * power;
        if (std::fabs(envelope) < 1e-20f)
            envelope = 0.0f;

        if (envelope > peak) {
            peak = envelope;
        } else if (openness > 0.05f) {
            peak *= peakDecayFactor;
            if (std::fabs(peak) < 1e-20f)
                peak = 0.0f;
        }

        float target = 0.0f;
        if (keyed) {
            const float belowPeakDb = powerToDbFast((envelope + 1e-20f) / (peak + 1e-20f));
            target = std::clamp(1.0f + belowPeakDb / std::max(1.0f, settings.rangeDb), 0.0f, 1.0f);
        }

        if (target > openness) {
            openness += (target - openness) * openAttackCoef;
            holdCounter = holdSamples;
        } else if (holdCounter > 0) {
            --holdCounter;
        } else {
            openness += (target - openness) * openReleaseCoef;
        }

        const float dry = std::isfinite(x) ? x : 0.0f;
        const float y = (openness * (1.0f - floorGain) + floorGain) * dry;
        return std::isfinite(y) ? y : dry;
    }

    // processSample over n samples: x in place, keyed by key (which may be x),
    // and the openness after each sample into openness.
    void processBlock(float* x, const float* key, float* openness, int n) noexcept {
        for (int i = 0; i < n; ++i) {
            x[i] = processSample(x[i], key[i]);
            openness[i] = this->openness;
        }
    }

private:
    static float pole(float seconds, float rate) { return std::exp(-1.0f / std::max(1.0f, seconds * rate)); }
};

static_assert(sizeof(VocalKeyedGate) == sizeof(VocalKeyedGate::Settings) + 9 * sizeof(float) + 8 + 2 * 8,
              "plain state must have no padding bytes");

} // namespace brackmoore::dsp

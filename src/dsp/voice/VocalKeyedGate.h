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

        stepOpenness(target, openness, holdCounter);

        const float dry = std::isfinite(x) ? x : 0.0f;
        const float y = (openness * (1.0f - floorGain) + floorGain) * dry;
        return std::isfinite(y) ? y : dry;
    }

    // processSample over n samples: x in place, keyed by key (which may be x),
    // and the openness after each sample into openness.
    void processBlock(float* x, const float* key, float* openness, int n) noexcept {
        for (int start = 0; start < n; start += kStretch) {
            const int len = std::min(kStretch, n - start);
            const int done = processStretch(x + start, key + start, openness + start, len);
            for (int i = start + done; i < start + len; ++i) {
                x[i] = processSample(x[i], key[i]);
                openness[i] = this->openness;
            }
        }
    }

private:
    static constexpr int kStretch = 64;

    // Opens at the attack rate, holds open for holdSamples, then releases.
    void stepOpenness(float target, float& o, std::uint64_t& hold) const noexcept {
        if (target > o) {
            o += (target - o) * openAttackCoef;
            hold = holdSamples;
        } else if (hold > 0) {
            --hold;
        } else {
            o += (target - o) * openReleaseCoef;
        }
    }

    // A stretch in three passes, every value as processSample computes it:
    // the envelope and peak, taking the peak's decay to depend on the side of
    // 0.05 the openness starts the stretch on; the levels below the peak,
    // whose logarithms then run one after another instead of each waiting for
    // the last; then the openness. Where the openness turns out to lie on the
    // other side when the peak would decay, the stretch stops. Returns the
    // samples done, their state stored.
    int processStretch(float* x, const float* key, float* opennessOut, int len) noexcept {
        float envelopes[kStretch], peaks[kStretch], levels[kStretch];
        bool decays[kStretch];
        const bool open = this->openness > 0.05f;
        float e = envelope, pk = peak;
        for (int i = 0; i < len; ++i) {
            const float k = std::isfinite(key[i]) ? std::clamp(key[i], -1e9f, 1e9f) : 0.0f;
            const float power = k * k;
            const float p = power > e ? attackPole : releasePole;
            e = p * e + (1.0f - p) * power;
            if (std::fabs(e) < 1e-20f)
                e = 0.0f;
            decays[i] = !(e > pk);
            if (!decays[i]) {
                pk = e;
            } else if (open) {
                pk *= peakDecayFactor;
                if (std::fabs(pk) < 1e-20f)
                    pk = 0.0f;
            }
            envelopes[i] = e;
            peaks[i] = pk;
            levels[i] = (e + 1e-20f) / (pk + 1e-20f);
        }
        if (keyed)
            for (int i = 0; i < len; ++i) levels[i] = powerToDbFast(levels[i]);

        const float range = std::max(1.0f, settings.rangeDb);
        const float gainRange = 1.0f - floorGain;
        float o = this->openness;
        std::uint64_t hold = holdCounter;
        int i = 0;
        for (; i < len; ++i) {
            if (decays[i] && (o > 0.05f) != open)
                break;
            const float target = keyed ? std::clamp(1.0f + levels[i] / range, 0.0f, 1.0f) : 0.0f;
            stepOpenness(target, o, hold);
            const float dry = std::isfinite(x[i]) ? x[i] : 0.0f;
            const float y = (o * gainRange + floorGain) * dry;
            x[i] = std::isfinite(y) ? y : dry;
            opennessOut[i] = o;
        }
        if (i > 0) {
            envelope = envelopes[i - 1];
            peak = peaks[i - 1];
            this->openness = o;
            holdCounter = hold;
        }
        return i;
    }

    static float pole(float seconds, float rate) { return std::exp(-1.0f / std::max(1.0f, seconds * rate)); }
};

static_assert(sizeof(VocalKeyedGate) == sizeof(VocalKeyedGate::Settings) + 9 * sizeof(float) + 8 + 2 * 8,
              "plain state must have no padding bytes");

} // namespace brackmoore::dsp

#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/Decibels.h"

namespace brackmoore::dsp {

// One channel's series of peaking cuts (RBJ peaking EQ with negative gain).
// Every notch is minimum phase, so the bank adds no latency. Depth glides in
// steps, the wet mix fades, and a move to a new frequency fades out, retunes
// while silent and fades back in: nothing ever jumps.
//
// The bank is plain values only: the processor copies one channel's bank over
// another's and compares them byte for byte, so the records carry explicit
// (always zero) padding fields instead of compiler padding.
template <std::size_t NotchCount>
class MinimumPhaseNotchBank {
public:
    struct Settings {
        float sampleRate = 48000.0f;
        float maxQ = 20.0f;
        float minBandwidthHz = 30.0f;
        float lowRegionHz = 350.0f;
        float lowRegionMinBandwidthHz = 70.0f;
        float lowRegionMaxDepthDb = 11.0f;
        float lowRegionDepthStepDb = 0.035f;
        float maxDepthDb = 12.0f;
        float minFrequencyHz = 80.0f;
        float maxFrequencyHz = 12000.0f;
        float depthStepDb = 0.75f;
        float retuneRatio = 0.02f;
        std::uint64_t updateInterval = 32;
        float mixCoefficient = 0.002f;
        std::uint32_t padding = 0;
    };

    struct Notch {
        float targetHz = 0.0f;
        float targetDepthDb = 0.0f;
        float frequencyHz = 0.0f;
        float depthDb = 0.0f;
        float mixTarget = 0.0f;
        float mix = 0.0f;
        bool retuning = false;
        std::uint8_t padding[3] = {0, 0, 0};
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float z1 = 0.0f;
        float z2 = 0.0f;
    };

    static_assert(sizeof(Settings) == 13 * sizeof(float) + sizeof(std::uint64_t) + sizeof(std::uint32_t));
    static_assert(sizeof(Notch) == 13 * sizeof(float) + 4);

    MinimumPhaseNotchBank() { reset(); }

    void reset() noexcept {
        for (auto& n : notches) n = Notch{};
        counter = 0;
    }

    float processSample(float x) noexcept {
        x = begin(x);
        float y = x;
        for (auto& n : notches) filter(n, y);
        return finish(x, y);
    }

    // Two channels' banks at once, each exactly as processSample would run
    // it: their notch chains are interleaved so the two serial chains of
    // multiply-adds overlap instead of waiting on each other.
    static void processPair(MinimumPhaseNotchBank& a, MinimumPhaseNotchBank& b, const float* in, float* out) noexcept {
        const float xa = a.begin(in[0]);
        const float xb = b.begin(in[1]);
        float ya = xa, yb = xb;
        for (std::size_t k = 0; k < NotchCount; ++k) {
            a.filter(a.notches[k], ya);
            b.filter(b.notches[k], yb);
        }
        out[0] = a.finish(xa, ya);
        out[1] = b.finish(xb, yb);
    }

    void advanceNotch(Notch& n) noexcept {
        if (n.targetDepthDb <= 0.0f) {
            n.mixTarget = 0.0f;
            if (n.mix < 0.01f) {
                n.frequencyHz = 0.0f;
                n.depthDb = 0.0f;
                n.retuning = false;
            }
            return;
        }
        if (n.depthDb > 0.0f) {
            const float moved = std::fabs(n.targetHz - n.frequencyHz) / std::max(1.0f, n.frequencyHz);
            if (moved > settings.retuneRatio)
                n.retuning = true;
            if (n.retuning) {
                retune(n);
                return;
            }
            glideDepth(n);
            return;
        }
        if (n.retuning) {
            retune(n);
            return;
        }
        // A free notch starts at once; its mix fades it in.
        n.frequencyHz = n.targetHz;
        n.depthDb = std::min(depthStep(n.frequencyHz), n.targetDepthDb);
        design(n);
        n.mixTarget = 1.0f;
    }

    Settings settings{};
    Notch notches[NotchCount]{};
    std::uint64_t counter = 0;

private:
    // Cleans the input and runs the notch update on every updateInterval-th sample.
    float begin(float x) noexcept {
        if (!std::isfinite(x))
            x = 0.0f;
        if (counter == 0)
            for (auto& n : notches) advanceNotch(n);
        if (++counter >= settings.updateInterval)
            counter = 0;
        return x;
    }

    void filter(Notch& n, float& y) noexcept {
        n.mix += (n.mixTarget - n.mix) * settings.mixCoefficient;
        if (std::fabs(n.mix) < 1e-20f)
            n.mix = 0.0f;
        if (n.mix <= 1e-6f && n.mixTarget <= 0.0f) {
            n.z1 = 0.0f;
            n.z2 = 0.0f;
            return;
        }
        const float w = n.b0 * y + n.z1;
        n.z1 = n.b1 * y - n.a1 * w + n.z2;
        n.z2 = n.b2 * y - n.a2 * w;
        y = y + (w - y) * n.mix;
    }

    float finish(float x, float y) noexcept {
        if (!std::isfinite(y)) {
            // An overflowed filter must not stay poisoned: pass the input for
            // this sample and restart the filters from rest at their current
            // depths, so the bank keeps cutting from the next sample on.
            for (auto& n : notches) {
                n.z1 = 0.0f;
                n.z2 = 0.0f;
            }
            return x;
        }
        return y;
    }

    bool inLowRegion(float f) const noexcept { return f > 0.0f && f < settings.lowRegionHz; }

    float depthStep(float f) const noexcept {
        return inLowRegion(f) ? std::min(settings.lowRegionDepthStepDb, settings.depthStepDb) : settings.depthStepDb;
    }

    float depthCap(float f) const noexcept {
        return inLowRegion(f) ? std::min(settings.lowRegionMaxDepthDb, settings.maxDepthDb) : settings.maxDepthDb;
    }

    void retune(Notch& n) noexcept {
        n.mixTarget = 0.0f;
        if (n.mix >= 0.01f)
            return;
        n.frequencyHz = n.targetHz;
        n.depthDb = std::min(depthStep(n.frequencyHz), n.targetDepthDb);
        n.z1 = 0.0f;
        n.z2 = 0.0f;
        design(n);
        n.retuning = false;
        n.mixTarget = 1.0f;
    }

    void glideDepth(Notch& n) noexcept {
        const float d = n.targetDepthDb - n.depthDb;
        if (std::fabs(d) > 1e-4f) {
            const float f = n.frequencyHz;
            const float step = depthStep(f);
            const float depth = std::clamp(n.depthDb + std::clamp(d, -step, step), 0.0f, depthCap(f));
            // A depth held at its cap keeps its coefficients: redesigning would give the same ones.
            if (depth != n.depthDb) {
                n.depthDb = depth;
                design(n);
            }
        }
        n.mixTarget = 1.0f;
    }

    void design(Notch& n) noexcept {
        const float f = n.frequencyHz;
        const float A = dbToRootGain(-n.depthDb);
        const float w0 = 6.2831855f * f / settings.sampleRate;
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        // The width follows the frequency (a fixed bandwidth), not the depth.
        float q = settings.maxQ;
        if (f > 0.0f && settings.minBandwidthHz > 0.0f) {
            const float bandwidth = f < settings.lowRegionHz
                                        ? std::max(settings.lowRegionMinBandwidthHz, settings.minBandwidthHz)
                                        : settings.minBandwidthHz;
            q = std::min(f / bandwidth, settings.maxQ);
        }
        const float alpha = s / (2.0f * q);
        const float a0 = 1.0f + alpha / A;
        n.b0 = (1.0f + alpha * A) / a0;
        n.b1 = -2.0f * c / a0;
        n.b2 = (1.0f - alpha * A) / a0;
        n.a1 = -2.0f * c / a0;
        n.a2 = (1.0f - alpha / A) / a0;
        if (!std::isfinite(n.b0) || !std::isfinite(n.a2)) {
            n.b0 = 1.0f;
            n.b1 = n.b2 = n.a1 = n.a2 = 0.0f;
            n.depthDb = 0.0f;
        }
    }
};

} // namespace brackmoore::dsp

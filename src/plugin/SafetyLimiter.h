#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dsp/Decibels.h"

namespace brackmoore::plugin {

// Last stage of the chain: keeps the processed signal at or below -0.3 dBFS
// without look-ahead or latency. The gain falls fast (0.8 ms) toward
// 0.995 x ceiling / peak and recovers in 0.15 s; whatever still exceeds the
// ceiling is clipped there, so no sample ever passes it.
struct SafetyLimiter {
    float sampleRate = 48000.0f;
    float ceilingDb = -0.3f;
    float attack = 0.0008f; // s
    float release = 0.15f;  // s
    float ceiling = 1.0f;
    float threshold = 1.0f;
    float attackCoef = 1.0f;
    float releaseCoef = 1.0f;
    float gain = 1.0f;
    float envelope = 0.0f;

    void prepare(float rate) {
        sampleRate = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
        ceilingDb = -0.3f;
        attack = 0.0008f;
        release = 0.15f;
        ceiling = dsp::dbToGain(ceilingDb);
        threshold = 0.995f * ceiling;
        attackCoef = 1.0f - std::exp(-1.0f / std::max(1.0f, attack * sampleRate));
        releaseCoef = 1.0f - std::exp(-1.0f / std::max(1.0f, release * sampleRate));
        reset();
    }

    void reset() noexcept {
        gain = 1.0f;
        envelope = 0.0f;
    }

    // One frame of `channels` samples in place, all channels under one gain.
    void process(float* z, std::size_t channels) noexcept {
        const float* in = z;
        float* out = z;
        float p = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) {
            const float magnitude = std::fabs(in[c]);
            if (magnitude > p)
                p = magnitude; // NaN never compares greater
        }
        if (std::isinf(p))
            p = 0.0f;

        if (p > envelope) {
            envelope = p;
        } else {
            envelope += (p - envelope) * releaseCoef;
            if (std::fabs(envelope) < 1e-20f)
                envelope = 0.0f;
        }
        const float wanted = envelope > threshold ? threshold / envelope : 1.0f;
        gain += (wanted - gain) * (gain <= wanted ? releaseCoef : attackCoef);
        gain = std::min(1.0f, gain);

        for (std::size_t c = 0; c < channels; ++c) {
            const float z = std::isfinite(in[c]) ? in[c] : 0.0f;
            const float w = z * gain;
            // The comparison form also turns a NaN product into 0 rather than passing it.
            out[c] = w > ceiling ? ceiling : (w < -ceiling ? -ceiling : (w == w ? w : 0.0f));
        }
    }
};

} // namespace brackmoore::plugin

#pragma once
// A 20 ms linear ramp toward a per-block target (gains, bypass mix, DE-BLEED
// amount). Plain values so the audio path can keep it by value.

#include <cstdint>

namespace brackmoore::plugin {

struct LinearRamp {
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    std::int32_t length = 1;
    std::int32_t remaining = 0;

    void snap(float value) noexcept {
        current = target = value;
        step = 0.0f;
        remaining = 0;
    }

    // A new target restarts the ramp; NaN never equals, so it always re-arms.
    void rearm(float t) noexcept {
        if (t != target) {
            target = t;
            remaining = length;
            step = (t - current) / static_cast<float>(length);
        }
    }

    void advance() noexcept {
        if (remaining > 0) {
            current += step;
            if (--remaining == 0)
                current = target;
        }
    }
};

} // namespace brackmoore::plugin

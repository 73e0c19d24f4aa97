#pragma once
#include <cstdint>

namespace brackmoore::dsp {

// Selectable high-/low-pass slopes in dB per octave; the slope parameters
// index this table and the filter strip shows the same values.
inline constexpr std::int32_t kFilterSlopes[6] = {6, 12, 18, 24, 36, 48};

// Any slope snapped to the nearest table entry at or above it (6 below 7, 48 above 36).
constexpr std::int32_t snapFilterSlope(int slopeDbPerOctave) noexcept {
    if (slopeDbPerOctave < 7)
        return kFilterSlopes[0];
    if (slopeDbPerOctave <= 12)
        return kFilterSlopes[1];
    if (slopeDbPerOctave <= 18)
        return kFilterSlopes[2];
    if (slopeDbPerOctave <= 24)
        return kFilterSlopes[3];
    if (slopeDbPerOctave <= 36)
        return kFilterSlopes[4];
    return kFilterSlopes[5];
}

} // namespace brackmoore::dsp

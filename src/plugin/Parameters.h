#pragma once
// Declares the 24 host parameters with their ranges, defaults, steps,
// shapes and texts.

namespace iplug {
class IPluginBase;
}

namespace brackmoore::plugin {

// 20 * log10(80), the logarithm taken in single precision: the top of both
// saturation drives.
inline constexpr double kMaxDriveDb = 38.06180000305176;
// log2(3): puts the middle of "Air Freq" exactly on 9000 Hz.
inline constexpr double kAirFreqShapePower = 1.5849625007211563;

void declareParameters(iplug::IPluginBase& plug);

} // namespace brackmoore::plugin

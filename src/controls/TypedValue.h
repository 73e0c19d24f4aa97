#pragma once
// Typed text turned into a parameter change: the reading of a typed level
// ("-30", "−30", "- 30 dB", "-32,5") and its sending to the host as one
// gesture.

#include <optional>
#include <string_view>

namespace iplug::igraphics {
class IControl;
}

namespace brackmoore::controls {

// The number at the start of text, clamped to min..max, or none. Blanks may
// lead and may stand between the sign and the number; the sign is '-', '+'
// or U+2212; the decimal separator is '.' or ','. No exponent: "1e3" reads 1.
// Whatever follows the number (a unit, letters) is ignored.
std::optional<double> parseTypedValue(std::string_view text, double min, double max);

namespace typed_value {

// Sends value (in the parameter's own units) for parameter paramIdx through
// control's delegate as one complete host gesture. False when there is no
// such parameter.
bool sendValue(iplug::igraphics::IControl& control, int paramIdx, double value);

// Reads text for parameter paramIdx (through control's delegate) and sends
// the value as one complete host gesture; then every control bound to the
// parameter shows the parameter's new value in the slots bound to it,
// without sending again. False when nothing was read or sent.
bool sendTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text);

} // namespace typed_value

} // namespace brackmoore::controls

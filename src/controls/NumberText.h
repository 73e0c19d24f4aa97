#pragma once
// Numbers read from and written into the controls' texts. Both always use
// '.' as the decimal point, whatever locale the host process has set, so
// that a value shown in a text entry reads back as the same value.

#include <optional>
#include <string>

namespace brackmoore::controls {

// The number at the start of text as the C library's strtod reads it in the
// "C" locale: leading blanks, an optional sign, decimal digits with an
// optional '.' fraction and exponent (or hexadecimal, inf, nan); anything
// after the number is ignored. None when no number is read. A NaN is
// returned as read; callers decide whether to refuse it.
std::optional<double> readNumber(const char* text);

// value as printf's "%.<decimals>f" writes it in the "C" locale; withSign
// adds '+' before a value that has no '-' ("%+.<decimals>f").
std::string formatFixed(double value, int decimals, bool withSign = false);

} // namespace brackmoore::controls

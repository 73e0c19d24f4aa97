#pragma once
// The editor's accent colours; the last row follows the host track colour.

#include <array>

namespace brackmoore::plugin {

struct Accent {
    const char* name;
    int red;
    int green;
    int blue;
};

inline constexpr int kDawColourAccent = 5;

inline constexpr std::array<Accent, 6> kAccents = {{
    {"Green", 21, 232, 121},
    {"Red", 233, 21, 90},
    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},
    {"Purple", 134, 0, 255},
    {"DAW color", 21, 232, 121},
}};

// Any out-of-range index means Green.
inline int validAccentIndex(int index) { return index >= 0 && index <= 5 ? index : 0; }

} // namespace brackmoore::plugin

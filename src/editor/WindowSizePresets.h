#pragma once
// The window sizes the settings menu offers, as scales of the design canvas.

#include <array>

namespace brackmoore::controls::windowsize {

struct Preset {
    const char* label;
    float scale;
};

inline constexpr std::array<Preset, 5> presets = {{
    {"Window 0.75x", 0.75f},
    {"Window 1x", 1.0f},
    {"Window 1.25x", 1.25f},
    {"Window 1.5x", 1.5f},
    {"Window 2x", 2.0f},
}};

// A scale within this of a preset ticks that preset's item: the editor's
// scale is quantised to whole canvas points (1.25 reads back as 1.2490775).
inline constexpr float kTickTolerance = 0.02f;

} // namespace brackmoore::controls::windowsize

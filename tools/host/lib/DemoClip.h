#pragma once
#include "Wav.h"

#include <cstdint>

namespace tamberly::host {

struct DemoClipSettings {
    double sampleRate = 48000.0;
    double seconds = 20.0;
    int channels = 2;
    std::uint64_t seed = 0x7a6b3e1d5c2f9a41ull;
};

struct DemoClip {
    Audio audio;
    double howlHz = 0.0;     // centre of the growing narrow howl
    double howlStartS = 0.0; // when it becomes audible
};

// A synthetic live-vocal microphone signal: a sung phrase (harmonics with
// vibrato shaped by moving vowel formants), breath noise, drum bleed from the
// stage, and a narrow howl that grows slowly like acoustic feedback.
// The same settings always give the same samples.
DemoClip makeDemoClip(const DemoClipSettings& settings = {});

} // namespace tamberly::host

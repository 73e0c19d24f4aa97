#pragma once
// Sound for the command-line host's tests: an input made from the demo clip,
// and how far a render's output lies from it.

#include "lib/DemoClip.h"
#include "lib/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tamberly::test {

// A piece of the demo clip at half scale, kept well below full scale so that
// processing it does not clip.
inline host::Audio quietDemoClip(int channels, double seconds, double sampleRate = 48000.0) {
    host::DemoClipSettings s;
    s.channels = channels;
    s.sampleRate = sampleRate;
    s.seconds = seconds;
    host::Audio a = host::makeDemoClip(s).audio;
    for (auto& ch : a.channels)
        for (float& x : ch) x *= 0.5f;
    return a;
}

// The largest difference of one sample between a and b, over a's channels and frames.
inline double maxDifference(const host::Audio& a, const host::Audio& b) {
    double d = 0.0;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        for (std::size_t i = 0; i < a.frames(); ++i)
            d = std::max(d, std::abs(static_cast<double>(a.channels[c][i]) - b.channels[c][i]));
    return d;
}

} // namespace tamberly::test

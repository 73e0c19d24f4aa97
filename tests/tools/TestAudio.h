#pragma once
// Sound for the command-line host's tests: an input made from the demo clip,
// how far a render's output lies from it, and the chunks of a WAV file.

#include "lib/DemoClip.h"
#include "lib/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

struct RiffChunk {
    std::string id;
    std::size_t at = 0;     // where its contents start
    std::uint32_t size = 0; // as its header gives it, which may run past the file's end
};

// The chunks of a RIFF file's bytes, in order, up to and including the data chunk.
inline std::vector<RiffChunk> riffChunks(const std::string& file) {
    std::vector<RiffChunk> chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::uint32_t size = 0;
        for (int k = 3; k >= 0; --k)
            size = size << 8 | static_cast<unsigned char>(file[at + 4 + static_cast<std::size_t>(k)]);
        chunks.push_back({file.substr(at, 4), at + 8, size});
        if (chunks.back().id == "data")
            break;
        at += 8 + size + (size & 1);
    }
    return chunks;
}

} // namespace tamberly::test

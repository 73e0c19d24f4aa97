#pragma once
#include <string>
#include <vector>

namespace tamberly::host {

// Audio held as one float vector per channel.
struct Audio {
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    int channelCount() const { return static_cast<int>(channels.size()); }
};

// Reads any sound file libsndfile knows (WAV in practice) as float.
// Throws HostError for a missing or unreadable file.
Audio readAudioFile(const std::string& path);

// Writes a 32-bit float WAV. The file appears complete or not at all: it is
// written beside the target under a temporary name and renamed over it.
void writeWavFloat(const std::string& path, const Audio& audio);

} // namespace tamberly::host

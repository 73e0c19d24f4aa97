#include "Wav.h"

#include "HostError.h"
#include "SoundFile.h"

#include <algorithm>

namespace tamberly::host {

Audio readAudioFile(const std::string& path) {
    SoundReader reader(path);
    Audio audio;
    audio.sampleRate = reader.sampleRate();
    const std::size_t nch = static_cast<std::size_t>(reader.channels());
    audio.channels.assign(nch, {});
    std::vector<float> block(4096 * nch);
    for (std::size_t got; (got = reader.read(block.data(), 4096)) > 0;)
        for (std::size_t c = 0; c < nch; ++c)
            for (std::size_t f = 0; f < got; ++f) audio.channels[c].push_back(block[f * nch + c]);
    return audio;
}

void writeWavFloat(const std::string& path, const Audio& audio) {
    if (audio.channels.empty())
        throw HostError("cannot write '" + path + "': no channels");
    SoundWriter writer(path, OutputFormat{Container::Wav, SampleFormat::Float32}, audio.channelCount(),
                       audio.sampleRate);
    const std::size_t nch = audio.channels.size();
    std::vector<float> block(4096 * nch);
    for (std::size_t pos = 0; pos < audio.frames(); pos += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, audio.frames() - pos);
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < nch; ++c) block[f * nch + c] = audio.channels[c][pos + f];
        writer.write(block.data(), n);
    }
    writer.commit();
}

} // namespace tamberly::host

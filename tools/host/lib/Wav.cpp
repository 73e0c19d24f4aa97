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
    std::vector<std::vector<float>> block(nch, std::vector<float>(4096));
    std::vector<float*> blockChannels;
    for (auto& ch : block) blockChannels.push_back(ch.data());
    for (std::size_t got; (got = reader.read(blockChannels.data(), 4096)) > 0;)
        for (std::size_t c = 0; c < nch; ++c)
            audio.channels[c].insert(audio.channels[c].end(), block[c].begin(),
                                     block[c].begin() + static_cast<std::ptrdiff_t>(got));
    return audio;
}

void writeWavFloat(const std::string& path, const Audio& audio) {
    if (audio.channels.empty())
        throw HostError("cannot write '" + path + "': no channels");
    SoundWriter writer(path, OutputFormat{Container::Wav, SampleFormat::Float32}, audio.channelCount(),
                       audio.sampleRate);
    const std::size_t nch = audio.channels.size();
    std::vector<const float*> at(nch);
    for (std::size_t pos = 0; pos < audio.frames(); pos += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, audio.frames() - pos);
        for (std::size_t c = 0; c < nch; ++c) at[c] = audio.channels[c].data() + pos;
        writer.write(at.data(), n);
    }
    writer.commit();
}

} // namespace tamberly::host

/*
 * Reads sound files into one float vector per channel and writes them back as 32-bit float WAV,
 * using libsndfile. The library works on interleaved samples, so both directions pass through a
 * temporary interleaved buffer that holds the whole file.
 */
#include "Wav.h"

#include "HostError.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tamberly::host {

Audio readAudioFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw HostError("cannot read '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw HostError("cannot read '" + path + "': not a regular file");

    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // There is no handle to ask when opening fails, so the null argument fetches the library's
    // last general error.
    if (!file)
        throw HostError("cannot read '" + path + "': " + sf_strerror(nullptr));

    Audio audio;
    audio.sampleRate = info.samplerate;
    const int nch = info.channels;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(nch));
    sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got < 0)
        got = 0;

    // Sized by the frames actually read, which can be fewer than the header announced.
    audio.channels.assign(static_cast<std::size_t>(nch), std::vector<float>(static_cast<std::size_t>(got)));
    for (sf_count_t f = 0; f < got; ++f)
        for (int c = 0; c < nch; ++c)
            audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] =
                interleaved[static_cast<std::size_t>(f) * static_cast<std::size_t>(nch) + static_cast<std::size_t>(c)];
    return audio;
}

void writeWavFloat(const std::string& path, const Audio& audio)
{
    if (audio.channels.empty())
        throw HostError("cannot write '" + path + "': no channels");

    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path temp = target;
    // Written beside the target, so the rename stays on one file system and an existing file is
    // kept until the new one is complete. The process id keeps parallel runs apart.
    temp += ".partial-" + std::to_string(::getpid());

    SF_INFO info {};
    // Rounds to the nearest whole rate: 44099.9999 becomes 44100, where a plain cast gives 44099.
    info.samplerate = static_cast<int>(audio.sampleRate + 0.5);
    info.channels = audio.channelCount();
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!file)
        throw HostError("cannot write '" + path + "': " + sf_strerror(nullptr));

    // This many samples are read from each channel, so the channels must be equally long.
    const std::size_t frames = audio.frames();
    const std::size_t nch = audio.channels.size();
    std::vector<float> interleaved(frames * nch);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < nch; ++c)
            interleaved[f * nch + c] = audio.channels[c][f];
    sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    // Closing can still write data and fail, so its result counts along with the frame total.
    int closeErr = sf_close(file);
    if (written != static_cast<sf_count_t>(frames) || closeErr != 0) {
        std::remove(temp.c_str());
        throw HostError("cannot write '" + path + "': short write");
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw HostError("cannot write '" + path + "': " + ec.message());
    }
}

} // namespace tamberly::host

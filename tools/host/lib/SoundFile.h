#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamberly::host {

// Sound files through libsndfile, a block at a time, so a file of any length
// takes the same memory. "-" is standard input or output (WAV).

enum class Container { Wav, Flac, Aiff };
enum class SampleFormat { Pcm16, Pcm24, Float32 };

struct OutputFormat {
    Container container = Container::Wav;
    SampleFormat sample = SampleFormat::Float32;
};

// The format an output named `path` gets: the container from its extension
// (.wav, .flac, .aif/.aiff; "-" is WAV), the samples from bits ("16", "24",
// "32f"; empty for the default: 32-bit float, 24-bit for FLAC, which holds no
// float). Throws UsageError for any other extension or a depth the container
// cannot hold.
OutputFormat outputFormatFor(const std::string& path, const std::string& bits);
std::string formatName(const OutputFormat& format);

class SoundReader {
public:
    // Throws HostError, in plain words, when the file cannot be read as sound.
    explicit SoundReader(const std::string& path);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int channels() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    // The frames the file says it holds; 0 when it does not say (a stream).
    std::uint64_t expectedFrames() const { return expected_; }
    // Reads up to `frames` frames, one array per channel; 0 at the end.
    std::size_t read(float* const* channels, std::size_t frames);
    std::uint64_t framesRead() const { return read_; }
    // Once read to the end: the frames the header promised when the file
    // held fewer (it was cut short), else 0.
    std::uint64_t promisedFrames() const;

private:
    std::string path_;
    void* file_ = nullptr; // SNDFILE
    int channels_ = 0;
    double sampleRate_ = 0.0;
    std::uint64_t expected_ = 0, read_ = 0, headerPromise_ = 0;
    std::vector<float> interleaved_; // sized by the largest read so far, then reused
};

// Writes a temporary file beside the target (for "-", in the temporary
// folder); only commit puts it in place, by a rename (for "-", by copying it
// to standard output), so an interrupted or failed write leaves nothing at
// the target. Float WAV gets an 18-byte format chunk and no PEAK chunk:
// readers take it without warnings, and the same audio gives the same bytes.
class SoundWriter {
public:
    SoundWriter(const std::string& path, const OutputFormat& format, int channels, double sampleRate);
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Takes `frames` frames, one array per channel.
    void write(const float* const* channels, std::size_t frames);
    void commit();

private:
    void discard();

    std::string path_, temp_;
    OutputFormat format_;
    int channels_ = 0;
    void* file_ = nullptr; // SNDFILE
    bool committed_ = false;
    std::vector<float> interleaved_; // sized by the largest write so far, then reused
};

} // namespace tamberly::host

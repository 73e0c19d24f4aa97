#include "SoundFile.h"

#include "HostError.h"
#include "Paths.h"
#include "Text.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamberly::host {

namespace fs = std::filesystem;

namespace {

SNDFILE* sf(void* p) { return static_cast<SNDFILE*>(p); }

// libsndfile's reason in plain words: no "System error :" and no full stop.
std::string sndfileReason(SNDFILE* file) {
    if (!file && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
        return "it is not a sound file in a format libsndfile reads";
    std::string text = sf_strerror(file);
    const std::string prefix = "System error : ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text = text.substr(prefix.size());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return lowerFirstLetter(text);
}

// Why a new file at path cannot be made, in plain words.
std::string whyNotCreated(const std::string& path, int errnum) {
    const fs::path folder = fs::absolute(fs::path(path)).parent_path();
    std::error_code ec;
    if (errnum == ENOENT && fs::is_directory(folder, ec))
        return "the folder " + folder.string() + " does not take new files";
    return plainError(errnum);
}

// The file a render is writing, removed when a signal ends the tool first.
char gTemp[4096];
volatile std::sig_atomic_t gHaveTemp = 0;

void onFatalSignal(int sig) {
    if (gHaveTemp)
        ::unlink(gTemp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void guardTemp(const std::string& temp) {
    if (temp.size() >= sizeof gTemp)
        return;
    std::memcpy(gTemp, temp.c_str(), temp.size() + 1);
    gHaveTemp = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, onFatalSignal);
}

void unguardTemp() { gHaveTemp = 0; }

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// libsndfile writes float WAV with a 16-byte format chunk; readers want the
// 18-byte one with its (empty) extension. The 2 bytes come from the PAD
// chunk libsndfile leaves where the PEAK chunk would be, so the data stays
// where it is. A header not laid out so is left alone.
void extendFloatFormatChunk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    unsigned char h[512];
    const ssize_t n = ::pread(fd, h, sizeof h, 0);
    std::size_t fmt = 0, pad = 0, data = 0;
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0) {
        for (std::size_t at = 12; at + 8 <= static_cast<std::size_t>(n);) {
            const std::uint32_t size = le32(h + at + 4);
            if (std::memcmp(h + at, "fmt ", 4) == 0 && size == 16 && h[at + 8] == 3 && h[at + 9] == 0)
                fmt = at;
            else if (std::memcmp(h + at, "PAD ", 4) == 0 && size >= 2 && fmt)
                pad = at;
            else if (std::memcmp(h + at, "data", 4) == 0) {
                data = at;
                break;
            }
            at += 8 + size + (size & 1);
        }
    }
    if (fmt && pad > fmt && data > pad) {
        std::vector<unsigned char> out;
        out.insert(out.end(), h + fmt, h + fmt + 24);
        putLe32(out.data() + 4, 18);
        out.push_back(0);
        out.push_back(0);
        out.insert(out.end(), h + fmt + 24, h + pad);
        const std::uint32_t padSize = le32(h + pad + 4);
        const std::size_t padAt = out.size();
        out.insert(out.end(), h + pad, h + pad + 8);
        putLe32(out.data() + padAt + 4, padSize - 2);
        out.insert(out.end(), padSize - 2, 0);
        out.insert(out.end(), h + pad + 8 + padSize, h + data);
        if (out.size() == data - fmt)
            (void)!::pwrite(fd, out.data(), out.size(), static_cast<off_t>(fmt));
    }
    ::close(fd);
}

} // namespace

OutputFormat outputFormatFor(const std::string& path, const std::string& bits) {
    OutputFormat f;
    const std::string ext = isStdStream(path) ? ".wav" : asciiLower(fs::path(path).extension().string());
    if (ext == ".wav")
        f.container = Container::Wav;
    else if (ext == ".flac")
        f.container = Container::Flac;
    else if (ext == ".aif" || ext == ".aiff")
        f.container = Container::Aiff;
    else
        throw UsageError("cannot write '" + path + "': the name must end in .wav, .flac or .aiff (" +
                         (ext.empty() ? std::string("it has no extension") : "not " + ext) + ")");
    if (bits.empty())
        f.sample = f.container == Container::Flac ? SampleFormat::Pcm24 : SampleFormat::Float32;
    else if (bits == "16")
        f.sample = SampleFormat::Pcm16;
    else if (bits == "24")
        f.sample = SampleFormat::Pcm24;
    else if (bits == "32f")
        f.sample = SampleFormat::Float32;
    else
        throw UsageError("--bits must be 16, 24 or 32f, got '" + bits + "'");
    if (f.container == Container::Flac && f.sample == SampleFormat::Float32)
        throw UsageError("FLAC holds 16- or 24-bit samples, not 32-bit float: use --bits 16 or 24, or a .wav name");
    return f;
}

std::string formatName(const OutputFormat& format) {
    const char* container = format.container == Container::Wav    ? "WAV"
                            : format.container == Container::Flac ? "FLAC"
                                                                  : "AIFF";
    const char* sample = format.sample == SampleFormat::Pcm16   ? "16-bit"
                         : format.sample == SampleFormat::Pcm24 ? "24-bit"
                                                                : "32-bit float";
    return std::string(sample) + " " + container;
}

// ---------------------------------------------------------------- reading

SoundReader::SoundReader(const std::string& path) : path_(path) {
    SF_INFO info{};
    const std::string shown = displayName(path, StdStream::Input);
    if (isStdStream(path)) {
        file_ = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            throw HostError("cannot read " + shown + ": " + plainError(errno));
        if (!S_ISREG(st.st_mode))
            throw HostError("cannot read " + shown + ": it is not a regular file");
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw HostError("cannot read " + shown + ": " + plainError(errno));
        ::close(fd);
        file_ = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (!file_)
        throw HostError("cannot read " + shown + ": " + sndfileReason(nullptr));
    channels_ = info.channels;
    sampleRate_ = info.samplerate;
    // A stream that does not know its length says so with a huge count.
    const int sub = info.format & SF_FORMAT_SUBMASK;
    const double width = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 ? 1
                         : sub == SF_FORMAT_PCM_16                          ? 2
                         : sub == SF_FORMAT_PCM_24                          ? 3
                         : sub == SF_FORMAT_DOUBLE                          ? 8
                                                                            : 4;
    const double bytes = static_cast<double>(info.frames) * info.channels * width;
    if (info.frames > 0 && info.frames != SF_COUNT_MAX && (info.seekable || bytes < 2147479552.0))
        expected_ = static_cast<std::uint64_t>(info.frames);
    headerPromise_ = expected_;

    // For a file libsndfile trusts the file's length over the header's and
    // notes the difference in its log: "data : 960000 (should be 56)".
    std::vector<char> log(16384, 0);
    sf_command(sf(file_), SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    std::istringstream lines(log.data());
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 4, "data") != 0 && line.compare(0, 4, "SSND") != 0)
            continue;
        const auto colon = line.find(':'), should = line.find("(should be ");
        if (colon == std::string::npos || should == std::string::npos)
            continue;
        const double said = std::atof(line.c_str() + colon + 1);
        const double holds = std::atof(line.c_str() + should + 11);
        // Streaming writers that do not know the length put a huge placeholder there.
        const bool placeholder = said >= 2147479552.0; // 0x7FFFF000 and above
        if (holds > 0 && said > holds && expected_ > 0 && !placeholder)
            headerPromise_ = std::max<std::uint64_t>(
                headerPromise_, static_cast<std::uint64_t>(static_cast<double>(expected_) * said / holds));
    }
}

SoundReader::~SoundReader() {
    if (file_)
        sf_close(sf(file_));
}

std::size_t SoundReader::read(float* const* channels, std::size_t frames) {
    const auto nch = static_cast<std::size_t>(channels_);
    if (interleaved_.size() < frames * nch)
        interleaved_.resize(frames * nch);
    const sf_count_t got = sf_readf_float(sf(file_), interleaved_.data(), static_cast<sf_count_t>(frames));
    if (got <= 0)
        return 0;
    read_ += static_cast<std::uint64_t>(got);
    const auto n = static_cast<std::size_t>(got);
    for (std::size_t f = 0; f < n; ++f)
        for (std::size_t c = 0; c < nch; ++c) channels[c][f] = interleaved_[f * nch + c];
    return n;
}

std::uint64_t SoundReader::promisedFrames() const { return headerPromise_ > read_ ? headerPromise_ : 0; }

// ---------------------------------------------------------------- writing

SoundWriter::SoundWriter(const std::string& path, const OutputFormat& format, int channels, double sampleRate)
    : path_(path), format_(format), channels_(channels) {
    const std::string shown = displayName(path, StdStream::Output);
    int fd = -1;
    if (isStdStream(path)) {
        // WAV needs its header rewritten at the end, which a pipe cannot take:
        // the file is made in the temporary folder and copied out whole.
        std::string pattern = (fs::temp_directory_path() / "tamberly-host-out-XXXXXX").string();
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw HostError("cannot write " + shown + ": no temporary file (" + plainError(errno) + ")");
        temp_ = pattern;
    } else {
        temp_ = path + ".partial-" + std::to_string(::getpid());
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            throw HostError("cannot write " + shown + ": " + whyNotCreated(path, errno));
    }
    guardTemp(temp_);

    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate + 0.5);
    info.channels = channels;
    info.format = (format.container == Container::Wav    ? SF_FORMAT_WAV
                   : format.container == Container::Flac ? SF_FORMAT_FLAC
                                                         : SF_FORMAT_AIFF) |
                  (format.sample == SampleFormat::Pcm16   ? SF_FORMAT_PCM_16
                   : format.sample == SampleFormat::Pcm24 ? SF_FORMAT_PCM_24
                                                          : SF_FORMAT_FLOAT);
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
        const std::string why = sndfileReason(nullptr);
        ::close(fd);
        discard();
        throw HostError("cannot write " + shown + " as " + formatName(format) + ": " + why);
    }
    // The PEAK chunk carries the time of writing: without it a render is byte-reproducible.
    sf_command(sf(file_), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (format.sample != SampleFormat::Float32)
        sf_command(sf(file_), SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundWriter::~SoundWriter() {
    if (!committed_)
        discard();
}

void SoundWriter::discard() {
    if (file_)
        sf_close(sf(file_));
    file_ = nullptr;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    unguardTemp();
}

void SoundWriter::write(const float* const* channels, std::size_t frames) {
    const auto nch = static_cast<std::size_t>(channels_);
    if (interleaved_.size() < frames * nch)
        interleaved_.resize(frames * nch);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < nch; ++c) interleaved_[f * nch + c] = channels[c][f];
    errno = 0;
    const sf_count_t done = sf_writef_float(sf(file_), interleaved_.data(), static_cast<sf_count_t>(frames));
    if (done != static_cast<sf_count_t>(frames)) {
        const std::string why = errno ? plainError(errno) : sndfileReason(sf(file_));
        throw HostError("cannot write " + displayName(path_, StdStream::Output) + ": " + why);
    }
}

void SoundWriter::commit() {
    const std::string shown = displayName(path_, StdStream::Output);
    errno = 0;
    const int closed = sf_close(sf(file_));
    file_ = nullptr;
    if (closed != 0)
        throw HostError("cannot write " + shown + ": " +
                        (errno ? plainError(errno) : std::string(sf_error_number(closed))));
    if (format_.container == Container::Wav && format_.sample == SampleFormat::Float32)
        extendFloatFormatChunk(temp_);
    if (isStdStream(path_)) {
        const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> buffer(1 << 20);
        bool ok = fd >= 0;
        for (ssize_t n; ok && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t done = 0; ok && done < n;) {
                const ssize_t w = ::write(STDOUT_FILENO, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                ok = w > 0;
                done += w > 0 ? w : 0;
            }
        }
        const int why = errno;
        if (fd >= 0)
            ::close(fd);
        if (!ok)
            throw HostError("cannot write " + shown + ": " + plainError(why));
        ::unlink(temp_.c_str());
    } else {
        std::error_code ec;
        fs::rename(temp_, path_, ec);
        if (ec)
            throw HostError("cannot write " + shown + ": " + ec.message());
    }
    committed_ = true;
    unguardTemp();
}

} // namespace tamberly::host

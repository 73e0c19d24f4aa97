// What render writes: the container its output's name asks for, the depth
// --bits asks for, float WAV in the layout strict readers want, standard
// input and output, and a cut-short input reported.

#include "HostRunner.h"
#include "TestAudio.h"

#include "lib/Wav.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstring>
#include <fstream>

using namespace tamberly::test;
using tamberly::host::Audio;

namespace {

int sndfileFormat(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return 0;
    sf_close(f);
    return info.format;
}

struct FormatCase {
    const char* name;
    const char* file;
    const char* bits; // "" for the default
    int format;
    double tolerance;
};

class RenderFormat : public ::testing::TestWithParam<FormatCase> {};

// Bypassed, the plug-in passes the audio through untouched, so what comes
// back differs from the input only by the depth's rounding.
TEST_P(RenderFormat, RoundTripsThroughLibsndfile) {
    const FormatCase& c = GetParam();
    TempDir dir;
    const Audio in = quietDemoClip(2, 0.25);
    tamberly::host::writeWavFloat(dir / "in.wav", in);
    std::vector<std::string> args = {"render", dir / "in.wav", dir / c.file, "--param", "Bypass=on"};
    if (*c.bits) {
        args.push_back("--bits");
        args.push_back(c.bits);
    }
    HostRun run = runHost(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sndfileFormat(dir / c.file), c.format);
    const Audio out = tamberly::host::readAudioFile(dir / c.file);
    ASSERT_EQ(out.channelCount(), 2);
    ASSERT_EQ(out.frames(), in.frames());
    EXPECT_EQ(out.sampleRate, in.sampleRate);
    EXPECT_LE(maxDifference(in, out), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFormat,
    ::testing::Values(FormatCase{"wav_default_float", "out.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0},
                      FormatCase{"wav_16", "out.wav", "16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 32768},
                      FormatCase{"wav_24", "out.WAV", "24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 8388608},
                      FormatCase{"flac_default_24", "out.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0 / 8388608},
                      FormatCase{"flac_16", "out.flac", "16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0 / 32768},
                      FormatCase{"aiff_float", "out.aiff", "32f", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0},
                      FormatCase{"aif_16", "out.aif", "16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1.0 / 32768}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedFormat {
    const char* name;
    const char* file;
    const char* bits;
    const char* message;
};

class RenderFormatRefused : public ::testing::TestWithParam<RefusedFormat> {};

TEST_P(RenderFormatRefused, BeforeAnythingIsWritten) {
    const RefusedFormat& c = GetParam();
    TempDir dir;
    tamberly::host::writeWavFloat(dir / "in.wav", quietDemoClip(1, 0.25));
    std::vector<std::string> args = {"render", dir / "in.wav", dir / c.file};
    if (*c.bits) {
        args.push_back("--bits");
        args.push_back(c.bits);
    }
    HostRun run = runHost(dir, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / c.file));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFormatRefused,
    ::testing::Values(RefusedFormat{"mp3_name", "out.mp3", "", "must end in .wav, .flac or .aiff (not .mp3)"},
                      RefusedFormat{"no_extension", "out", "", "it has no extension"},
                      RefusedFormat{"float_flac", "out.flac", "32f", "FLAC holds 16- or 24-bit samples"},
                      RefusedFormat{"eight_bits", "out.wav", "8", "--bits must be 16, 24 or 32f"}),
    [](const auto& info) { return std::string(info.param.name); });

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::vector<std::string> chunkIds(const std::string& b) {
    std::vector<std::string> ids;
    for (const auto& chunk : riffChunks(b)) ids.push_back(chunk.id);
    return ids;
}

TEST(RenderFloatWav, HasTheExtendedFormatChunkNoPeakAndTheSameBytesEachTime) {
    TempDir dir;
    tamberly::host::writeWavFloat(dir / "in.wav", quietDemoClip(1, 0.25));
    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "a.wav"}).status, 0);
    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "b.wav"}).status, 0);
    const std::string a = slurp(dir / "a.wav");
    ASSERT_GT(a.size(), 64u);
    EXPECT_EQ(a.substr(12, 4), "fmt ");
    EXPECT_EQ(le32(a, 16), 18u);                      // the format chunk holds its extension size ...
    EXPECT_EQ(a[20], 3);                              // ... for IEEE float
    EXPECT_EQ(a.substr(36, 2), std::string(2, '\0')); // ... which is 0
    EXPECT_EQ(le32(a, 4) + 8, a.size());              // the RIFF size still adds up
    auto ids = chunkIds(a);
    EXPECT_EQ(ids.front(), "fmt ");
    EXPECT_EQ(ids.back(), "data");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "fact"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "PEAK"), 0);
    EXPECT_EQ(slurp(dir / "b.wav"), a);
    // The writer's own helper gives the same layout.
    EXPECT_EQ(le32(slurp(dir / "in.wav"), 16), 18u);
}

TEST(RenderStdio, ReadsStandardInputAndWritesStandardOutputAsWav) {
    TempDir dir;
    const Audio in = quietDemoClip(2, 0.25);
    tamberly::host::writeWavFloat(dir / "in.wav", in);
    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "file.wav", "--param", "Input=-6"}).status, 0);

    HostRun piped = runHost(dir, {"render", "-", "-", "--param", "Input=-6"}, true, dir / "in.wav");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, slurp(dir / "file.wav"));

    HostRun sixteen = runHost(dir, {"render", "-", "-", "--bits", "16"}, true, dir / "in.wav");
    ASSERT_EQ(sixteen.status, 0) << sixteen.err;
    std::ofstream(dir / "piped16.wav", std::ios::binary) << sixteen.out;
    EXPECT_EQ(sndfileFormat(dir / "piped16.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(tamberly::host::readAudioFile(dir / "piped16.wav").frames(), in.frames());

    HostRun nothing = runHost(dir, {"render", "-", dir / "out.wav"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("cannot read standard input"), std::string::npos) << nothing.err;
}

// A WAV whose header promises 10 s of 16-bit mono at 48 kHz and holds 28 samples.
std::string cutShortWav() {
    std::string b = "RIFF";
    auto put32 = [&](std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    put32(36 + 960000);
    b += "WAVEfmt ";
    put32(16);
    put16(1), put16(1), put32(48000), put32(96000), put16(2), put16(16);
    b += "data";
    put32(960000);
    for (int i = 0; i < 28; ++i) put16(static_cast<std::uint16_t>(i * 100));
    return b;
}

TEST(RenderCutShortInput, IsRenderedWithAWarningNamingTheFramesRead) {
    TempDir dir;
    std::ofstream(dir / "short.wav", std::ios::binary) << cutShortWav();
    HostRun run = runHost(dir, {"render", dir / "short.wav", dir / "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: '" + dir / "short.wav" + "' is cut short: its header promises 480000 frames"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("it holds 28 "), std::string::npos) << run.err;
    EXPECT_EQ(tamberly::host::readAudioFile(dir / "out.wav").frames(), 28u);

    HostRun piped = runHost(dir, {"render", "-", dir / "piped.wav"}, true, dir / "short.wav");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.err.find("standard input is cut short"), std::string::npos) << piped.err;

    // A stream's writer that does not know the length puts a placeholder there: no warning.
    std::string unknown = cutShortWav();
    for (std::size_t at : {4u, 40u}) unknown.replace(at, 4, std::string(4, '\xff'));
    std::ofstream(dir / "unknown.wav", std::ios::binary) << unknown;
    for (bool piped : {false, true}) {
        HostRun run = piped ? runHost(dir, {"render", "-", dir / "u.wav"}, true, dir / "unknown.wav")
                            : runHost(dir, {"render", dir / "unknown.wav", dir / "u.wav"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "") << piped;
        EXPECT_EQ(tamberly::host::readAudioFile(dir / "u.wav").frames(), 28u) << piped;
    }

    HostRun whole = runHost(dir, {"render", dir / "out.wav", dir / "again.wav"});
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err.find("warning"), std::string::npos) << whole.err;
}

TEST(RenderWriteErrors, AreSaidInPlainWords) {
    TempDir dir;
    tamberly::host::writeWavFloat(dir / "in.wav", quietDemoClip(1, 0.25));
    HostRun proc = runHost(dir, {"render", dir / "in.wav", "/proc/nope.wav"});
    EXPECT_EQ(proc.status, 1);
    EXPECT_NE(proc.err.find("cannot write '/proc/nope.wav': the folder /proc does not take new files"),
              std::string::npos)
        << proc.err;
    EXPECT_EQ(proc.err.find("System error"), std::string::npos) << proc.err;

    std::ofstream(dir / "notes.wav") << "not a sound";
    HostRun notSound = runHost(dir, {"render", dir / "notes.wav", dir / "out.wav"});
    EXPECT_EQ(notSound.status, 1);
    EXPECT_NE(notSound.err.find("it is not a sound file in a format libsndfile reads"), std::string::npos)
        << notSound.err;
}

} // namespace

#include "HostRunner.h"
#include "TestAudio.h"

#include "lib/Wav.h"

#include <gtest/gtest.h>

using namespace tamberly::test;
using tamberly::host::Audio;

namespace {

struct PassCase {
    const char* name;
    int channels;
    double sampleRate;
    std::vector<std::string> extra;
    double tolerance;
};

class RenderPassThrough : public ::testing::TestWithParam<PassCase> {};

TEST_P(RenderPassThrough, OutputMatchesInput) {
    const PassCase& c = GetParam();
    TempDir dir;
    Audio in = quietDemoClip(c.channels, 0.75, c.sampleRate);
    tamberly::host::writeWavFloat(dir / "in.wav", in);

    std::vector<std::string> args = {"render", dir / "in.wav", dir / "out.wav"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    HostRun run = runHost(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;

    Audio out = tamberly::host::readAudioFile(dir / "out.wav");
    ASSERT_EQ(out.channelCount(), c.channels);
    ASSERT_EQ(out.frames(), in.frames());
    EXPECT_EQ(out.sampleRate, c.sampleRate);
    EXPECT_LE(maxDifference(in, out), c.tolerance);
}

// The host-side bypass must be bit-exact; the defaults (with the two filters
// switched off) leave every stage at rest, an odd block size included.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPassThrough,
    ::testing::Values(
        PassCase{"stereo_bypass", 2, 48000.0, {"--param", "Bypass=on"}, 0.0},
        PassCase{"mono_bypass", 1, 44100.0, {"--param", "Bypass=on", "--block", "333"}, 0.0},
        PassCase{"stereo_bypass_64bit", 2, 48000.0, {"--param", "Bypass=on", "--double"}, 0.0},
        PassCase{"stereo_defaults", 2, 44100.0, {"--param", "High-Pass On=off", "--param", "Low-Pass On=off"}, 1e-5},
        PassCase{"mono_defaults_96k",
                 1,
                 96000.0,
                 {"--param", "High-Pass On=off", "--param", "Low-Pass On=off", "--block", "1000"},
                 1e-5},
        PassCase{"stereo_defaults_64bit",
                 2,
                 48000.0,
                 {"--param", "High-Pass On=off", "--param", "Low-Pass On=off", "--double"},
                 1e-5}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> args; // "IN" / "OUT" / "WIDE" stand for files in the test folder
    int status;
    const char* message;
};

class RenderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RenderErrors, FailClearlyAndWriteNothing) {
    const ErrorCase& c = GetParam();
    TempDir dir;
    tamberly::host::writeWavFloat(dir / "in.wav", quietDemoClip(2, 0.75, 44100.0));
    Audio wide = quietDemoClip(2, 0.75, 44100.0);
    wide.channels.push_back(wide.channels[0]);
    tamberly::host::writeWavFloat(dir / "wide.wav", wide);
    const std::string inBytes = slurp(dir / "in.wav");

    std::vector<std::string> args;
    for (const auto& a : c.args)
        args.push_back(a == "IN"     ? dir / "in.wav"
                       : a == "OUT"  ? dir / "out.wav"
                       : a == "WIDE" ? dir / "wide.wav"
                       : a == "IN2"  ? (dir.path / "." / "in.wav").string()
                                     : a);
    HostRun run = runHost(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    EXPECT_EQ(slurp(dir / "in.wav"), inBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderErrors,
    ::testing::Values(
        ErrorCase{"missing_input", {"render", "/nonexistent/in.wav", "OUT"}, 1, "cannot read '/nonexistent/in.wav'"},
        ErrorCase{"three_channels", {"render", "WIDE", "OUT"}, 1, "has 3 channels"},
        ErrorCase{
            "unknown_parameter", {"render", "IN", "OUT", "--param", "Loudness=3"}, 1, "unknown parameter 'Loudness'"},
        ErrorCase{"text_for_a_number",
                  {"render", "IN", "OUT", "--param", "Input=loud"},
                  1,
                  "bad value 'loud' for parameter 'Input'"},
        ErrorCase{"out_of_range", {"render", "IN", "OUT", "--param", "Input=30"}, 1, "out of range -24 to 24 dB"},
        ErrorCase{
            "unknown_list_text", {"render", "IN", "OUT", "--param", "Low-Pass Slope=30 dB/oct"}, 1, "\"24 dB/oct\""},
        ErrorCase{"not_name_value", {"render", "IN", "OUT", "--param", "Input"}, 2, "NAME=VALUE"},
        ErrorCase{"missing_output_folder", {"render", "IN", "/nonexistent/out.wav"}, 1, "/nonexistent does not exist"},
        ErrorCase{"output_is_input", {"render", "IN", "IN2"}, 1, "is the input file"},
        ErrorCase{"bad_block", {"render", "IN", "OUT", "--block", "0"}, 2, "--block"},
        ErrorCase{"missing_state",
                  {"render", "IN", "OUT", "--state-in", "/nonexistent/state"},
                  1,
                  "cannot read '/nonexistent/state'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderState, StateOutThenInRoundTrips) {
    TempDir dir;
    tamberly::host::writeWavFloat(dir / "in.wav", quietDemoClip(1, 0.1));

    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "a.wav", "--state-out", dir / "default.state"}).status, 0);
    HostRun set = runHost(dir, {"render", dir / "in.wav", dir / "b.wav", "--param", "Input=-6.5", "--param",
                                "High-Pass Slope=48 dB/oct", "--param", "Bypass=on", "--state-out", dir / "set.state"});
    ASSERT_EQ(set.status, 0) << set.err;
    HostRun back = runHost(dir, {"render", dir / "in.wav", dir / "c.wav", "--state-in", dir / "set.state",
                                 "--state-out", dir / "again.state"});
    ASSERT_EQ(back.status, 0) << back.err;

    const std::string defaults = slurp(dir / "default.state"), set1 = slurp(dir / "set.state");
    EXPECT_FALSE(set1.empty());
    EXPECT_NE(set1, defaults);
    EXPECT_EQ(slurp(dir / "again.state"), set1);
    // The restored bypass passes the audio through untouched.
    EXPECT_EQ(
        maxDifference(tamberly::host::readAudioFile(dir / "in.wav"), tamberly::host::readAudioFile(dir / "c.wav")),
        0.0);
}

} // namespace

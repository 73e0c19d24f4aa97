// The command line's own conventions: help for each command, the version,
// and usage errors that name what is missing.

#include "HostRunner.h"

#include <gtest/gtest.h>

using namespace tamberly::test;

namespace {

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    const char* synopsis;
};

class CommandHelp : public ::testing::TestWithParam<HelpCase> {};

// --help is answered before anything else is checked or loaded.
TEST_P(CommandHelp, PrintsTheCommandsUsageAndSucceeds) {
    const HelpCase& c = GetParam();
    TempDir dir;
    HostRun run = runHost(dir, c.args, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: tamberly-host", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.synopsis), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandHelp,
    ::testing::Values(HelpCase{"info", {"info", "--help"}, "info [--json] [--bundle DIR]"},
                      HelpCase{"render", {"render", "--help"}, "render IN OUT [--param NAME=VALUE ...]"},
                      HelpCase{"render_after_arguments", {"render", "in.wav", "--help"}, "--bits 16|24|32f"},
                      HelpCase{"demo", {"demo", "--help"}, "demo [--out-dir DIR"},
                      HelpCase{"preset", {"preset", "--help"}, "preset delete NAME"},
                      HelpCase{
                          "preset_save", {"preset", "save", "--help"}, "preset save NAME [--state-in FILE] [--force]"},
                      HelpCase{"editor", {"editor", "--help"}, "editor --png FILE"},
                      HelpCase{"help_command", {"help", "render"}, "render IN OUT"},
                      HelpCase{"everything", {"--help"}, "preset list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsTheProjects) {
    TempDir dir;
    HostRun run = runHost(dir, {"--version"}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "tamberly-host 0.13.0\n");
}

struct MissingCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class CommandLineMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(CommandLineMissing, NamesWhatIsMissing) {
    const MissingCase& c = GetParam();
    TempDir dir;
    HostRun run = runHost(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineMissing,
    ::testing::Values(
        MissingCase{"render_both",
                    {"render"},
                    "render: missing arguments IN (the input sound file) and OUT (the output sound file)"},
        MissingCase{"render_output", {"render", "in.wav"}, "render: missing argument OUT (the output sound file)"},
        MissingCase{"preset_action", {"preset"}, "preset: missing argument ACTION (list, save, load or delete)"},
        MissingCase{"preset_name", {"preset", "load"}, "preset load: missing argument NAME"},
        MissingCase{"option_value", {"render", "in.wav", "out.wav", "--param"}, "option --param needs a value"},
        MissingCase{"editor_png", {"editor"}, "editor: --png FILE is required"},
        MissingCase{"help_hint", {"render", "in.wav"}, "run 'tamberly-host render --help' for the options"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

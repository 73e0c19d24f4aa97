// Every command the README's tamberly-host section shows runs, in order, as
// typed there: in a folder holding the files it names, against the built bundle.

#include "HostRunner.h"

#include "lib/DemoClip.h"
#include "lib/Wav.h"

#include <gtest/gtest.h>

#include <set>

using namespace tamberly::test;

namespace {

// The command lines of the first code block under "## tamberly-host", without their comments.
std::vector<std::string> readmeCommands() {
    const std::string readme = slurp(std::string(TAMBERLY_SOURCE_DIR) + "/README.md");
    const auto section = readme.find("\n## tamberly-host\n");
    if (section == std::string::npos)
        return {};
    const auto open = readme.find("```\n", section);
    const auto close = open == std::string::npos ? open : readme.find("```", open + 4);
    if (close == std::string::npos || readme.find("\n## ", section + 1) < open)
        return {};
    std::vector<std::string> commands;
    std::istringstream lines(readme.substr(open + 4, close - open - 4));
    for (std::string line; std::getline(lines, line);) {
        if (auto hash = line.find("  #"); hash != std::string::npos)
            line.resize(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty())
            commands.push_back(line);
    }
    return commands;
}

TEST(Readme, EveryTamberlyHostCommandRuns) {
    const auto commands = readmeCommands();
    ASSERT_GE(commands.size(), 10u);
    std::set<std::string> seen;
    TempDir dir;
    tamberly::host::DemoClipSettings clip;
    clip.seconds = 0.5;
    tamberly::host::writeWavFloat(dir / "in.wav", tamberly::host::makeDemoClip(clip).audio);
    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "first.wav", "--param", "Input=-3", "--state-out",
                            dir / "project.state"})
                  .status,
              0);

    const std::string host = "tamberly-host ";
    for (const auto& command : commands) {
        ASSERT_EQ(command.rfind(host, 0), 0u) << "not a tamberly-host command: " << command;
        // The bundle is the built one: --bundle goes after the command's name.
        std::string rest = command.substr(host.size());
        const auto space = rest.find(' ');
        const std::string name = rest.substr(0, space);
        seen.insert(name);
        if (name.rfind("--", 0) != 0)
            rest.insert(space == std::string::npos ? rest.size() : space,
                        " --bundle " + shellQuote(TAMBERLY_BUNDLE_DIR));
        const std::string line = "cd " + shellQuote(dir.path.string()) +
                                 " && XDG_DATA_HOME=" + shellQuote(dir / "data") + " " +
                                 shellQuote(std::string(TAMBERLY_BINARY_DIR) + "/tamberly-host") + " " + rest +
                                 " </dev/null >>" + shellQuote(dir / ".log") + " 2>&1";
        // A command that reads standard input brings its own redirection.
        const std::string run = command.find(" < ") != std::string::npos
                                    ? line.substr(0, line.rfind(" </dev/null")) + " 2>>" + shellQuote(dir / ".log")
                                    : line;
        EXPECT_EQ(std::system(run.c_str()), 0) << command << "\n" << slurp(dir / ".log");
    }
    for (const char* name : {"info", "render", "preset", "editor", "demo", "--version"})
        EXPECT_TRUE(seen.count(name)) << "the README shows no '" << name << "' command";
    // What the commands said they would leave is there.
    for (const char* file : {"info.json", "out.wav", "out.flac", "after.state", "piped.wav", "live.state", "editor.png",
                             "out/demo-output.wav"})
        EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
}

} // namespace

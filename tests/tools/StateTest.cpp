// States the plug-in cannot read stop every command that takes --state-in,
// and a refused state changes nothing in the plug-in.

#include "HostRunner.h"

#include "lib/DemoClip.h"
#include "lib/HostError.h"
#include "lib/Session.h"
#include "lib/Wav.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tamberly::test;

namespace {

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A folder holding a short input, a good state (Input -6.5 dB) and the bad ones.
struct StateFiles {
    TempDir dir;
    std::string good;
    StateFiles() {
        tamberly::host::DemoClipSettings clip;
        clip.seconds = 0.05;
        tamberly::host::writeWavFloat(dir / "in.wav", tamberly::host::makeDemoClip(clip).audio);
        HostRun run = runHost(dir, {"render", dir / "in.wav", dir / "first.wav", "--param", "Input=-6.5", "--state-out",
                                    dir / "good.state"});
        EXPECT_EQ(run.status, 0) << run.err;
        good = slurp(dir / "good.state");
        writeBytes(dir / "text.state", "Input = -6.5 dB\nOutput = 0 dB\nthis is a note, not a state\n");
        writeBytes(dir / "cut.state", good.substr(0, 20));
        writeBytes(dir / "empty.state", "");
        writeBytes(dir / "longer.state", good + "more");
        writeBytes(dir / "sound.wav", slurp(dir / "in.wav"));
    }
};

struct RefusedCase {
    const char* name;
    const char* file;
    const char* message;
};

class RefusedState : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedState, StopsRenderPresetSaveAndEditor) {
    const RefusedCase& c = GetParam();
    StateFiles f;
    const std::string state = f.dir / c.file;

    HostRun render = runHost(f.dir, {"render", f.dir / "in.wav", f.dir / "out.wav", "--state-in", state});
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find(c.message), std::string::npos) << render.err;
    EXPECT_FALSE(std::filesystem::exists(f.dir / "out.wav"));

    HostRun save = runHost(f.dir, {"preset", "save", "y", "--state-in", state});
    EXPECT_EQ(save.status, 1);
    EXPECT_NE(save.err.find(c.message), std::string::npos) << save.err;
    EXPECT_EQ(save.out.find("saved"), std::string::npos) << save.out;
    EXPECT_EQ(runHost(f.dir, {"preset", "load", "y"}).status, 1);

    HostRun editor = runHost(f.dir, {"editor", "--png", f.dir / "e.png", "--state-in", state});
    EXPECT_EQ(editor.status, 1);
    EXPECT_NE(editor.err.find(c.message), std::string::npos) << editor.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedState,
    ::testing::Values(RefusedCase{"text_file", "text.state", "the plug-in refused the state in"},
                      RefusedCase{"cut_to_20_bytes", "cut.state", "the plug-in refused the state in"},
                      RefusedCase{"bytes_after_the_state", "longer.state", "the plug-in refused the state in"},
                      RefusedCase{"a_sound_file", "sound.wav", "the plug-in refused the state in"},
                      RefusedCase{"empty_file", "empty.state", "is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedState, LeavesThePluginAsItWas) {
    StateFiles f;
    tamberly::host::Session session(TAMBERLY_BUNDLE_DIR);
    auto& plugin = *session.plugin;
    const std::vector<char> good(f.good.begin(), f.good.end());
    plugin.setState(good);
    ASSERT_EQ(plugin.getState(), good);
    for (const char* bad : {"text.state", "cut.state", "longer.state"}) {
        const std::string bytes = slurp(f.dir / bad);
        EXPECT_THROW(plugin.setState({bytes.begin(), bytes.end()}), tamberly::host::HostError) << bad;
        EXPECT_EQ(plugin.getState(), good) << bad;
    }
}

} // namespace

#include "HostRunner.h"

#include "lib/DemoClip.h"
#include "lib/Wav.h"

#include <gtest/gtest.h>

using namespace tamberly::test;

namespace {

TEST(HostPreset, SavedByNameThenLoadedGivesTheSameState) {
    TempDir dir;
    tamberly::host::DemoClipSettings clip;
    clip.seconds = 0.05;
    tamberly::host::writeWavFloat(dir / "in.wav", tamberly::host::makeDemoClip(clip).audio);
    ASSERT_EQ(runHost(dir, {"render", dir / "in.wav", dir / "out.wav", "--param", "Input=-6.5", "--param",
                            "High-Pass Slope=48 dB/oct", "--state-out", dir / "set.state"})
                  .status,
              0);

    HostRun save = runHost(dir, {"preset", "save", "Lead vocal", "--state-in", dir / "set.state"});
    ASSERT_EQ(save.status, 0) << save.err;
    HostRun list = runHost(dir, {"preset", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Lead vocal\n"), std::string::npos) << list.out;

    HostRun load = runHost(dir, {"preset", "load", "Lead vocal", "--state-out", dir / "loaded.state"});
    ASSERT_EQ(load.status, 0) << load.err;
    EXPECT_NE(load.out.find("Input = -6.5 dB"), std::string::npos) << load.out;
    EXPECT_EQ(slurp(dir / "loaded.state"), slurp(dir / "set.state"));
}

TEST(HostPreset, UnknownNameAndMisuseFail) {
    TempDir dir;
    HostRun missing = runHost(dir, {"preset", "load", "Nobody saved this"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("could not load 'Nobody saved this'"), std::string::npos) << missing.err;
    EXPECT_EQ(runHost(dir, {"preset", "save"}).status, 2);
    EXPECT_EQ(runHost(dir, {"preset", "rename", "a"}).status, 2);
    EXPECT_EQ(runHost(dir, {"preset", "load", "a", "--state-in", dir / "x"}).status, 2);
}

// Every preset command in turn, as a user would type them, in a fresh data folder.
TEST(HostPreset, ListSaveReplaceLoadRenderAndDelete) {
    TempDir dir;
    tamberly::host::DemoClipSettings clip;
    clip.seconds = 0.05;
    tamberly::host::writeWavFloat(dir / "in.wav", tamberly::host::makeDemoClip(clip).audio);
    auto render = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"render", dir / "in.wav", dir / "out.wav"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runHost(dir, args);
    };
    ASSERT_EQ(render({"--param", "Input=-6.5", "--param", "Air=40", "--state-out", dir / "vox.state"}).status, 0);
    ASSERT_EQ(render({"--param", "Input=3", "--state-out", dir / "loud.state"}).status, 0);

    HostRun fresh = runHost(dir, {"preset", "list"});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.out, "factory  Live vocals\n");

    HostRun saved = runHost(dir, {"preset", "save", "My vox", "--state-in", dir / "vox.state"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "saved user preset 'My vox'\n");
    EXPECT_EQ(runHost(dir, {"preset", "list"}).out, "factory  Live vocals\nuser     My vox\n");

    // An existing name needs --force; a factory name is never taken.
    HostRun again = runHost(dir, {"preset", "save", "My vox", "--state-in", dir / "loud.state"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("a user preset 'My vox' exists; add --force to replace it"), std::string::npos)
        << again.err;
    for (auto force : {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
        std::vector<std::string> args = {"preset", "save", "Live vocals", "--state-in", dir / "loud.state"};
        args.insert(args.end(), force.begin(), force.end());
        HostRun factory = runHost(dir, args);
        EXPECT_EQ(factory.status, 1);
        EXPECT_NE(factory.err.find("'Live vocals' is a factory preset"), std::string::npos) << factory.err;
    }
    HostRun unchanged = runHost(dir, {"preset", "load", "My vox", "--state-out", dir / "check.state"});
    ASSERT_EQ(unchanged.status, 0) << unchanged.err;
    EXPECT_EQ(slurp(dir / "check.state"), slurp(dir / "vox.state"));

    HostRun replaced = runHost(dir, {"preset", "save", "My vox", "--state-in", dir / "loud.state", "--force"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "replaced user preset 'My vox'\n");
    ASSERT_EQ(runHost(dir, {"preset", "load", "My vox", "--state-out", dir / "check.state"}).status, 0);
    EXPECT_EQ(slurp(dir / "check.state"), slurp(dir / "loud.state"));
    ASSERT_EQ(runHost(dir, {"preset", "save", "My vox", "--state-in", dir / "vox.state", "--force"}).status, 0);

    // Without --state-out, load says what the preset sets and that nothing was kept.
    HostRun shown = runHost(dir, {"preset", "load", "My vox"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("user preset 'My vox' sets"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("  Input = -6.5 dB\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("  Air = 40 %\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("nothing was kept"), std::string::npos) << shown.out;
    HostRun factory = runHost(dir, {"preset", "load", "Live vocals"});
    ASSERT_EQ(factory.status, 0) << factory.err;
    EXPECT_NE(factory.out.find("factory preset 'Live vocals' sets"), std::string::npos) << factory.out;

    // render --preset: the preset first, then each --param.
    ASSERT_EQ(render({"--preset", "My vox", "--state-out", dir / "preset.state"}).status, 0);
    EXPECT_EQ(slurp(dir / "preset.state"), slurp(dir / "vox.state"));
    ASSERT_EQ(render({"--preset", "My vox", "--param", "Input=0", "--state-out", dir / "over.state"}).status, 0);
    ASSERT_EQ(runHost(dir, {"preset", "save", "Over", "--state-in", dir / "over.state"}).status, 0);
    HostRun over = runHost(dir, {"preset", "load", "Over"});
    EXPECT_EQ(over.out.find("Input ="), std::string::npos) << over.out;
    EXPECT_NE(over.out.find("  Air = 40 %\n"), std::string::npos) << over.out;
    std::filesystem::remove(dir / "out.wav");
    HostRun nobody = render({"--preset", "Nobody"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_NE(nobody.err.find("could not load 'Nobody'"), std::string::npos) << nobody.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));

    // delete takes user presets only.
    HostRun deleted = runHost(dir, {"preset", "delete", "My vox"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "deleted user preset 'My vox'\n");
    EXPECT_EQ(runHost(dir, {"preset", "list"}).out, "factory  Live vocals\nuser     Over\n");
    HostRun gone = runHost(dir, {"preset", "delete", "My vox"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no user preset of that name"), std::string::npos) << gone.err;
    HostRun builtIn = runHost(dir, {"preset", "delete", "Live vocals"});
    EXPECT_EQ(builtIn.status, 1);
    EXPECT_NE(builtIn.err.find("factory presets cannot be deleted"), std::string::npos) << builtIn.err;
    EXPECT_EQ(runHost(dir, {"preset", "delete"}).status, 2);
}

} // namespace

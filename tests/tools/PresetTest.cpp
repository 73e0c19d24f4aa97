#include "HostRunner.h"

#include "lib/DemoClip.h"
#include "lib/Wav.h"

#include <gtest/gtest.h>

using namespace tamberly::test;

namespace {

TEST(HostPreset, SavedByNameThenLoadedGivesTheSameState)
{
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

TEST(HostPreset, UnknownNameAndMisuseFail)
{
    TempDir dir;
    HostRun missing = runHost(dir, {"preset", "load", "Nobody saved this"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("could not load 'Nobody saved this'"), std::string::npos) << missing.err;
    EXPECT_EQ(runHost(dir, {"preset", "save"}).status, 2);
    EXPECT_EQ(runHost(dir, {"preset", "rename", "a"}).status, 2);
    EXPECT_EQ(runHost(dir, {"preset", "load", "a", "--state-in", dir / "x"}).status, 2);
}

} // namespace

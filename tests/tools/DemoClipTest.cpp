#include "lib/Analysis.h"
#include "lib/DemoClip.h"

#include <gtest/gtest.h>

namespace {

using namespace tamberly::host;

TEST(DemoClip, IsRepeatableAndHoldsAGrowingHowlOverTheVoice) {
    DemoClipSettings shortClip;
    shortClip.seconds = 2.0;
    EXPECT_EQ(makeDemoClip(shortClip).audio.channels, makeDemoClip(shortClip).audio.channels);

    DemoClip a = makeDemoClip();
    ASSERT_EQ(a.audio.channelCount(), 2);
    ASSERT_EQ(a.audio.frames(), static_cast<std::size_t>(20.0 * 48000.0));

    Level level = measureLevel(a.audio);
    EXPECT_LT(level.peakDb, -0.9);
    EXPECT_GT(level.rmsDb, -30.0);
    // Before the howl starts its band holds only voice; it then climbs steadily.
    double early = bandLevelDb(a.audio, a.howlHz, 30.0, 1.0, a.howlStartS);
    double late = bandLevelDb(a.audio, a.howlHz, 30.0, 16.0, 20.0);
    EXPECT_GT(late - early, 20.0);
    // The two channels differ (the bleed is panned) but share the voice.
    EXPECT_NE(a.audio.channels[0], a.audio.channels[1]);
}

} // namespace

#include "HostRunner.h"

#include <gtest/gtest.h>

using namespace tamberly::test;

namespace {

// Width and height from a PNG's header chunk, or {0, 0} when it is no PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {0, 0};
    auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

TEST(HostEditor, DrawsTheViewHeadlessAtTheAskedScale) {
    TempDir dir;
    HostRun run = runHost(dir, {"editor", "--png", dir / "editor.png", "--scale", "1.5", "--param", "Input=6",
                                "--click", "270,238", "--drag", "100,100:120,140"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto size = pngSize(slurp(dir / "editor.png"));
    EXPECT_EQ(size.first, 813u); // 542 x 476 at 1.5
    EXPECT_EQ(size.second, 714u);
}

TEST(HostEditor, RefusesBadEventsAndTypingWithoutATextEntry) {
    TempDir dir;
    EXPECT_EQ(runHost(dir, {"editor"}).status, 2);
    EXPECT_EQ(runHost(dir, {"editor", "--png", dir / "e.png", "--click", "12"}).status, 2);
    EXPECT_EQ(runHost(dir, {"editor", "--png", dir / "e.png", "--scale", "9"}).status, 2);
    for (const char* outside : {"99999,99999", "-1,10", "542,10", "10,476"}) {
        HostRun click = runHost(dir, {"editor", "--png", dir / "e.png", "--click", outside});
        EXPECT_EQ(click.status, 2) << outside;
        EXPECT_NE(click.err.find("is outside the canvas (542 x 476 design units"), std::string::npos) << click.err;
    }
    EXPECT_EQ(runHost(dir, {"editor", "--png", dir / "e.png", "--drag", "10,10:10,900"}).status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "e.png"));
    EXPECT_EQ(runHost(dir, {"editor", "--png", dir / "e.png", "--scale", "2", "--click", "541,475"}).status, 0);
    HostRun typed = runHost(dir, {"editor", "--png", dir / "e.png", "--type", "hello"});
    EXPECT_EQ(typed.status, 1);
    EXPECT_NE(typed.err.find("no text entry is open"), std::string::npos) << typed.err;
}

} // namespace

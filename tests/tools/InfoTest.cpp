#include "HostRunner.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tamberly::test;

namespace {

struct Row {
    unsigned id;
    std::string title, units, flags, text;
    int steps;
};

// Parameter rows: ID, "title", "units", default, plain, steps, flags, "default text".
std::vector<Row> parameterRows(const std::string& out)
{
    static const std::regex row(R"re(^\s+(\d+)\s+"([^"]*)"\s+"([^"]*)"\s+\S+\s+\S+\s+(\d+)\s+(\S+)\s+"([^"]*)"\s*$)re");
    std::vector<Row> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            rows.push_back({static_cast<unsigned>(std::stoul(m[1])), m[2], m[3], m[5], m[6], std::stoi(m[4])});
    }
    return rows;
}

TEST(HostInfo, ListsTheClassAnd24ParametersPlusBypass)
{
    TempDir dir;
    HostRun run = runHost(dir, {"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("classes        1\n"), std::string::npos);
    EXPECT_NE(run.out.find("\"Tamberly\""), std::string::npos);
    EXPECT_NE(run.out.find("category       \"Audio Module Class\""), std::string::npos);
    EXPECT_NE(run.out.find("subcategories  \"Fx|Dynamics\""), std::string::npos);
    EXPECT_NE(run.out.find("version        \"0.13.0\""), std::string::npos);
    EXPECT_NE(run.out.find("class id       F2AEE70D 00DE4F4E 426B6D72 546D6279"), std::string::npos);
    EXPECT_NE(run.out.find("parameters     25 (24 plus the host bypass)"), std::string::npos);

    auto rows = parameterRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << run.out;
    for (unsigned i = 0; i < 24; ++i)
        EXPECT_EQ(rows[i].id, i);
    EXPECT_EQ(rows[0].title, "Input");
    EXPECT_EQ(rows[0].units, "dB");
    EXPECT_EQ(rows[0].text, "0.0");
    EXPECT_EQ(rows[9].title, "(unused)");
    EXPECT_EQ(rows[9].flags.find("automatable"), std::string::npos);
    EXPECT_EQ(rows[23].title, "Low-Pass Slope");
    EXPECT_EQ(rows[23].steps, 5);
    EXPECT_EQ(rows[23].text, "24 dB/oct");
    EXPECT_EQ(rows[24].title, "Bypass");
    EXPECT_NE(rows[24].flags.find("bypass"), std::string::npos);
    int automatable = 0;
    for (unsigned i = 0; i < 24; ++i)
        automatable += rows[i].flags.find("automatable") != std::string::npos;
    EXPECT_EQ(automatable, 23);
}

TEST(HostInfo, UnknownCommandAndOptionAreUsageErrors)
{
    TempDir dir;
    EXPECT_EQ(runHost(dir, {"frobnicate"}, false).status, 2);
    HostRun run = runHost(dir, {"info", "--colour", "red"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown option --colour"), std::string::npos);
    EXPECT_EQ(runHost(dir, {"info", "--bundle", dir / "nothing.vst3"}, false).status, 1);
}

TEST(HostDemo, WritesTheClipAndItsRenderingAndSummarises)
{
    TempDir dir;
    HostRun run = runHost(dir, {"demo", "--out-dir", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/demo-input.wav"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/demo-output.wav"));
    EXPECT_NE(run.out.find(dir / "out/demo-output.wav"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "out/demo.state"));
    // The clip runs through the factory preset, DE-BLEED on.
    EXPECT_NE(run.out.find("factory preset \"Live vocals\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Bleed Reduction = 26 %"), std::string::npos) << run.out;
    // The chain's DE-FEEDBACK must catch the clip's howl behind DE-BLEED: its band ends well below the input's.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex(R"(change\s+\S+ dB\s+\S+ dB\s+(-?[0-9.]+) dB)"))) << run.out;
    EXPECT_LT(std::stod(m[1]), -20.0) << run.out;
    EXPECT_NE(run.out.find("the howl band is held down from"), std::string::npos) << run.out;
}

} // namespace

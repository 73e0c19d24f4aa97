#include "HostRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace tamberly::test;

namespace {

struct Row {
    unsigned id;
    std::string title, units, flags, text;
    int steps;
    std::string range, defaultPlain, step, choices;
};

// Parameter rows: ID, "title", "units", range, default, step, steps, flags,
// "default text"; a stepped parameter's row is followed by its choices.
std::vector<Row> parameterRows(const std::string& out) {
    static const std::regex row(
        R"re(^\s+(\d+)\s+"([^"]*)"\s+"([^"]*)"\s+(\S+)\s+(\S+)\s+(\S+)\s+(\d+)\s+(\S+)\s+"([^"]*)"\s*$)re");
    static const std::regex choices(R"re(^\s+choices (.*)$)re");
    std::vector<Row> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            rows.push_back({static_cast<unsigned>(std::stoul(m[1])), m[2], m[3], m[8], m[9], std::stoi(m[7]), m[4],
                            m[5], m[6], ""});
        else if (!rows.empty() && std::regex_match(line, m, choices))
            rows.back().choices = m[1];
    }
    return rows;
}

TEST(HostInfo, ListsTheClassAnd24ParametersPlusBypass) {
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
    // The identity's fields: the class's vendor is the factory's, and it gives no e-mail.
    EXPECT_NE(run.out.find(
                  "factory        vendor \"Brackmoore\", url \"https://brackmoore.com/tamberly\", e-mail (none given)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("vendor         \"Brackmoore\" (the factory's)"), std::string::npos) << run.out;

    auto rows = parameterRows(run.out);
    ASSERT_EQ(rows.size(), 25u) << run.out;
    for (unsigned i = 0; i < 24; ++i) EXPECT_EQ(rows[i].id, i);
    EXPECT_EQ(rows[0].title, "Input");
    EXPECT_EQ(rows[0].units, "dB");
    EXPECT_EQ(rows[0].text, "0.0");
    // Range, default and step are plain values in the parameter's units.
    EXPECT_EQ(rows[0].range, "-24..24");
    EXPECT_EQ(rows[0].defaultPlain, "0");
    EXPECT_EQ(rows[0].step, "-");
    EXPECT_EQ(rows[4].title, "High-Pass");
    EXPECT_EQ(rows[4].range, "20..1000");
    EXPECT_EQ(rows[4].defaultPlain, "20");
    EXPECT_EQ(rows[13].range, "-80..0");
    EXPECT_EQ(rows[13].defaultPlain, "-50");
    EXPECT_EQ(rows[9].title, "(unused)");
    EXPECT_EQ(rows[9].flags.find("automatable"), std::string::npos);
    EXPECT_EQ(rows[23].title, "Low-Pass Slope");
    EXPECT_EQ(rows[23].steps, 5);
    EXPECT_EQ(rows[23].text, "24 dB/oct");
    EXPECT_EQ(rows[23].range, "0..5");
    EXPECT_EQ(rows[23].defaultPlain, "3");
    EXPECT_EQ(rows[23].step, "1");
    EXPECT_EQ(rows[23].choices,
              "0 \"6 dB/oct\", 1 \"12 dB/oct\", 2 \"18 dB/oct\", 3 \"24 dB/oct\", 4 \"36 dB/oct\", 5 \"48 dB/oct\"");
    EXPECT_EQ(rows[21].choices, "0 \"Low\", 1 \"High\"");
    EXPECT_EQ(rows[0].choices, "");
    EXPECT_EQ(rows[24].title, "Bypass");
    EXPECT_NE(rows[24].flags.find("bypass"), std::string::npos);
    int automatable = 0;
    for (unsigned i = 0; i < 24; ++i) automatable += rows[i].flags.find("automatable") != std::string::npos;
    EXPECT_EQ(automatable, 23);
}

// The JSON form holds the same fields; python3 (installed with the build's
// packages) reads it back as a reader of the format would.
TEST(HostInfo, JsonHasTheSameFieldsPerParameter) {
    TempDir dir;
    HostRun run = runHost(dir, {"info", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ofstream(dir / "info.json") << run.out;
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "p=d['parameters']\n"
        "print(len(p), d['factory']['vendor'], d['classes'][0]['vendor'], repr(d['factory']['email']))\n"
        "for i in (0, 4, 9, 23, 24):\n"
        "  q=p[i]\n"
        "  print(q['id'], q['title'], q['units'], q['min'], q['max'], q['default'], q['step'], q['stepCount'],\n"
        "        '|'.join(q['choices']), ','.join(q['flags']), '|'.join(q['unitForms']), q['defaultText'])\n";
    std::ofstream(dir / "read.py") << script;
    const std::string cmd = "python3 " + shellQuote(dir / "read.py") + " " + shellQuote(dir / "info.json") + " > " +
                            shellQuote(dir / "read.txt") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir / "read.txt");
    EXPECT_EQ(slurp(dir / "read.txt"), "25 Brackmoore Brackmoore ''\n"
                                       "0 Input dB -24 24 0 None 0  automatable dB 0.0\n"
                                       "4 High-Pass Hz 20 1000 20 None 0  automatable Hz|kHz 20.0\n"
                                       "9 (unused)  0 1 0 1 1 off|on   off\n"
                                       "23 Low-Pass Slope  0 5 3 1 5 6 dB/oct|12 dB/oct|18 dB/oct|24 dB/oct|36 "
                                       "dB/oct|48 dB/oct automatable,list  24 dB/oct\n"
                                       "1651532147 Bypass  0 1 0 1 1 off|on automatable,bypass  off\n");
}

TEST(HostInfo, UnknownCommandAndOptionAreUsageErrors) {
    TempDir dir;
    EXPECT_EQ(runHost(dir, {"frobnicate"}, false).status, 2);
    HostRun run = runHost(dir, {"info", "--colour", "red"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown option --colour"), std::string::npos);
    EXPECT_EQ(runHost(dir, {"info", "--bundle", dir / "nothing.vst3"}, false).status, 1);
}

TEST(HostDemo, WritesTheClipAndItsRenderingAndSummarises) {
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

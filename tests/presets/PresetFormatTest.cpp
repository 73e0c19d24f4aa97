#include "presets/FactoryPresets.h"
#include "presets/PresetFormat.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace brackmoore::presets;
using brackmoore::offline::kPresetFormat;
using tamberly::test::nameWords;

namespace {

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Base64Case {
    std::string raw;
    std::string encoded;
};

TEST(Base64, EncodesAndDecodesTheRfcExamples) {
    const Base64Case cases[] = {
        {"", ""},        {"a", "YQ=="},          {"ab", "YWI="},
        {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toBase64(bytes(c.raw)), c.encoded);
        std::vector<std::uint8_t> out{1, 2, 3};
        EXPECT_TRUE(fromBase64(c.encoded, out)) << c.encoded;
        EXPECT_EQ(out, bytes(c.raw));
    }
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(fromBase64("QR==", out)); // stray low bits are allowed
    EXPECT_EQ(out, bytes("A"));
}

TEST(Base64, RefusesMalformedText) {
    for (const std::string bad : {"YQ=A", "Y===", "=YWI", "YWJ", "YWJjY", "YW J", "YW-_", "YQ==YWJj", "YWJj\n"}) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(fromBase64(bad, out)) << bad;
    }
}

const std::vector<std::uint8_t> kState{0x31, 0x53, 0x56, 0x51, 0x05, 0x00, 0xff};

TEST(PresetText, IsTheHeaderNameAndBase64State) {
    EXPECT_EQ(presetText(kPresetFormat, "Lead vocal", kState),
              "Tamberly preset 1\nname=Lead vocal\nstate=MVNWUQUA/w==\n");
    EXPECT_EQ(presetText(kPresetFormat, "Lead\nvocal\r2", kState),
              "Tamberly preset 1\nname=Lead vocal 2\nstate=MVNWUQUA/w==\n");
    EXPECT_EQ(storedPresetName("a\r\nb"), "a  b");
}

struct ParseCase {
    std::string text;
    bool ok;
    std::string name;  // when ok
    std::string error; // when not
};

class ParsePreset : public testing::TestWithParam<ParseCase> {};

TEST_P(ParsePreset, ReadsTolerantlyAndReportsWhatIsWrong) {
    const ParseCase& c = GetParam();
    std::istringstream in(c.text);
    SavedPreset preset{"old", {9}, "/old"};
    std::string error = "untouched";
    ASSERT_EQ(parsePreset(kPresetFormat, in, preset, error, "x.tmbpreset"), c.ok);
    if (c.ok) {
        EXPECT_EQ(preset.name, c.name);
        EXPECT_EQ(preset.state, bytes("abc"));
        EXPECT_TRUE(preset.path.empty());
        EXPECT_EQ(error, "untouched");
    } else {
        EXPECT_EQ(error, c.error);
    }
}

const std::string kNot = "not an Tamberly preset: x.tmbpreset";
const std::string kNoState = "the preset has no readable state: x.tmbpreset";

INSTANTIATE_TEST_SUITE_P(
    Table, ParsePreset,
    testing::Values(ParseCase{"Tamberly preset 1\nname=Lead\nstate=YWJj\n", true, "Lead", ""},
                    ParseCase{"Tamberly preset 1\r\nname=Lead\r\nstate=YWJj\r\n", true, "Lead", ""},
                    ParseCase{"Tamberly preset 1\nstate=YWJj\nname=a=b", true, "a=b", ""},
                    ParseCase{"Tamberly preset 1\nnoise\nName=X\nSTATE=zz\nname=A\nname=B\nstate=YWJj\n", true, "B",
                              ""},
                    ParseCase{"Tamberly preset 1\nstate=YWJjY\nstate=YWJj\n", true, "", ""},
                    ParseCase{"Tamberly preset 1\nstate=YWJj\nstate=YWJjY\n", false, "", kNoState},
                    ParseCase{"Tamberly preset 1\n", false, "", kNoState},
                    ParseCase{"Tamberly preset 1\nname=A\nstate=\n", false, "", kNoState},
                    ParseCase{"Tamberly preset 1 \nstate=YWJj\n", false, "", kNot},
                    ParseCase{"tamberly preset 1\nstate=YWJj\n", false, "", kNot},
                    ParseCase{"Tamberly preset 2\nstate=YWJj\n", false, "", kNot},
                    ParseCase{"\xEF\xBB\xBFTamberly preset 1\nstate=YWJj\n", false, "", kNot},
                    ParseCase{"", false, "", kNot}),
    [](const testing::TestParamInfo<ParseCase>& info) {
        return (info.param.ok ? "reads_" + nameWords(info.param.name) : "refuses_" + nameWords(info.param.error)) +
               "_" + std::to_string(info.index);
    });

TEST(ParsePreset, AWrongHeaderLeavesThePresetAlone) {
    std::istringstream in("Other\nname=X\nstate=YWJj\n");
    SavedPreset preset{"old", {9}, "/old"};
    std::string error;
    EXPECT_FALSE(parsePreset(kPresetFormat, in, preset, error, "l"));
    EXPECT_EQ(preset.name, "old");
    EXPECT_EQ(preset.state, std::vector<std::uint8_t>{9});
}

} // namespace

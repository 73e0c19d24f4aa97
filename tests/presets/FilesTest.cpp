#include "presets/Files.h"
#include "presets/SupportFolder.h"
#include "os/AppSupportPath.h"

#include "presets/TestFolder.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace brackmoore;
using tamberly::test::nameWords;
using tamberly::test::ScopedEnv;
using tamberly::test::TestFolder;

namespace {

struct NameCase {
    std::string name;
    std::string expected;
};

class PathForName : public testing::TestWithParam<NameCase> {};

TEST_P(PathForName, GivesTheSafeFileName) {
    const fs::path p = files::pathForName("/presets", GetParam().name, ".tmbpreset", "Preset");
    EXPECT_EQ(p.parent_path(), fs::path("/presets"));
    EXPECT_EQ(p.filename().string(), GetParam().expected);
}

const std::string k81(81, 'x');
// 79 ASCII bytes, then a two-byte character at 79..80.
const std::string kSplit = std::string(79, 'y') + "\xC3\xA9" + "zz";

INSTANTIATE_TEST_SUITE_P(
    Table, PathForName,
    testing::Values(NameCase{"a/b:c", "a-b-c.tmbpreset"}, NameCase{"q\"*<>?\\|", "q-------.tmbpreset"},
                    NameCase{k81, std::string(80, 'x') + ".tmbpreset"},
                    NameCase{kSplit, std::string(79, 'y') + ".tmbpreset"}, NameCase{"", "Preset.tmbpreset"},
                    NameCase{"  ..  ", "Preset.tmbpreset"}, NameCase{" .Lead vocal. ", "Lead vocal.tmbpreset"},
                    NameCase{"nul", "nul-.tmbpreset"}, NameCase{"aux.take2", "aux.take2-.tmbpreset"},
                    NameCase{"Lpt3.live", "Lpt3.live-.tmbpreset"}, NameCase{"COM0", "COM0.tmbpreset"},
                    NameCase{"COM10", "COM10.tmbpreset"}, NameCase{"CONSOLE", "CONSOLE.tmbpreset"},
                    NameCase{"a\tb\nc", "a-b-c.tmbpreset"}, NameCase{"Caf\xC3\xA9 \x7F", "Caf\xC3\xA9 \x7F.tmbpreset"}),
    [](const testing::TestParamInfo<NameCase>& info) {
        return nameWords(info.param.name) + "_" + std::to_string(info.index);
    });

class FilesTest : public testing::Test {
protected:
    TestFolder folder;
    fs::path dir() const { return folder.data() / "files"; }
};

TEST_F(FilesTest, ListsOnlyRegularFilesWithTheExactExtension) {
    fs::create_directories(dir() / "x.tmbpreset");
    tamberly::test::writeAll(dir() / "a.tmbpreset", "a");
    tamberly::test::writeAll(dir() / "Mix.TMBPRESET", "b");
    tamberly::test::writeAll(dir() / ".tmbpreset", "c");
    tamberly::test::writeAll(dir() / "b.tmbpreset.partial", "d");
    tamberly::test::writeAll(folder.data() / "outside", "e");
    fs::create_symlink(folder.data() / "outside", dir() / "link.tmbpreset");
    fs::create_symlink(folder.data() / "missing", dir() / "broken.tmbpreset");
    fs::create_directory_symlink(dir() / "x.tmbpreset", dir() / "dirlink.tmbpreset");

    auto found = files::filesWithExtension(dir(), ".tmbpreset");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<fs::path>{dir() / "a.tmbpreset", dir() / "link.tmbpreset"}));
}

TEST_F(FilesTest, ListingSomethingThatIsNotAFolderGivesNothing) {
    tamberly::test::writeAll(dir() / "file", "x");
    EXPECT_TRUE(files::filesWithExtension(dir() / "missing", ".tmbpreset").empty());
    EXPECT_TRUE(files::filesWithExtension(dir() / "file", ".tmbpreset").empty());
    EXPECT_TRUE(files::filesWithExtension("", ".tmbpreset").empty());
    EXPECT_TRUE(files::filesWithExtension(".", ".cpp").empty());
}

TEST_F(FilesTest, ReplaceFileWritesExactBytesAndLeavesNoTemporary) {
    const fs::path target = dir() / "deep" / "Live vocals.tmbpreset";
    std::string error = "untouched";
    const std::string contents("line\r\n\0binary\n", 14);
    ASSERT_TRUE(files::replaceFile(target, contents, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(tamberly::test::readAll(target), contents);

    ASSERT_TRUE(files::replaceFile(target, "second", error));
    EXPECT_EQ(tamberly::test::readAll(target), "second");
    EXPECT_EQ(tamberly::test::countEntries(target.parent_path()), 1u);
}

TEST_F(FilesTest, ReplaceFileReplacesALinkInsteadOfWritingThroughIt) {
    const fs::path other = folder.data() / "other.txt";
    tamberly::test::writeAll(other, "keep me");
    fs::create_directories(dir());
    fs::create_symlink(other, dir() / "target");
    std::string error;
    ASSERT_TRUE(files::replaceFile(dir() / "target", "new", error));
    EXPECT_EQ(tamberly::test::readAll(other), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir() / "target"));
    EXPECT_EQ(tamberly::test::readAll(dir() / "target"), "new");
}

TEST_F(FilesTest, ReplaceFileFailuresReportThePathAndLeaveNothing) {
    tamberly::test::writeAll(dir() / "blocker", "a file where a folder should be");
    const fs::path target = dir() / "blocker" / "sub" / "p.tmbpreset";
    std::string error;
    EXPECT_FALSE(files::replaceFile(target, "x", error));
    EXPECT_EQ(error, "could not write " + target.string());
    EXPECT_EQ(tamberly::test::countEntries(dir()), 1u);

    // A folder in the target's place: the rename fails, the temporary goes.
    fs::create_directories(dir() / "taken.tmbpreset");
    EXPECT_FALSE(files::replaceFile(dir() / "taken.tmbpreset", "x", error));
    EXPECT_EQ(tamberly::test::countEntries(dir()), 2u);
}

TEST_F(FilesTest, RelativePathsAreRefusedSoTheCurrentFolderIsNeverWritten) {
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir());
    fs::current_path(dir());
    std::string error;
    EXPECT_FALSE(files::replaceFile("Preset.tmbpreset", "x", error));
    EXPECT_EQ(error, "could not write Preset.tmbpreset");
    tamberly::test::writeAll(dir() / "Keep.tmbpreset", "x");
    EXPECT_FALSE(files::deleteNamedFile("Keep.tmbpreset", error));
    EXPECT_FALSE(files::readRegularFile("Keep.tmbpreset", 100).has_value());
    fs::current_path(cwd);
    EXPECT_EQ(tamberly::test::countEntries(dir()), 1u);
}

TEST_F(FilesTest, DeleteRemovesFilesOnly) {
    tamberly::test::writeAll(dir() / "a.tmbpreset", "x");
    fs::create_directories(dir() / "b.tmbpreset");
    std::string error;
    EXPECT_TRUE(files::deleteNamedFile(dir() / "a.tmbpreset", error));
    EXPECT_FALSE(fs::exists(dir() / "a.tmbpreset"));

    EXPECT_FALSE(files::deleteNamedFile(dir() / "a.tmbpreset", error));
    EXPECT_EQ(error, "could not delete a.tmbpreset");
    EXPECT_FALSE(files::deleteNamedFile(dir() / "b.tmbpreset", error));
    EXPECT_TRUE(fs::is_directory(dir() / "b.tmbpreset"));
}

TEST_F(FilesTest, ReadRegularFileRefusesFifosFoldersAndLargeFiles) {
    fs::create_directories(dir());
    ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
    tamberly::test::writeAll(dir() / "ten", "0123456789");
    fs::create_symlink(dir() / "ten", dir() / "link");

    EXPECT_FALSE(files::readRegularFile(dir() / "fifo", 100).has_value());
    EXPECT_FALSE(files::readRegularFile(dir(), 100).has_value());
    EXPECT_FALSE(files::readRegularFile(dir() / "missing", 100).has_value());
    EXPECT_FALSE(files::readRegularFile(dir() / "ten", 9).has_value());
    EXPECT_EQ(files::readRegularFile(dir() / "ten", 10), "0123456789");
    EXPECT_EQ(files::readRegularFile(dir() / "link", 10), "0123456789");
}

struct FolderCase {
    const char* xdg;
    const char* home;
    std::string expected;
};

TEST(SupportFolder, FollowsTheXdgConvention) {
    const FolderCase cases[] = {
        {"/data/x", "/home/u", "/data/x"},
        {"relative", "/home/u", "/home/u/.local/share"},
        {"", "/home/u/", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {"relative", "also-relative", ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(iplug::AppSupportPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(SupportFolder, NamesThePerUserFilesAndIsEmptyWithoutAFolder) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(files::supportDirectory(), fs::path("/data/Tamberly"));
        EXPECT_EQ(files::presetsDirectory(), fs::path("/data/Tamberly/presets"));
        EXPECT_EQ(files::preferencesFile(), fs::path("/data/Tamberly/preferences.ini"));
        EXPECT_EQ(files::logsDirectory(), fs::path("/data/Tamberly/logs"));
        EXPECT_EQ(files::updatesDirectory("/data"), fs::path("/data/Brackmoore/updates"));
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_TRUE(files::supportDirectory().empty());
    EXPECT_TRUE(files::presetsDirectory().empty());
    EXPECT_TRUE(files::preferencesFile().empty());
    EXPECT_TRUE(files::logsDirectory().empty());
    EXPECT_TRUE(files::updatesDirectory("").empty());
    EXPECT_TRUE(files::updatesDirectory("relative").empty());
}

} // namespace

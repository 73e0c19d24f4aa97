#include "presets/Preferences.h"
#include "presets/SupportFolder.h"

#include "presets/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using brackmoore::plugin::Preferences;
using tamberly::test::TestFolder;

namespace {

const std::string kComment = "# Tamberly preferences. Belongs to this machine, not to any project.\n";

TEST(Preferences, SavesExactlyTheTwoLines) {
    TestFolder folder;
    const fs::path file = brackmoore::files::preferencesFile();
    tamberly::test::writeAll(file, "# mine\nlogging=0\nextra=1\n");

    Preferences on;
    on.logging = true;
    on.save(file);
    EXPECT_EQ(tamberly::test::readAll(file), kComment + "logging=1\n");
    EXPECT_EQ(tamberly::test::readAll(file).size(), 79u);

    Preferences off;
    off.save(file);
    EXPECT_EQ(tamberly::test::readAll(file), kComment + "logging=0\n");
}

TEST(Preferences, RoundTripsThroughTheSupportFolder) {
    TestFolder folder;
    for (bool value : {true, false}) {
        Preferences written;
        written.logging = value;
        written.save(brackmoore::files::preferencesFile());
        Preferences read;
        read.logging = !value;
        read.load(brackmoore::files::preferencesFile());
        EXPECT_EQ(read.logging, value);
    }
}

struct ReadCase {
    std::string text;
    bool expected;
};

TEST(Preferences, ReadsTheLoggingKeyOnly) {
    const ReadCase cases[] = {
        {"logging=1", true},
        {"logging=7\n", true},
        {"logging= 1\n", true},
        {"logging=-1\n", true},
        {"logging=1\r\n", true},
        {"a=b=c\nlogging=1\n", true},
        {"logging = 1\n", false},
        {"LOGGING=1\n", false},
        {"logging=yes\n", false},
        {"logging=true\n", false},
        {"logging=1\nlogging=0\n", false},
        {"logging=0\nlogging=2\n", true},
        {"", false},
        {std::string("\0\xff\n", 3), false},
    };
    TestFolder folder;
    const fs::path file = folder.data() / "p.ini";
    for (const auto& c : cases) {
        tamberly::test::writeAll(file, c.text);
        Preferences p;
        p.load(file);
        EXPECT_EQ(p.logging, c.expected) << c.text;
    }
}

TEST(Preferences, BadFilesReadAsTheDefault) {
    TestFolder folder;
    const fs::path dir = folder.data();
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.ini");
    tamberly::test::writeAll(dir / "huge.ini", "logging=1\n" + std::string(1 << 20, '#'));

    for (const fs::path& bad :
         {dir / "missing.ini", dir / "fifo.ini", dir / "folder.ini", dir / "huge.ini", fs::path{}}) {
        Preferences p;
        p.load(bad);
        EXPECT_FALSE(p.logging) << bad;
    }
    // The record keeps what it held.
    Preferences kept;
    kept.logging = true;
    kept.load(dir / "missing.ini");
    EXPECT_TRUE(kept.logging);
}

TEST(Preferences, WithoutASupportFolderNothingIsWritten) {
    TestFolder folder;
    tamberly::test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    tamberly::test::ScopedEnv home("HOME", nullptr);
    const fs::path cwd = fs::current_path();
    fs::current_path(folder.data());
    Preferences p;
    p.logging = true;
    p.save(brackmoore::files::preferencesFile());
    p.load(brackmoore::files::preferencesFile());
    fs::current_path(cwd);
    EXPECT_EQ(tamberly::test::countEntries(folder.data()), 0u);
    EXPECT_TRUE(p.logging);
}

TEST(Preferences, AnUnwritableFolderLeavesTheOldFile) {
    TestFolder folder;
    const fs::path file = folder.data() / "locked" / "preferences.ini";
    Preferences on;
    on.logging = true;
    on.save(file);
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    Preferences off;
    off.save(file);
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(tamberly::test::readAll(file), kComment + "logging=1\n");
    }
}

} // namespace

#include "presets/FactoryPresets.h"
#include "presets/Files.h"
#include "presets/PresetStore.h"
#include "presets/SupportFolder.h"

#include "presets/TestFolder.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace brackmoore::presets;
using brackmoore::offline::kPresetFormat;
using tamberly::test::nameWords;
using tamberly::test::TestFolder;

namespace {

class PresetStore : public testing::Test {
protected:
    fs::path dir() const { return brackmoore::files::presetsDirectory(); }
    // A preset file written by hand, holding name (no name line when empty).
    void put(const std::string& file, const std::string& name, const std::string& state = "YWJj") {
        std::string text = "Tamberly preset 1\n";
        if (!name.empty())
            text += "name=" + name + "\n";
        tamberly::test::writeAll(dir() / file, text + "state=" + state + "\n");
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : listPresets(kPresetFormat, dir())) out.push_back(p.name);
        return out;
    }
    fs::path search(const std::string& name) const { return presetPathForName(kPresetFormat, dir(), name); }

    TestFolder folder;
};

TEST_F(PresetStore, SaveListLoadRoundTripsTheStateBytes) {
    std::vector<std::uint8_t> state(216);
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::string error;
    ASSERT_FALSE(fs::exists(dir()));
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "Vox A", state, error));
    EXPECT_EQ(tamberly::test::readAll(dir() / "Vox A.tmbpreset"),
              "Tamberly preset 1\nname=Vox A\nstate=" + toBase64(state) + "\n");

    const auto list = listPresets(kPresetFormat, dir());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Vox A");
    EXPECT_EQ(list[0].path, dir() / "Vox A.tmbpreset");

    SavedPreset loaded;
    ASSERT_TRUE(readPreset(kPresetFormat, search("Vox A"), loaded, error));
    EXPECT_EQ(loaded.state, state);

    // Saving the same name again replaces that file.
    state[0] ^= 0xff;
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "Vox A", state, error));
    ASSERT_TRUE(readPreset(kPresetFormat, search("Vox A"), loaded, error));
    EXPECT_EQ(loaded.state, state);
    EXPECT_EQ(tamberly::test::countEntries(dir()), 1u);
}

TEST_F(PresetStore, ANameWithLineBreaksIsSavedFoundAndReplacedAsOneName) {
    std::string error;
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "Lead\nvocal", {1}, error));
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "Lead\nvocal", {2}, error));
    EXPECT_EQ(names(), std::vector<std::string>{"Lead vocal"});
    SavedPreset loaded;
    ASSERT_TRUE(readPreset(kPresetFormat, search(storedPresetName("Lead\nvocal")), loaded, error));
    EXPECT_EQ(loaded.state, std::vector<std::uint8_t>{2});
}

TEST_F(PresetStore, ListsByStoredNameInByteOrder) {
    put("A.tmbpreset", "B");
    put("B.tmbpreset", "A");
    put("z.tmbpreset", "Zebra");
    put("y.tmbpreset", "apple");
    put("e.tmbpreset", "\xC3\x89"
                       "clair"); // bytes compare unsigned: after 'apple'
    put("Quiet room.tmbpreset", "");
    put("dup1.tmbpreset", "A");
    put("broken.tmbpreset", "Broken", "YWJjY");
    tamberly::test::writeAll(dir() / "foreign.tmbpreset", "something else\n");
    put("other.txt", "Other");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "A", "B", "Quiet room", "Zebra", "apple",
                                                 "\xC3\x89"
                                                 "clair"}));
    EXPECT_TRUE(listPresets(kPresetFormat, dir() / "missing").empty());
}

struct SearchCase {
    std::vector<std::pair<std::string, std::string>> files; // file name, stored name ("" none)
    std::vector<std::string> folders;
    std::string name;
    std::string expected;
};

class PresetSearch : public PresetStore, public testing::WithParamInterface<SearchCase> {};

TEST_P(PresetSearch, FindsTheFileThatBelongsToAName) {
    for (const auto& [file, name] : GetParam().files) put(file, name);
    for (const auto& f : GetParam().folders) fs::create_directories(dir() / f);
    EXPECT_EQ(search(GetParam().name), dir() / GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PresetSearch,
    testing::Values(SearchCase{{}, {}, "Lead", "Lead.tmbpreset"},
                    SearchCase{{{"Lead.tmbpreset", "Lead"}}, {}, "Lead", "Lead.tmbpreset"},
                    SearchCase{{{"A.tmbpreset", "B"}, {"B.tmbpreset", "A"}}, {}, "A", "A-1.tmbpreset"},
                    SearchCase{
                        {{"Lead.tmbpreset", "Other"}, {"Lead-2.tmbpreset", "Lead"}}, {}, "Lead", "Lead-1.tmbpreset"},
                    SearchCase{{}, {"Lead.tmbpreset"}, "Lead", "Lead-1.tmbpreset"},
                    SearchCase{{{"Quiet room.tmbpreset", ""}}, {}, "Quiet room", "Quiet room.tmbpreset"},
                    SearchCase{{{"a-b.tmbpreset", "a/b"}}, {}, "a:b", "a-b-1.tmbpreset"},
                    SearchCase{{{"Preset.tmbpreset", "x"}}, {}, "...", "Preset-1.tmbpreset"},
                    SearchCase{{{"Lead.tmbpreset", "Lead "}}, {}, "Lead", "Lead-1.tmbpreset"}),
    [](const testing::TestParamInfo<SearchCase>& info) {
        return nameWords(info.param.name) + "_gets_" + nameWords(info.param.expected) + "_" +
               std::to_string(info.index);
    });

TEST_F(PresetStore, AFifoNamedLikeAPresetIsPassedOverWithoutHanging) {
    fs::create_directories(dir());
    ASSERT_EQ(::mkfifo((dir() / "Lead.tmbpreset").c_str(), 0600), 0);
    EXPECT_EQ(search("Lead"), dir() / "Lead-1.tmbpreset");
    EXPECT_TRUE(names().empty());
    SavedPreset preset;
    std::string error;
    EXPECT_FALSE(readPreset(kPresetFormat, dir() / "Lead.tmbpreset", preset, error));
    EXPECT_EQ(error, "not an Tamberly preset: Lead.tmbpreset");
}

TEST_F(PresetStore, WhenEveryNameSlotIsTakenThereIsNoPath) {
    put("Lead.tmbpreset", "Other");
    for (int i = 1; i <= 999; ++i) put("Lead-" + std::to_string(i) + ".tmbpreset", "Other");
    EXPECT_TRUE(search("Lead").empty());

    std::string error;
    EXPECT_FALSE(writePreset(kPresetFormat, dir(), "Lead", {1, 2, 3}, error));
    EXPECT_EQ(error, "could not write " + (dir() / "Lead.tmbpreset").string());
    SavedPreset preset;
    EXPECT_FALSE(readPreset(kPresetFormat, search("Lead"), preset, error));
    EXPECT_FALSE(brackmoore::files::deleteNamedFile(search("Lead"), error));
    // Nobody else's file was touched.
    ASSERT_TRUE(readPreset(kPresetFormat, dir() / "Lead.tmbpreset", preset, error));
    EXPECT_EQ(preset.name, "Other");
    EXPECT_EQ(tamberly::test::countEntries(dir()), 1000u);
}

TEST_F(PresetStore, WithoutAPerUserFolderNothingIsListedOrWritten) {
    tamberly::test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    tamberly::test::ScopedEnv home("HOME", nullptr);
    const fs::path cwd = fs::current_path();
    fs::current_path(folder.data());
    std::string error;
    EXPECT_TRUE(dir().empty());
    EXPECT_FALSE(writePreset(kPresetFormat, dir(), "Lead", {1}, error));
    EXPECT_EQ(error, "could not write Lead.tmbpreset");
    EXPECT_TRUE(search("Lead").empty());
    EXPECT_TRUE(listPresets(kPresetFormat, dir()).empty());
    fs::current_path(cwd);
    EXPECT_EQ(tamberly::test::countEntries(folder.data()), 0u);
}

TEST_F(PresetStore, ADeletedNamedPresetIsGoneFromTheList) {
    std::string error;
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "One", {1}, error));
    ASSERT_TRUE(writePreset(kPresetFormat, dir(), "Two", {2}, error));
    ASSERT_TRUE(brackmoore::files::deleteNamedFile(search("One"), error));
    EXPECT_EQ(names(), std::vector<std::string>{"Two"});
    EXPECT_FALSE(brackmoore::files::deleteNamedFile(search("One"), error));
    EXPECT_EQ(error, "could not delete One.tmbpreset");
}

} // namespace

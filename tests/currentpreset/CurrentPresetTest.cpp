// The current preset: save, list, load, delete, the modified flag, what a
// preset may and may not change, and the host notifications of an apply.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PresetFixture.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "plugin/StateChunk.h"

using namespace tamberly::test;
using brackmoore::presets::SavedPreset;

namespace {

std::vector<std::uint8_t> stateOf(const BrackmooreDeFeedback& plug) {
    iplug::IByteChunk chunk;
    plug.SerializeState(chunk);
    return chunk.Bytes();
}

std::size_t fileCount(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

} // namespace

TEST_F(PresetTest, SaveListLoadRestoresEveryParameter) {
    const std::vector<double> saved = setAllAwayFromDefaults();
    plug.savePresetAs("Vox A");
    EXPECT_EQ(plug.presetName, "Vox A");
    EXPECT_FALSE(plug.presetIsFactory);
    EXPECT_FALSE(plug.presetModified);
    plug.savePresetAs("Vox B");
    EXPECT_EQ(plug.presetNames(), (std::vector<std::string>{"Vox A", "Vox B"}));

    resetAll();
    plug.loadPresetNamed("Vox A");
    EXPECT_EQ(plug.presetName, "Vox A");
    EXPECT_FALSE(plug.presetModified);
    for (int i = 0; i < plug.NParams(); ++i)
        EXPECT_NEAR(value(i), saved[i], std::fabs(saved[i]) * 1e-9 + 1e-12) << plug.GetParam(i)->GetName();
    EXPECT_EQ(plug.presetSnapshot, plug.parameterValues());
}

TEST_F(PresetTest, ModifiedFollowsParametersWithinTolerance) {
    struct Case {
        int param;
        double base, moved;
        bool modified;
    };
    const Case cases[] = {
        {kLowPass, 12000., 12000.01, false},
        {kLowPass, 12000., 11999.99, false},
        {kLowPass, 12000., 12000.02, true},
        {kLowPass, 12000., 11999.98, true},
        {kInput, 0., 0.9e-6, false},
        {kInput, 0., -1.1e-6, true},
        {kInput, 0., 0.1, true},
    };
    for (const Case& c : cases) {
        set(c.param, c.base);
        plug.savePresetAs("Tolerance");
        ASSERT_FALSE(plug.presetModified);
        set(c.param, c.moved);
        plug.notePresetDrift();
        EXPECT_EQ(plug.presetModified, c.modified) << c.param << ": " << c.base << " -> " << c.moved;
    }
}

TEST_F(PresetTest, ModifiedStaysAfterMovingBackAndClearsOnSave) {
    set(kInput, 2.);
    plug.notePresetDrift(); // no current preset: never modified
    EXPECT_FALSE(plug.presetModified);

    plug.savePresetAs("Vox A");
    set(kInput, 2.1);
    plug.notePresetDrift();
    EXPECT_TRUE(plug.presetModified);
    set(kInput, 2.);
    plug.notePresetDrift();
    EXPECT_TRUE(plug.presetModified);
    plug.savePresetAs("Vox A");
    EXPECT_FALSE(plug.presetModified);
    EXPECT_EQ(plug.presetNames(), std::vector<std::string>{"Vox A"});
}

TEST_F(PresetTest, DeletingClearsOnlyTheCurrentUserPreset) {
    plug.savePresetAs("Other");
    plug.savePresetAs("Vox A");
    set(kInput, 3.);
    plug.notePresetDrift();

    plug.deletePresetNamed("Other");
    EXPECT_EQ(plug.presetName, "Vox A");
    EXPECT_TRUE(plug.presetModified);
    EXPECT_EQ(plug.presetNames(), std::vector<std::string>{"Vox A"});

    plug.deletePresetNamed("Vox A");
    EXPECT_EQ(plug.presetName, "");
    EXPECT_TRUE(plug.presetSnapshot.empty());
    EXPECT_FALSE(plug.presetModified);
    EXPECT_TRUE(plug.presetNames().empty());

    // A user preset named like the current factory preset leaves it current.
    plug.loadFactoryPresetNamed("Live vocals");
    plug.savePresetAs("Live vocals");
    plug.loadFactoryPresetNamed("Live vocals");
    plug.deletePresetNamed("Live vocals");
    EXPECT_EQ(plug.presetName, "Live vocals");
    EXPECT_TRUE(plug.presetIsFactory);
    EXPECT_TRUE(plug.presetNames().empty());
}

TEST_F(PresetTest, LineBreaksInANameBecomeSpacesEverywhere) {
    plug.savePresetAs("Lead\nvocal\r1");
    EXPECT_EQ(plug.presetName, "Lead vocal 1");
    EXPECT_EQ(plug.presetNames(), std::vector<std::string>{"Lead vocal 1"});
    EXPECT_TRUE(fs::is_regular_file(home.presets() / "Lead vocal 1.tmbpreset"));

    // Saving again replaces that file rather than adding a sibling.
    plug.savePresetAs("Lead\nvocal\r1");
    EXPECT_EQ(fileCount(home.presets()), 1u);

    plug.deletePresetNamed(plug.presetName);
    EXPECT_EQ(plug.presetName, "");
    EXPECT_EQ(fileCount(home.presets()), 0u);
}

TEST_F(PresetTest, ForeignOrUnknownStatesChangeNothing) {
    const std::vector<std::uint8_t> good = stateOf(plug);
    auto withInt = [&](std::size_t at, int32_t v) {
        std::vector<std::uint8_t> s = good;
        std::memcpy(s.data() + at, &v, 4);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> state;
    };
    const Case cases[] = {
        {"bad magic", withInt(0, brackmoore::plugin::kLegacyAccentTag)},
        {"version 0", withInt(4, 0)},
        {"version 6", withInt(4, 6)},
        {"11 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 11)},
        {"magic only", std::vector<std::uint8_t>(good.begin(), good.begin() + 4)},
    };

    set(kInput, 4.);
    plug.savePresetAs("Before");
    set(kBleedReduction, 55.);
    plug.notePresetDrift();
    plug.accent = 2;
    plug.inputMode = 1;
    const std::vector<double> before = plug.parameterValues();
    log.clear();

    for (const Case& c : cases) {
        writePresetFile("Bad.tmbpreset", "Bad", c.state);
        plug.loadPresetNamed("Bad");
        plug.applyPreset(SavedPreset{"Bad", c.state, {}}, true);
        EXPECT_EQ(plug.parameterValues(), before) << c.what;
        EXPECT_EQ(plug.accent.load(), 2) << c.what;
        EXPECT_EQ(plug.inputMode.load(), 1) << c.what;
        EXPECT_EQ(plug.presetName, "Before") << c.what;
        EXPECT_TRUE(plug.presetModified) << c.what;
        EXPECT_TRUE(log.empty()) << c.what;
    }
    // Listed all the same: a preset file is not judged by its state.
    EXPECT_EQ(plug.presetNames(), (std::vector<std::string>{"Bad", "Before"}));
}

TEST_F(PresetTest, FactoryPresetKeepsInputAccentSizeAndInputMode) {
    set(kInput, 6.);
    plug.accent = 3;
    plug.inputMode = 1;
    plug.SetEditorSize(813, 714);

    for (int round = 0; round < 2; ++round) {
        plug.loadFactoryPresetNamed("Live vocals");
        EXPECT_EQ(plug.presetName, "Live vocals");
        EXPECT_TRUE(plug.presetIsFactory);
        EXPECT_FALSE(plug.presetModified);
        EXPECT_EQ(value(kInput), 6.);
        EXPECT_EQ(plug.accent.load(), 3);
        EXPECT_EQ(plug.inputMode.load(), 1);
        EXPECT_EQ(plug.GetEditorWidth(), 813);
        EXPECT_EQ(plug.GetEditorHeight(), 714);
        EXPECT_EQ(value(kAirFreq), 9000.);
        EXPECT_NEAR(value(kBleedReduction), 26., 1e-9);
        EXPECT_NEAR(value(kVocalTarget), -22., 1e-9);
        EXPECT_EQ(value(kHighPassSlope), plug.GetParam(kHighPassSlope)->GetDefault());
        EXPECT_EQ(value(kLowPassSlope), plug.GetParam(kLowPassSlope)->GetDefault());
    }

    // A name not in the factory list changes nothing.
    set(kOutput, -3.);
    plug.loadFactoryPresetNamed("Live Vocals");
    EXPECT_EQ(value(kOutput), -3.);
    EXPECT_TRUE(plug.presetIsFactory);
}

TEST_F(PresetTest, UserPresetAppliesAccentAndSizeButNotInputMode) {
    plug.accent = 1;
    plug.inputMode = 1;
    plug.SetEditorSize(813, 714);
    plug.savePresetAs("Wide");

    plug.accent = 4;
    plug.inputMode = 0;
    plug.SetEditorSize(542, 476);
    plug.loadPresetNamed("Wide");
    EXPECT_EQ(plug.accent.load(), 1);
    EXPECT_EQ(plug.inputMode.load(), 0);
    EXPECT_EQ(plug.GetEditorWidth(), 813);
    EXPECT_EQ(plug.GetEditorHeight(), 714);
}

TEST_F(PresetTest, OpenEditorFollowsAUserPresetsSizeBeyondTheTolerance) {
    ASSERT_NE(plug.OpenWindow(nullptr, nullptr), nullptr);
    iplug::igraphics::IGraphics* ui = plug.GetUI();
    ui->Resize(542, 476, 1.5f, false);
    plug.savePresetAs("Big");

    struct Case {
        float drawScale;
        bool factory;
        float expected;
    };
    const Case cases[] = {
        {1.f, false, 813.f / 542.f}, // resized to the preset's width
        {1.505f, false, 1.505f},     // within 0.01: left alone
        {1.f, true, 1.f},            // a factory preset never resizes
    };
    for (const Case& c : cases) {
        ui->Resize(542, 476, c.drawScale, false);
        if (c.factory)
            plug.loadFactoryPresetNamed("Live vocals");
        else
            plug.loadPresetNamed("Big");
        EXPECT_NEAR(plug.GetUI()->GetDrawScale(), c.expected, 1e-4) << c.drawScale;
    }
    plug.CloseWindow();
}

namespace {

// Logs every value the editor pass hands to a control bound to its parameter.
class RecordingControl final : public iplug::igraphics::IControl {
public:
    RecordingControl(int param, Log& log)
        : IControl(iplug::igraphics::IRECT(0, 0, 10, 10), param), param_(param), log_(log) {}
    void Draw(iplug::igraphics::IGraphics&) override {}
    void SetValueFromDelegate(double value, int valIdx) override {
        log_.push_back("editor " + std::to_string(param_));
        IControl::SetValueFromDelegate(value, valIdx);
    }

private:
    int param_;
    Log& log_;
};

} // namespace

TEST_F(PresetTest, ApplyingTellsTheHostInFourFullPasses) {
    setAllAwayFromDefaults();
    plug.savePresetAs("Vox A");
    resetAll();

    ASSERT_NE(plug.OpenWindow(nullptr, nullptr), nullptr);
    for (int i = 0; i < kNumParams; ++i) plug.GetUI()->AttachControl(new RecordingControl(i, log));
    log.clear();
    handler.performed.clear();

    plug.loadPresetNamed("Vox A");

    Log expected;
    for (const char* pass : {"begin ", "perform ", "end ", "editor "})
        for (int i = 0; i < kNumParams; ++i) expected.push_back(pass + std::to_string(i));
    // The state reader's recall already refreshed the editor; the host hears
    // about the preset only afterwards.
    const auto firstBegin = std::find(log.begin(), log.end(), "begin 0");
    for (auto it = log.begin(); it != firstBegin; ++it) EXPECT_EQ(it->rfind("editor ", 0), 0u) << *it;
    EXPECT_EQ(Log(firstBegin, log.end()), expected);
    ASSERT_EQ(handler.performed.size(), static_cast<std::size_t>(kNumParams));
    for (int i = 0; i < kNumParams; ++i) EXPECT_DOUBLE_EQ(handler.performed[i], plug.GetParam(i)->GetNormalized()) << i;
    plug.CloseWindow();
}

TEST_F(PresetTest, FullNameSlotsFailWithoutTouchingOtherPresets) {
    const std::vector<std::uint8_t> state = stateOf(plug);
    writePresetFile("X.tmbpreset", "Other", state);
    for (int i = 1; i <= 999; ++i) writePresetFile("X-" + std::to_string(i) + ".tmbpreset", "Other", state);
    const std::string lastBefore = readAll(home.presets() / "X-999.tmbpreset");

    plug.savePresetAs("Current");
    set(kInput, 5.);
    plug.savePresetAs("X");
    EXPECT_EQ(plug.presetName, "Current");
    plug.loadPresetNamed("X");
    EXPECT_EQ(value(kInput), 5.);
    EXPECT_EQ(plug.presetName, "Current");
    plug.deletePresetNamed("X");
    EXPECT_EQ(fileCount(home.presets()), 1001u);
    EXPECT_EQ(readAll(home.presets() / "X-999.tmbpreset"), lastBefore);
    EXPECT_NE(readAll(home.presets() / "X.tmbpreset").find("name=Other\n"), std::string::npos);
}

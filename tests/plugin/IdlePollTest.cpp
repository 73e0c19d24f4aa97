// The idle poll and the host glue as the editor and the host see them.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../presets/TestFolder.h"
#include "PluginDriver.h"
#include "controls/LevelMeterControl.h"
#include "controls/ReductionMeterControl.h"
#include "controls/RideMeterControl.h"
#include "editor/ControlTags.h"
#include "host/ReaperHostApplication.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "plugin/audio/AudioPath.h"

using namespace tamberly::test;
using brackmoore::plugin::StatusInputs;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IRECT;
using iplug::igraphics::ITextControl;

namespace fs = std::filesystem;

namespace {

const std::string kModel = "Tamberly 0.13.0 \xC2\xB7 bleed: band gains \xC2\xB7 0 samples latency";
const char* kSampleRateText = "SAMPLE RATE TOO LOW FOR FEEDBACK DETECTION: de-feedback inactive";

// A plug-in with its editor open (headless) and the controls the idle poll
// writes to, found by their tags.
struct OpenEditor {
    OpenEditor() {
        d.initialize(&d.host);
        open();
    }
    ~OpenEditor() { d.plug->CloseWindow(); }
    void open() {
        ui = static_cast<IGraphics*>(d.plug->OpenWindow(nullptr, nullptr));
        find();
    }
    // Again after every build: a rebuild makes every control anew.
    void find() {
        title = dynamic_cast<ITextControl*>(ui->GetControlWithTag(kCtrlTagTitle));
        status = dynamic_cast<ITextControl*>(ui->GetControlWithTag(kCtrlTagStatusLine));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(status, nullptr);
    }
    template <class C>
    C& control(int tag) {
        C* c = dynamic_cast<C*>(ui->GetControlWithTag(tag));
        EXPECT_NE(c, nullptr) << tag;
        return *c;
    }
    void channel(const char* name, int index, uint32 colour) {
        AttributeList list;
        String128 text = {};
        strings::toUtf16(name, text, 128);
        list.setString(ChannelContext::kChannelNameKey, text);
        list.setInt(ChannelContext::kChannelIndexKey, index);
        list.setInt(ChannelContext::kChannelColorKey, colour);
        d.plug->setChannelContextInfos(&list);
    }
    PluginDriver d;
    IGraphics* ui = nullptr;
    ITextControl* title = nullptr;
    ITextControl* status = nullptr;
};

// REAPER's host extension with one track, number 3, named "Vox", custom
// colour native 0x00FF8040 (this fake's native order is 0xBBGGRR).
struct FakeReaper final : IHostApplication, IReaperHostApplication {
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, IReaperHostApplication::iid)) {
            addRef();
            *obj = static_cast<IReaperHostApplication*>(this);
            return kResultOk;
        }
        if (iidEqual(iid, IHostApplication::iid) || iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    tresult getName(String128 name) override {
        strings::toUtf16("REAPER", name, 128);
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kResultFalse;
    }
    static bool trackString(reaper::MediaTrack*, const char* parm, char* buf, bool set) {
        if (set || std::strcmp(parm, "P_NAME") != 0)
            return false;
        std::strcpy(buf, "Vox");
        return true;
    }
    static double trackValue(reaper::MediaTrack*, const char* parm) {
        if (std::strcmp(parm, "IP_TRACKNUMBER") == 0)
            return 3;
        if (std::strcmp(parm, "I_CUSTOMCOLOR") == 0)
            return 0x1000000 | 0xFF8040;
        return 0;
    }
    static void fromNative(int c, int* r, int* g, int* b) {
        *r = c & 0xFF;
        *g = (c >> 8) & 0xFF;
        *b = (c >> 16) & 0xFF;
    }
    void* getReaperApi(const char* name) override {
        if (std::strcmp(name, "GetSetMediaTrackInfo_String") == 0)
            return reinterpret_cast<void*>(&trackString);
        if (std::strcmp(name, "GetMediaTrackInfo_Value") == 0)
            return reinterpret_cast<void*>(&trackValue);
        if (std::strcmp(name, "ColorFromNative") == 0)
            return reinterpret_cast<void*>(&fromNative);
        return nullptr;
    }
    void* getReaperParent(uint32 what) override { return what == 1 ? &track : nullptr; }
    void* reaperExtended(uint32, void*, void*, void*) override { return nullptr; }
    int track = 0;
    std::atomic<uint32> refs{1};
};

} // namespace

TEST(StatusLine, TextsForEachState) {
    const struct {
        const char* what;
        StatusInputs in;
        std::string text;
    } cases[] = {
        {"one notch above 1 kHz", {1, 2500.f, false, true, kModel, 1}, "notching 2.50 kHz"},
        {"three notches, deepest at 640 Hz", {3, 640.f, false, true, kModel, 0}, "notching 640 Hz and 2 more"},
        {"exactly 1 kHz", {2, 1000.f, false, true, kModel, 0}, "notching 1.00 kHz and 1 more"},
        {"a notch outranks a failed preparation", {1, 900.4f, true, false, kModel, 0}, "notching 900 Hz"},
        {"preparation failed", {0, 0.f, true, true, kModel, 1}, kSampleRateText},
        {"detector not ready", {0, 0.f, false, false, kModel, 2}, kSampleRateText},
        {"mono", {0, 0.f, false, true, kModel, 0}, kModel},
        {"stereo", {0, 0.f, false, true, kModel, 1}, kModel + " \xC2\xB7 stereo"},
        {"mono path", {0, 0.f, false, true, kModel, 2}, kModel + " \xC2\xB7 mono path"},
        {"left channel only", {0, 0.f, false, true, kModel, 3}, kModel + " \xC2\xB7 left channel only"},
        {"unknown path", {0, 0.f, false, true, kModel, 7}, kModel},
        {"a count without a frequency shows no notch", {2, 0.f, false, true, kModel, 1}, kModel + " \xC2\xB7 stereo"},
    };
    for (const auto& c : cases) EXPECT_EQ(brackmoore::plugin::statusLineText(c.in), c.text) << c.what;
    EXPECT_EQ(std::strlen(kSampleRateText), 64u);
}

TEST(IdlePoll, TitleAndStatusReachTheOpenEditor) {
    TestFolder folder;
    OpenEditor e;
    ASSERT_NE(e.ui, nullptr);
    EXPECT_STREQ(e.title->GetStr(), "TAMBERLY");
    EXPECT_EQ(e.status->GetStr(), e.d.plug->modelStatus) << "the layout's text";
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.title->GetStr(), "TAMBERLY") << "an unchanged empty label leaves the title alone";
    EXPECT_EQ(e.status->GetStr(), e.d.plug->modelStatus);

    e.channel("Lead", 2, 0);
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.title->GetStr(), "#2: Lead");
    EXPECT_STREQ(e.d.plug->lastTrackLabel.Get(), "#2: Lead");

    e.channel("", 2, 0);
    e.d.plug->audio->notchCount = 1;
    e.d.plug->audio->notchFrequencyHz = 2500.f;
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.title->GetStr(), "TAMBERLY");
    EXPECT_STREQ(e.status->GetStr(), "notching 2.50 kHz");

    // The status control keeps its text while the computed text is the one last sent.
    e.status->SetStr("shown by the layout");
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.status->GetStr(), "shown by the layout");
}

TEST(IdlePoll, AReopenedOrRebuiltEditorHasItsStatusLineFilledOnTheNextTick) {
    TestFolder folder;
    OpenEditor e;
    e.d.start(2, 256, kSample32);
    e.d.plug->audio->dspPrepareFailed = true;
    e.d.plug->OnIdle();
    ASSERT_STREQ(e.status->GetStr(), kSampleRateText);

    // The same warning, unchanged since the last tick, on a new status control.
    e.d.plug->CloseWindow();
    e.d.plug->OnIdle();
    e.open();
    EXPECT_EQ(e.status->GetStr(), e.d.plug->modelStatus) << "the layout's text until the next tick";
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.status->GetStr(), kSampleRateText);

    e.d.plug->setAccentIndex(3);
    e.d.plug->OnIdle();
    e.find();
    EXPECT_STREQ(e.status->GetStr(), kSampleRateText) << "filled within the tick that rebuilt the editor";
}

TEST(IdlePoll, TelemetryReachesTheMetersWithTheEditorOpenOrClosed) {
    TestFolder folder;
    OpenEditor e;
    BrackmooreDeFeedback& plug = *e.d.plug;
    using brackmoore::controls::LevelMeterControl;
    using brackmoore::controls::RideMeterControl;
    plug.audio->bleedReductionMeter = 0.25f;
    plug.audio->feedbackReductionMeter = 0.5f;
    plug.audio->rideMeter = 0.75f;
    plug.audio->vocalLevelDb = -31.5f;
    plug.OnIdle();
    EXPECT_EQ(e.control<LevelMeterControl>(kCtrlTagInputMeter).vocalLevel(), -31.5f);
    EXPECT_EQ(e.control<ReductionMeterControl>(kCtrlTagBleedReduction).valueString(), "-6.0 dB");
    EXPECT_EQ(e.control<ReductionMeterControl>(kCtrlTagFeedbackReduction).valueString(), "-9.0 dB");
    EXPECT_EQ(e.control<RideMeterControl>(kCtrlTagRideMeter).valueString(), "+6.0 dB");

    // Meter records queued by the audio thread reach the two level meters.
    e.d.start(1, 256, kSample32);
    Buffers<float> in(1, 256), out(1, 256);
    for (int i = 0; i < 256; ++i) in.store[0][i] = (i % 2 ? 0.5f : -0.5f);
    for (int block = 0; block < 8; ++block) e.d.process(in, out, 256);
    plug.OnIdle();
    for (int tag : {kCtrlTagInputMeter, kCtrlTagOutputMeter}) {
        auto& meter = e.control<LevelMeterControl>(tag);
        EXPECT_GT(meter.GetValue(), 0.5) << tag << ": a level near -6 dB on the -54..+6 dB track";
        EXPECT_NE(meter.readoutString(), "-inf") << tag;
    }

    // With the editor closed the sends go nowhere, and the queues still drain.
    plug.CloseWindow();
    for (int block = 0; block < 8; ++block) {
        e.d.process(in, out, 256);
        plug.OnIdle();
    }
    e.open();
    plug.OnIdle();
    EXPECT_EQ(e.control<LevelMeterControl>(kCtrlTagInputMeter).vocalLevel(), plug.audio->vocalLevelDb.load());
}

TEST(IdlePoll, AccentChangesRebuildTheOpenEditor) {
    TestFolder folder;
    OpenEditor e;
    BrackmooreDeFeedback& plug = *e.d.plug;
    plug.OnIdle();
    const int built = e.ui->NControls();
    EXPECT_EQ(built, 80) << "the background and 79 controls";

    // A rebuild makes the title anew: the mark set on the old one is gone.
    auto rebuilt = [&] {
        e.title->SetStr("mark");
        plug.OnIdle();
        EXPECT_EQ(e.ui->NControls(), built);
        e.find();
        return std::string(e.title->GetStr()) != "mark";
    };
    EXPECT_FALSE(rebuilt()) << "nothing changed";
    plug.setAccentIndex(2);
    EXPECT_TRUE(rebuilt()) << "a new accent";
    plug.setAccentIndex(2);
    EXPECT_FALSE(rebuilt()) << "the same accent again";
    e.channel("", 1, 0xFF112233);
    EXPECT_FALSE(rebuilt()) << "a fixed accent ignores the track colour";
    plug.setAccentIndex(5);
    EXPECT_TRUE(rebuilt()) << "back to the DAW colour";
    EXPECT_EQ(plug.dawColour, 0x112233);
    e.channel("", 1, 0xFF445566);
    EXPECT_TRUE(rebuilt()) << "the followed track colour changed";
    EXPECT_EQ(plug.dawColour, 0x445566);
    EXPECT_EQ(plug.resolvedAccent(255), iplug::igraphics::IColor(255, 0x44, 0x55, 0x66));
    EXPECT_EQ(e.control<brackmoore::controls::LevelMeterControl>(kCtrlTagInputMeter).GetColor(iplug::igraphics::kFG),
              iplug::igraphics::IColor(255, 0x44, 0x55, 0x66));

    // With the editor closed the flag is cleared and nothing is built.
    plug.CloseWindow();
    plug.setAccentIndex(1);
    plug.OnIdle();
    EXPECT_FALSE(plug.accentChanged.load());
}

TEST(IdlePoll, ATrackRenameRetitlesTheOpenEditorAndTheNextOpening) {
    TestFolder folder;
    OpenEditor e;
    e.channel("Lead", 4, 0);
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.title->GetStr(), "#4: Lead");
    e.d.plug->CloseWindow();
    e.channel("Backing", 4, 0);
    e.d.plug->OnIdle();
    e.open();
    EXPECT_STREQ(e.title->GetStr(), "#4: Backing") << "the label followed while the editor was closed";
}

TEST(IdlePoll, TheLogIsWrittenOnlyWhileLoggingIsOn) {
    TestFolder folder;
    PluginDriver d;
    const fs::path logs = folder.data() / "Tamberly" / "logs";
    brackmoore::plugin::DetectionLog::Event event;
    event.frequencyHz = 1234.f;
    d.plug->detectionLog.push(event);
    d.plug->OnIdle();
    EXPECT_FALSE(fs::exists(logs)) << "logging is off: the event waits in the ring";

    d.plug->diagnosticLogEnabled = true;
    d.plug->OnIdle();
    ASSERT_EQ(countEntries(logs), 1u);
    const std::string csv = readAll(*fs::directory_iterator(logs));
    EXPECT_NE(csv.find("1234"), std::string::npos) << csv;
}

TEST(IdlePoll, WithoutASupportFolderTheLogWritesNothing) {
    TestFolder folder;
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    ScopedEnv home("HOME", "relative-home");
    const fs::path here = fs::current_path();
    ASSERT_FALSE(fs::exists(here / "relative")) << "a leftover from an earlier run";
    PluginDriver d;
    d.plug->diagnosticLogEnabled = true;
    d.plug->detectionLog.push({});
    d.plug->OnIdle();
    brackmoore::plugin::DetectionLog::Event left;
    EXPECT_FALSE(d.plug->detectionLog.pop(left)) << "the ring was drained";
    EXPECT_FALSE(fs::exists(here / "logs"));
    EXPECT_FALSE(fs::exists(here / "relative"));
    EXPECT_EQ(countEntries(folder.root() / "data"), 0u);
}

TEST(HostGlue, ReaperGivesTheTrackLabelAndColour) {
    TestFolder folder;
    FakeReaper reaper;
    for (bool throughController : {false, true}) {
        PluginDriver d;
        // Either half of the object may be initialised first; both bind REAPER.
        if (throughController) {
            ASSERT_EQ(d.controller()->initialize(static_cast<IHostApplication*>(&reaper)), kResultOk);
            d.initialized = true;
        } else {
            d.initialize(static_cast<IHostApplication*>(&reaper));
        }
        WDL_String label;
        d.plug->trackLabel(label);
        EXPECT_STREQ(label.Get(), "#3: Vox");
        int r = 0, g = 0, b = 0;
        ASSERT_TRUE(d.plug->trackColour(r, g, b));
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0x40, 0x80, 0xFF}));
        d.plug->OnIdle();
        EXPECT_STREQ(d.plug->lastTrackLabel.Get(), "#3: Vox");
        EXPECT_EQ(d.plug->dawColour, 0x4080FF);
    }
    EXPECT_EQ(reaper.refs.load(), 1u) << "every reference to the host is given back";
}

TEST(HostGlue, ATrackLabelWithoutReaperComesFromTheChannelContext) {
    TestFolder folder;
    PluginDriver d;
    d.initialize(&d.host);
    WDL_String label;
    d.plug->trackLabel(label);
    EXPECT_STREQ(label.Get(), "");
    int r = 7, g = 7, b = 7;
    EXPECT_FALSE(d.plug->trackColour(r, g, b));
    EXPECT_EQ(r + g + b, 21) << "outputs untouched without a colour";
}

TEST(HostGlue, ProjectModifiedReachesTheHostsHandler2) {
    TestFolder folder;
    for (bool has2 : {true, false}) {
        PluginDriver d;
        RecordingHandler handler(has2, false);
        d.plug->markProjectModified(); // no handler yet: nothing happens
        d.controller()->setComponentHandler(&handler);
        d.plug->markProjectModified();
        EXPECT_EQ(handler.events, has2 ? std::vector<std::string>{"dirty 1"} : std::vector<std::string>{});
        d.controller()->setComponentHandler(nullptr);
        EXPECT_EQ(handler.refs.load(), 1u);
    }
}

TEST(HostGlue, AccentAndInputModeSetters) {
    TestFolder folder;
    PluginDriver d;
    BrackmooreDeFeedback& plug = *d.plug;
    const struct {
        int set;
        int stored;
        bool flagged;
    } accents[] = {{5, 5, false}, {2, 2, true}, {2, 2, false}, {9, 0, true}, {-1, 0, false}};
    for (const auto& a : accents) {
        plug.accentChanged = false;
        plug.setAccentIndex(a.set);
        EXPECT_EQ(plug.accentIndex(), a.stored) << a.set;
        EXPECT_EQ(plug.accentChanged.load(), a.flagged) << a.set;
    }
    plug.setAccentIndex(3);
    EXPECT_EQ(plug.resolvedAccent(128), iplug::igraphics::IColor(128, 0, 184, 255));
    for (auto [set, stored] : {std::pair{1, 1}, {2, 0}, {1, 1}, {0, 0}}) {
        plug.setInputMode(set);
        EXPECT_EQ(plug.inputMode.load(), stored) << set;
    }
}

TEST(IdlePoll, AFailedPreparationOrAnUnreadyDetectorShowsTheSampleRateText) {
    TestFolder folder;
    OpenEditor e;
    brackmoore::plugin::AudioPath& audio = *e.d.plug->audio;
    e.d.start(2, 256, kSample32);
    audio.dspPrepareFailed = true;
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.status->GetStr(), kSampleRateText);
    audio.dspPrepareFailed = false;
    audio.notchController.detectorReady = false;
    audio.channelPathMode = 1;
    e.d.plug->OnIdle();
    EXPECT_STREQ(e.status->GetStr(), kSampleRateText);
    audio.notchController.detectorReady = true;
    e.d.plug->OnIdle();
    EXPECT_EQ(e.status->GetStr(), e.d.plug->modelStatus + " \xC2\xB7 stereo");
}

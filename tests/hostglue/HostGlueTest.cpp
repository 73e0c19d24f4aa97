#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/Accents.h"
#include "plugin/host/HostGlue.h"

using brackmoore::plugin::ChannelContextInfo;
using brackmoore::plugin::HostGlue;

namespace {

// A fake REAPER: a host context that answers for IReaperHostApplication and
// serves the three track functions from static state.
struct FakeReaper : IReaperHostApplication {
    static inline std::string name;
    static inline double number = 0;
    static inline double customColour = 0;
    static inline bool nameCallSucceeds = true;
    bool offerNameFunction = true;
    bool hasTrack = true;
    int refs = 1;

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::iidEqual(iid, IReaperHostApplication::iid) || Steinberg::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            addRef();
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 addRef() override { return ++refs; }
    Steinberg::uint32 release() override { return --refs; }

    static bool getString(reaper::MediaTrack*, const char* parm, char* buf, bool set) {
        if (set || std::strcmp(parm, "P_NAME") != 0 || !nameCallSucceeds)
            return false;
        std::strncpy(buf, name.c_str(), 511);
        return true;
    }
    static double getValue(reaper::MediaTrack*, const char* parm) {
        if (std::strcmp(parm, "IP_TRACKNUMBER") == 0)
            return number;
        if (std::strcmp(parm, "I_CUSTOMCOLOR") == 0)
            return customColour;
        return 0;
    }
    // Native colours in this fake are 0xBBGGRR.
    static void fromNative(int c, int* r, int* g, int* b) {
        *r = c & 0xFF;
        *g = (c >> 8) & 0xFF;
        *b = (c >> 16) & 0xFF;
    }
    void* getReaperApi(const char* f) override {
        if (std::strcmp(f, "GetSetMediaTrackInfo_String") == 0)
            return offerNameFunction ? reinterpret_cast<void*>(&getString) : nullptr;
        if (std::strcmp(f, "GetMediaTrackInfo_Value") == 0)
            return reinterpret_cast<void*>(&getValue);
        if (std::strcmp(f, "ColorFromNative") == 0)
            return reinterpret_cast<void*>(&fromNative);
        return nullptr;
    }
    void* getReaperParent(Steinberg::uint32 w) override {
        static int track;
        return w == 1 && hasTrack ? &track : nullptr;
    }
    void* reaperExtended(Steinberg::uint32, void*, void*, void*) override { return nullptr; }
};

struct LabelCase {
    const char* what;
    bool reaper;
    bool offerNameFunction;
    bool nameCallSucceeds;
    const char* reaperName;
    double reaperNumber;
    const char* channelName;
    int channelIndex;
    const char* expected;
};

TEST(HostGlueTest, TrackLabelsFromReaperOrTheChannelContext) {
    const LabelCase cases[] = {
        {"named REAPER track", true, true, true, "Vox", 3, "", 0, "#3: Vox"},
        {"unnamed REAPER track", true, true, true, "", 3, "", 0, "#3"},
        {"track number beyond int", true, true, true, "Vox", 1e300, "", 0, "#0: Vox"},
        {"null REAPER function falls back", true, false, true, "Vox", 3, "Lead", 2, "#2: Lead"},
        {"failed REAPER call falls back", true, true, false, "Vox", 3, "Lead", 2, "#2: Lead"},
        {"channel context", false, true, true, "", 0, "Lead", 2, "#2: Lead"},
        {"nothing known", false, true, true, "", 0, "", 0, ""},
    };
    for (const auto& c : cases) {
        FakeReaper fake;
        fake.offerNameFunction = c.offerNameFunction;
        FakeReaper::nameCallSucceeds = c.nameCallSucceeds;
        FakeReaper::name = c.reaperName;
        FakeReaper::number = c.reaperNumber;
        HostGlue glue;
        if (c.reaper)
            glue.bind(&fake);
        ChannelContextInfo channel{c.channelName, c.channelIndex, 0};
        EXPECT_EQ(glue.trackLabel(channel), c.expected) << c.what;
    }
}

TEST(HostGlueTest, LabelIsLimitedTo160CharactersFromReaper) {
    FakeReaper fake;
    FakeReaper::nameCallSucceeds = true;
    FakeReaper::name = std::string(400, 'x');
    FakeReaper::number = 7;
    HostGlue glue;
    glue.bind(&fake);
    EXPECT_EQ(glue.trackLabel({}).size(), 160u);
}

TEST(HostGlueTest, TrackColourNeedsTheCustomBitOrAnAlpha) {
    FakeReaper fake;
    HostGlue glue;
    glue.bind(&fake);
    int r = -1, g = -1, b = -1;

    FakeReaper::customColour = 0x0000FF; // no custom-colour bit, no channel colour
    EXPECT_FALSE(glue.trackColour({}, r, g, b));
    EXPECT_EQ(glue.trackColourPacked({}), -1);

    EXPECT_TRUE(glue.trackColour({"", 0, 0xFF102030u}, r, g, b)); // channel ARGB colour used
    EXPECT_EQ((r << 16) | (g << 8) | b, 0x102030);

    FakeReaper::customColour = 0x1000000 | 0x3020A0; // native 0xBBGGRR
    EXPECT_TRUE(glue.trackColour({"", 0, 0xFF102030u}, r, g, b));
    EXPECT_EQ(r, 0xA0);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);
    EXPECT_EQ(glue.trackColourPacked({}), 0xA0 * 65536 + 0x20 * 256 + 0x30);
    FakeReaper::customColour = 0;
}

TEST(HostGlueTest, ReaperReferenceIsReleasedWithTheGlue) {
    FakeReaper fake;
    {
        HostGlue glue;
        glue.bind(&fake);
        EXPECT_EQ(fake.refs, 2);
    }
    EXPECT_EQ(fake.refs, 1);
}

TEST(AccentTest, TrackColoursAreScaledIntoTheReadableLumaRange) {
    struct Case {
        int r, g, b;
        bool has;
        int er, eg, eb;
    };
    const Case cases[] = {
        {0, 0, 0, true, 21, 232, 121},  // black -> Green
        {0, 0, 0, false, 21, 232, 121}, // none -> Green
        {10, 10, 10, true, 47, 47, 47}, {255, 255, 255, true, 200, 200, 200},
        {255, 0, 0, true, 255, 0, 0}, // luma 54.2 unchanged
        {0, 0, 255, true, 0, 0, 255}, // blue would pass 255: stops there
    };
    for (const auto& c : cases) {
        const auto col = brackmoore::plugin::accentFromTrackColour(200, c.has, c.r, c.g, c.b);
        EXPECT_EQ(col, iplug::igraphics::IColor(200, c.er, c.eg, c.eb)) << c.r << "," << c.g << "," << c.b;
    }
    EXPECT_EQ(brackmoore::plugin::validAccentIndex(9), 0);
    EXPECT_EQ(brackmoore::plugin::validAccentIndex(4), 4);
}

TEST(AccentTest, ResolvedAccentIsTheRowOrTheFollowedTrackColour) {
    using brackmoore::plugin::resolveAccent;
    using iplug::igraphics::IColor;
    struct Case {
        int index;
        bool has;
        int r, g, b;
        IColor expected;
    };
    const Case cases[] = {
        {0, true, 10, 10, 10, IColor(255, 21, 232, 121)},
        {1, false, 0, 0, 0, IColor(255, 233, 21, 90)},
        {2, false, 0, 0, 0, IColor(255, 255, 122, 0)},
        {3, false, 0, 0, 0, IColor(255, 0, 184, 255)},
        {4, true, 1, 2, 3, IColor(255, 134, 0, 255)},
        {9, true, 10, 10, 10, IColor(255, 21, 232, 121)}, // out of range: Green, never the track
        {-1, false, 0, 0, 0, IColor(255, 21, 232, 121)},
        {5, true, 10, 10, 10, IColor(255, 47, 47, 47)},    // follows the track colour
        {5, false, 10, 10, 10, IColor(255, 21, 232, 121)}, // no track colour: Green
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveAccent(c.index, 255, c.has, c.r, c.g, c.b), c.expected) << c.index << " " << c.has;
}

TEST(AccentTest, StoringAnAccentFlagsARebuildOnlyOnAChange) {
    struct Case {
        int before, index, stored;
        bool flagged;
    };
    const Case cases[] = {{5, 9, 0, true}, {0, 9, 0, false}, {2, 2, 2, false}, {2, 3, 3, true}, {1, -4, 0, true}};
    for (const Case& c : cases) {
        std::atomic<int32_t> accent{c.before};
        std::atomic<bool> changed{false};
        brackmoore::plugin::storeAccentIndex(accent, changed, c.index);
        EXPECT_EQ(accent.load(), c.stored) << c.before << " -> " << c.index;
        EXPECT_EQ(changed.load(), c.flagged) << c.before << " -> " << c.index;
    }
}

TEST(HostGlueTest, InputModeIsLeftOnlyForOneAndAutomaticOtherwise) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};
    for (auto [mode, stored] : cases) EXPECT_EQ(brackmoore::plugin::inputModeFor(mode), stored) << mode;
}

// A host component handler that may or may not offer IComponentHandler2.
struct FakeHandler : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2 {
    bool offersHandler2 = true;
    int dirtyCalls = 0;
    bool lastDirty = false;
    int refs = 1;

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (offersHandler2 && Steinberg::iidEqual(iid, Steinberg::Vst::IComponentHandler2::iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler2*>(this);
            ++refs;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 addRef() override { return ++refs; }
    Steinberg::uint32 release() override { return --refs; }
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult setDirty(Steinberg::TBool state) override {
        ++dirtyCalls;
        lastDirty = state != 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultOk; }
    Steinberg::tresult startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult finishGroupEdit() override { return Steinberg::kResultOk; }
};

TEST(HostGlueTest, ProjectIsMarkedDirtyThroughComponentHandler2) {
    FakeHandler handler;
    brackmoore::plugin::markProjectModified(&handler);
    EXPECT_EQ(handler.dirtyCalls, 1);
    EXPECT_TRUE(handler.lastDirty);
    EXPECT_EQ(handler.refs, 1) << "the queried interface is released";

    FakeHandler plain;
    plain.offersHandler2 = false;
    brackmoore::plugin::markProjectModified(&plain);
    EXPECT_EQ(plain.dirtyCalls, 0);
    brackmoore::plugin::markProjectModified(nullptr); // no handler: nothing happens
}

} // namespace

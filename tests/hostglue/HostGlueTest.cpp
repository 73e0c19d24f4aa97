#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/host/Accents.h"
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
        if (set || std::strcmp(parm, "P_NAME") != 0 || !nameCallSucceeds) return false;
        std::strncpy(buf, name.c_str(), 511);
        return true;
    }
    static double getValue(reaper::MediaTrack*, const char* parm) {
        if (std::strcmp(parm, "IP_TRACKNUMBER") == 0) return number;
        if (std::strcmp(parm, "I_CUSTOMCOLOR") == 0) return customColour;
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
        if (std::strcmp(f, "GetMediaTrackInfo_Value") == 0) return reinterpret_cast<void*>(&getValue);
        if (std::strcmp(f, "ColorFromNative") == 0) return reinterpret_cast<void*>(&fromNative);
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
        if (c.reaper) glue.bind(&fake);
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
    struct Case { int r, g, b; bool has; int er, eg, eb; };
    const Case cases[] = {
        {0, 0, 0, true, 21, 232, 121},         // black -> Green
        {0, 0, 0, false, 21, 232, 121},        // none -> Green
        {10, 10, 10, true, 47, 47, 47},
        {255, 255, 255, true, 200, 200, 200},
        {255, 0, 0, true, 255, 0, 0},          // luma 54.2 unchanged
        {0, 0, 255, true, 0, 0, 255},          // blue would pass 255: stops there
    };
    for (const auto& c : cases) {
        const auto col = brackmoore::plugin::accentFromTrackColour(200, c.has, c.r, c.g, c.b);
        EXPECT_EQ(col, iplug::igraphics::IColor(200, c.er, c.eg, c.eb)) << c.r << "," << c.g << "," << c.b;
    }
    EXPECT_EQ(brackmoore::plugin::validAccentIndex(9), 0);
    EXPECT_EQ(brackmoore::plugin::validAccentIndex(4), 4);
}

} // namespace

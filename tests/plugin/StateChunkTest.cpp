// The plug-in state chunk: the bytes a new instance writes, and how chunks
// of every kind read back.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "iplug/IByteChunk.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/StateChunk.h"

using iplug::IByteChunk;
using namespace brackmoore::plugin;

namespace {

struct Plug {
    Plug() : p(new BrackmooreDeFeedback(iplug::InstanceInfo{})) {}
    ~Plug() { p->release(); }
    BrackmooreDeFeedback* operator->() const { return p; }
    double value(int i) const { return p->GetParam(i)->Value(); }
    BrackmooreDeFeedback* p;
};

// Little-endian chunk builder.
struct Bytes {
    Bytes& i32(int32_t v) {
        chunk.Put(&v);
        return *this;
    }
    Bytes& f64(double v) {
        chunk.Put(&v);
        return *this;
    }
    // n parameter values: Input -6, Air Freq `air`, slopes 0 and 2, the rest defaults.
    Bytes& params(int n, double air = 12000.) {
        Plug defaults;
        for (int i = 0; i < n; ++i) {
            double v = defaults.value(i);
            if (i == kInput)
                v = -6.;
            if (i == kAirFreq)
                v = air;
            if (i == kHighPassSlope)
                v = 0.;
            if (i == kLowPassSlope)
                v = 2.;
            f64(v);
        }
        return *this;
    }
    Bytes& header(int32_t version, int32_t accentIndex) { return i32(kStateMagic).i32(version).i32(accentIndex); }
    IByteChunk chunk;
};

// The instance each fixture is read into: nothing at its default.
void prime(Plug& plug) {
    plug->accent = 2;
    plug->accentChanged = false;
    plug->inputMode = 1;
    plug->storedEditorWidth = 999;
    plug->GetParam(kInput)->Set(5.);
    plug->GetParam(kAirFreq)->Set(7000.);
    plug->GetParam(kHighPassSlope)->Set(4.);
    plug->GetParam(kLowPassSlope)->Set(0.);
}

struct Fixture {
    const char* name;
    std::function<IByteChunk()> make;
    int returned; // -4 means size - 4
    int accentIndex, inputMode;
    double input, airFreq, hpSlope, lpSlope;
    int storedWidth;
    int editorWidth, editorHeight; // pending size afterwards
};

} // namespace

TEST(StateChunk, ANewInstanceWritesTheVersion5Layout) {
    Plug plug;
    IByteChunk chunk;
    ASSERT_TRUE(plug->SerializeState(chunk));
    ASSERT_EQ(chunk.Size(), 216);
    const std::vector<uint8_t> header(chunk.Bytes().begin(), chunk.Bytes().begin() + 24);
    EXPECT_EQ(header, (std::vector<uint8_t>{0x31, 0x53, 0x56, 0x51, 5,    0,    0, 0, 5, 0, 0, 0,
                                            0x1E, 0x02, 0,    0,    0xDC, 0x01, 0, 0, 0, 0, 0, 0}));
    for (int i = 0; i < kNumParams; ++i) {
        double v = -1.;
        EXPECT_EQ(chunk.Get(&v, 24 + 8 * i), 32 + 8 * i);
        EXPECT_EQ(v, plug->GetParam(i)->GetDefault()) << i;
    }
}

TEST(StateChunk, RoundTripRestoresEverything) {
    Plug a;
    a->accent = 3;
    a->inputMode = 1;
    a->applyStoredEditorSize(813, 714);
    a->GetParam(kVoiceFloor)->Set(-61.5);
    a->GetParam(kBeefKnob)->Set(1.);
    IByteChunk chunk;
    a->SerializeState(chunk);
    const int32_t bypassWord = 1;
    chunk.Put(&bypassWord);

    Plug b;
    EXPECT_EQ(b->UnserializeState(chunk, 0), 216);
    EXPECT_EQ(b->accent.load(), 3);
    EXPECT_TRUE(b->accentChanged.load());
    EXPECT_EQ(b->inputMode.load(), 1);
    EXPECT_EQ(b->storedEditorWidth, 813);
    EXPECT_EQ(b->GetEditorWidth(), 813);
    EXPECT_EQ(b->GetEditorHeight(), 714);
    IByteChunk again;
    b->SerializeState(again);
    again.Put(&bypassWord);
    EXPECT_TRUE(again.IsEqual(chunk));
}

TEST(StateChunk, FixturesReadAsTheirVersionsSay) {
    const Fixture fixtures[] = {
        {"v1, 24 values", [] { return Bytes().header(1, 4).params(24).chunk; }, 204, 4, 0, -6, 12000, 0, 2, 0, 542,
         476},
        {"v2, off-aspect size", [] { return Bytes().header(2, 1).i32(800).i32(600).params(24).chunk; }, 212, 1, 0, -6,
         12000, 0, 2, 800, 542, 476},
        {"v3, 22 values", [] { return Bytes().header(3, 0).i32(813).i32(714).params(22).chunk; }, 196, 0, 0, -6, 12000,
         1, 3, 813, 813, 714},
        {"v4, 23 values", [] { return Bytes().header(4, 5).i32(0).i32(0).params(23).chunk; }, 204, 5, 0, -6, 12000, 0,
         3, 0, 542, 476},
        {"v5 + bypass word", [] { return Bytes().header(5, 3).i32(542).i32(476).i32(1).params(24).i32(1).chunk; }, 216,
         3, 1, -6, 12000, 0, 2, 542, 542, 476},
        {"v5, odd input mode", [] { return Bytes().header(5, 3).i32(542).i32(476).i32(7).params(24).chunk; }, 216, 3, 0,
         -6, 12000, 0, 2, 542, 542, 476},
        {"v2 cut before the size", [] { return Bytes().header(2, 1).i32(813).chunk; }, 12, 1, 0, 5, 7000, 1, 3, 0, 542,
         476},
        {"accent out of range", [] { return Bytes().header(1, 9).params(24).chunk; }, 204, 0, 0, -6, 12000, 0, 2, 0,
         542, 476},
        {"version 6", [] { return Bytes().header(6, 3).i32(542).i32(476).i32(0).params(24).chunk; }, -4, 0, 1, 5, 7000,
         4, 0, 0, 542, 476},
        {"version 0", [] { return Bytes().header(0, 3).params(24).chunk; }, -4, 0, 1, 5, 7000, 4, 0, 0, 542, 476},
        {"magic only", [] { return Bytes().i32(kStateMagic).chunk; }, 0, 0, 1, 5, 7000, 4, 0, 0, 542, 476},
        {"empty", [] { return IByteChunk(); }, 0, 0, 0, 5, 7000, 1, 3, 0, 542, 476},
        {"no magic + bypass word", [] { return Bytes().params(24).i32(0).chunk; }, 192, 0, 0, -6, 12000, 0, 2, 0, 542,
         476},
        {"no magic, 20 values", [] { return Bytes().params(20).chunk; }, 152, 0, 0, -6, 12000, 1, 3, 0, 542, 476},
        {"trailer", [] { return Bytes().params(24).i32(kLegacyAccentTag).i32(1).i32(3).chunk; }, 204, 3, 0, -6, 12000,
         0, 2, 0, 542, 476},
        {"two trailers",
         [] {
             return Bytes().params(24).i32(kLegacyAccentTag).i32(1).i32(4).i32(kLegacyAccentTag).i32(1).i32(1).chunk;
         },
         216, 1, 0, -6, 12000, 0, 2, 0, 542, 476},
        {"trailer, bad accent", [] { return Bytes().params(24).i32(kLegacyAccentTag).i32(1).i32(6).chunk; }, 204, 0, 0,
         -6, 12000, 0, 2, 0, 542, 476},
        {"Air Freq 9.5", [] { return Bytes().header(1, 0).params(24, 9.5).chunk; }, 204, 0, 0, -6, 9000, 0, 2, 0, 542,
         476},
        {"Air Freq 1000", [] { return Bytes().header(1, 0).params(24, 1000.).chunk; }, 204, 0, 0, -6, 6500, 0, 2, 0,
         542, 476},
        {"11 values, no Air Freq", [] { return Bytes().header(1, 0).params(11).chunk; }, 100, 0, 0, -6, 7000, 1, 3, 0,
         542, 476},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        Plug plug;
        prime(plug);
        const IByteChunk chunk = f.make();
        const int expectedReturn = f.returned == -4 ? chunk.Size() - 4 : f.returned;
        EXPECT_EQ(plug->UnserializeState(chunk, 0), expectedReturn);
        EXPECT_EQ(plug->accent.load(), f.accentIndex);
        EXPECT_EQ(plug->accentChanged.load(), f.accentIndex != 2);
        EXPECT_EQ(plug->inputMode.load(), f.inputMode);
        EXPECT_EQ(plug.value(kInput), f.input);
        EXPECT_EQ(plug.value(kAirFreq), f.airFreq);
        EXPECT_EQ(plug.value(kHighPassSlope), f.hpSlope);
        EXPECT_EQ(plug.value(kLowPassSlope), f.lpSlope);
        EXPECT_EQ(plug->storedEditorWidth, f.storedWidth);
        EXPECT_EQ(plug->GetEditorWidth(), f.editorWidth);
        EXPECT_EQ(plug->GetEditorHeight(), f.editorHeight);
    }
}

TEST(StateChunk, AFactoryPresetKeepsAccentSizeAndInput) {
    Plug plug;
    prime(plug);
    plug->applyingFactoryPreset = true;
    const IByteChunk chunk = Bytes().header(5, 1).i32(813).i32(714).i32(1).params(24).chunk;
    plug->inputMode = 0;
    EXPECT_EQ(plug->UnserializeState(chunk, 0), 216);
    plug->applyingFactoryPreset = false;
    EXPECT_EQ(plug->accent.load(), 2);
    EXPECT_FALSE(plug->accentChanged.load());
    EXPECT_EQ(plug->storedEditorWidth, 0);
    EXPECT_EQ(plug->GetEditorWidth(), 542);
    EXPECT_EQ(plug.value(kInput), 5.);
    EXPECT_EQ(plug->inputMode.load(), 1);
    EXPECT_EQ(plug.value(kLowPassSlope), 2.);
}

TEST(StateChunk, ReadingAtAnOffsetAndRecallNotifications) {
    Plug plug;
    prime(plug);
    IByteChunk chunk = Bytes().i32(77).i32(kStateMagic).i32(1).i32(3).params(24).chunk;
    EXPECT_EQ(plug->UnserializeState(chunk, 4), 208);
    EXPECT_EQ(plug->accent.load(), 3);
    EXPECT_EQ(plug.value(kInput), -6.);
    // An earlier stored width is gone after a read that holds none.
    Plug other;
    other->UnserializeState(Bytes().header(2, 0).i32(813).i32(714).params(24).chunk, 0);
    EXPECT_EQ(other->storedEditorWidth, 813);
    other->UnserializeState(Bytes().header(1, 0).params(24).chunk, 0);
    EXPECT_EQ(other->storedEditorWidth, 0);
}

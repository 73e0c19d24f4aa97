// Byte chunks, strings, parameters and resource lookup of the framework layer.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <cstring>

#include "iplug/IByteChunk.h"
#include "iplug/IParam.h"
#include "iplug/IPluginBase.h"
#include "iplug/Resources.h"
#include "iplug/WDL_String.h"

using iplug::IByteChunk;
using iplug::IParam;

TEST(ByteChunk, LittleEndianValuesAndPositions) {
    IByteChunk chunk;
    const int32_t magic = iplug::FourCC("QVS1");
    const double one = 1.0;
    EXPECT_EQ(chunk.Put(&magic), 4);
    EXPECT_EQ(chunk.Put(&one), 12);
    const uint8_t raw[] = {0xAB, 0xCD};
    EXPECT_EQ(chunk.PutBytes(raw, 2), 14);
    EXPECT_EQ(chunk.Bytes(), (std::vector<uint8_t>{0x31, 0x53, 0x56, 0x51, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xAB, 0xCD}));
    int32_t i = 0;
    double d = 0;
    uint8_t back[2] = {};
    EXPECT_EQ(chunk.Get(&i, 0), 4);
    EXPECT_EQ(i, magic);
    EXPECT_EQ(chunk.Get(&d, 4), 12);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(chunk.GetBytes(back, 2, 12), 14);
    EXPECT_EQ(back[1], 0xCD);
    // Past the end, straddling the end, or before the start: -1, nothing read.
    i = 7;
    EXPECT_EQ(chunk.Get(&i, 14), -1);
    EXPECT_EQ(chunk.Get(&i, 12), -1);
    EXPECT_EQ(chunk.Get(&i, -1), -1);
    EXPECT_EQ(i, 7);
}

TEST(WdlString, LimitsCountBytesWithoutTheTerminator) {
    const char* text = "SAMPLE RATE TOO LOW FOR FEEDBACK DETECTION: de-feedback inactive";
    ASSERT_EQ(std::strlen(text), 64u);
    WDL_String s;
    s.SetFormatted(64, "%s", text);
    EXPECT_STREQ(s.Get(), text);
    s.SetFormatted(10, "#%d: %s", 12, "Lead vocal");
    EXPECT_STREQ(s.Get(), "#12: Lead ");
    s.Set("notching");
    s.AppendFormatted(6, " and %d more", 3);
    EXPECT_STREQ(s.Get(), "notching and 3");
    s.Set("abcdef", 3);
    EXPECT_EQ(s.GetLength(), 3);
    s.Append(nullptr);
    EXPECT_STREQ(s.Get(), "abc");
}

namespace {

struct ShapeCase {
    const char* what;
    double min, max;
    IParam::Shape shape;
    double x, value;
};

} // namespace

TEST(Param, ShapesMapBothWays) {
    const double p = std::log2(3.0);
    const ShapeCase cases[] = {
        {"linear 0", -24, 24, IParam::ShapeLinear(), 0., -24.},
        {"linear 0.25", -24, 24, IParam::ShapeLinear(), 0.25, -12.},
        {"exp 0", 20, 1000, IParam::ShapeExp(), 0., 20.},
        {"exp 0.5", 20, 1000, IParam::ShapeExp(), 0.5, std::sqrt(20000.)},
        {"exp 1", 20, 1000, IParam::ShapeExp(), 1., 1000.},
        {"pow 0.25", 6500, 14000, IParam::ShapePowCurve(p), 0.25, 6500. + 7500. / 9.},
        {"pow 0.5", 6500, 14000, IParam::ShapePowCurve(p), 0.5, 9000.},
        {"pow 1", 6500, 14000, IParam::ShapePowCurve(p), 1., 14000.},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IParam param;
        param.InitDouble("x", c.min, c.min, c.max, 0.1, "", 0, "", c.shape);
        EXPECT_NEAR(param.FromNormalized(c.x), c.value, 1e-9);
        EXPECT_NEAR(param.ToNormalized(c.value), c.x, 1e-12);
    }
}

TEST(Param, SnapClampAndNormalise) {
    IParam list;
    list.InitEnum("list", 1, {"a", "b", "c", "d"});
    list.Set(2.4);
    EXPECT_EQ(list.Value(), 2.);
    list.Set(9);
    EXPECT_EQ(list.Value(), 3.);
    list.SetNormalized(0.4); // 1.2 -> 1
    EXPECT_EQ(list.Value(), 1.);
    EXPECT_NEAR(list.GetNormalized(), 1. / 3., 1e-12);
    EXPECT_TRUE(list.GetStepped());

    IParam gain;
    gain.InitGain("g", 0., -24., 24., 0.1);
    gain.Set(3.14159); // continuous: not snapped
    EXPECT_EQ(gain.Value(), 3.14159);
    gain.Set(-100.);
    EXPECT_EQ(gain.Value(), -24.);
    EXPECT_EQ(gain.ToNormalized(100.), 1.);
    gain.SetToDefault();
    EXPECT_EQ(gain.Value(), 0.);
}

TEST(Param, DisplayTextDecimalsFollowTheStep) {
    struct Case {
        double step, value;
        const char* text;
    } cases[] = {{0.1, 20., "20.0"}, {0.1, -0.04, "0.0"},  {0.5, -50.5, "-50.5"},
                 {1., 37., "37"},    {10., 9000., "9000"}, {0.01, 1.234, "1.23"}};
    for (const auto& c : cases) {
        IParam param;
        param.InitDouble("x", 0., -10000., 10000., c.step, "Hz");
        WDL_String out;
        param.GetDisplay(c.value, false, out);
        EXPECT_STREQ(out.Get(), c.text) << c.step;
    }
    IParam freq;
    freq.InitFrequency("f", 1000., 20., 20000., 0.1);
    WDL_String out;
    freq.GetDisplayWithLabel(out);
    EXPECT_STREQ(out.Get(), "1000.0 Hz");
    IParam sw;
    sw.InitBool("s", true, "", IParam::kFlagCannotAutomate);
    sw.GetDisplayWithLabel(out);
    EXPECT_STREQ(out.Get(), "on");
    EXPECT_FALSE(sw.GetCanAutomate());
    double v = -1;
    EXPECT_TRUE(sw.StringToValue("off", v));
    EXPECT_EQ(v, 0.);
    EXPECT_TRUE(freq.StringToValue("440 Hz", v));
    EXPECT_EQ(v, 440.);
    EXPECT_FALSE(freq.StringToValue("loud", v));
}

namespace {

class TwoParams : public iplug::IPluginBase {
public:
    TwoParams() : IPluginBase(config()) {
        GetParam(0)->InitEnum("e", 0, {"a", "b", "c"});
        GetParam(1)->InitGain("g", 0., -24., 24., 0.1);
    }
    static iplug::Config config() {
        iplug::Config c;
        c.nParams = 2;
        return c;
    }
    void BeginInformHostOfParamChangeFromUI(int) override {}
    void SendParameterValueFromUI(int, double) override {}
    void EndInformHostOfParamChangeFromUI(int) override {}
    void OnParamChangeUI(int idx, iplug::EParamSource) override { changes.push_back(idx); }
    std::vector<int> changes;
};

} // namespace

TEST(PluginBase, ParamsSerializeAsDoublesAndRecallSnapsAndClamps) {
    TwoParams plug;
    plug.GetParam(0)->Set(2);
    plug.GetParam(1)->Set(-3.5);
    IByteChunk chunk;
    plug.SerializeParams(chunk);
    ASSERT_EQ(chunk.Size(), 16);

    IByteChunk odd;
    const double values[] = {1.6, 99.};
    odd.PutBytes(values, sizeof values);
    TwoParams other;
    EXPECT_EQ(other.UnserializeParams(odd, 0), 16);
    EXPECT_EQ(other.GetParam(0)->Value(), 2.);
    EXPECT_EQ(other.GetParam(1)->Value(), 24.);
    EXPECT_EQ(other.changes, (std::vector<int>{0, 1}));

    // Data ending early: the rest keep their values, the position stops there.
    IByteChunk shortChunk;
    shortChunk.Put(&values[0]);
    shortChunk.PutBytes("xyz", 3);
    TwoParams third;
    EXPECT_EQ(third.UnserializeParams(shortChunk, 0), 8);
    EXPECT_EQ(third.GetParam(1)->Value(), 0.);
}

TEST(Resources, FoundOnlyInsideTheBundleResources) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tamberly-res-" + std::to_string(::getpid()));
    fs::create_directories(root / "Contents" / "Resources" / "folder.bin");
    std::ofstream(root / "Contents" / "Resources" / "model.bin") << "x";
    WDL_String path;
    const std::string contents = (root / "Contents").string();
    EXPECT_EQ(iplug::LocateResourceIn(contents, "model.bin", path), iplug::kAbsolutePath);
    EXPECT_EQ(fs::path(path.Get()), root / "Contents" / "Resources" / "model.bin");
    EXPECT_EQ(iplug::LocateResourceIn(contents, "missing.bin", path), iplug::kNotFound);
    EXPECT_EQ(iplug::LocateResourceIn(contents, "folder.bin", path), iplug::kNotFound);
    EXPECT_EQ(iplug::LocateResourceIn("", "model.bin", path), iplug::kNotFound);
    // A test executable is no bundle.
    EXPECT_EQ(iplug::BundleContentsPath(), "");
    fs::remove_all(root);
}

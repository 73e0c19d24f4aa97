#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstring>

using brackmoore::offline::factoryPresets;

namespace {

void putInt(std::vector<std::uint8_t>& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

void putDouble(std::vector<std::uint8_t>& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

TEST(FactoryPresets, LiveVocalsHoldsExactlyItsStateChunk) {
    std::vector<std::uint8_t> expected{0x31, 0x53, 0x56, 0x51}; // 'QVS1' little-endian
    for (std::int32_t v : {5, 5, 406, 356, 0}) putInt(expected, v);
    for (double v : {0.0,
                     26.0,
                     40.6,
                     0.0,
                     100.32597472228731,
                     11999.999999999993,
                     1.0,
                     1.0,
                     0.0,
                     0.0,
                     70.6,
                     90.0,
                     3.9593231201171886,
                     -47.25106430053711,
                     13.617070515950477,
                     1999.9999999999998,
                     30.0,
                     -22.0,
                     0.0,
                     10000.00000000001,
                     38.0,
                     0.0})
        putDouble(expected, v);
    ASSERT_EQ(expected.size(), 200u);

    const auto& list = factoryPresets();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Live vocals");
    EXPECT_TRUE(list[0].path.empty());
    EXPECT_EQ(list[0].state, expected);
    EXPECT_EQ(&factoryPresets(), &list);
    EXPECT_EQ(brackmoore::offline::findFactoryPreset("Live vocals"), &list[0]);
    EXPECT_EQ(brackmoore::offline::findFactoryPreset("live vocals"), nullptr);
}

TEST(FactoryPresets, TheFormatConstant) {
    EXPECT_STREQ(brackmoore::offline::kPresetFormat.extension, ".tmbpreset");
    EXPECT_STREQ(brackmoore::offline::kPresetFormat.header, "Tamberly preset 1");
    EXPECT_STREQ(brackmoore::offline::kPresetFormat.product, "Tamberly");
}

} // namespace

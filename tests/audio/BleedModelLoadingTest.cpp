#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "audio/AudioPathHarness.h"
#include "plugin/audio/BleedModelLoading.h"

namespace {

namespace fs = std::filesystem;
using namespace tamberly::test::bleed;

const std::string kLead = "Tamberly 0.13.0 \xC2\xB7 bleed: band gains \xC2\xB7 0 samples latency";

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("tamberly-model-" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    fs::path write(const char* name, const std::string& bytes) const {
        const fs::path p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST(BleedModelLoading, StatusLineForEachKindOfFile) {
    TempDir dir;
    BlobHeader badMagic;
    badMagic.magic[0] = 'X';
    const std::string good = makeBlob(BlobHeader{}, *randomWeights(3));
    struct Case {
        const char* what;
        fs::path path;
        const char* label;
        bool loads;
        std::string tail;
    };
    const Case cases[] = {
        {"good file", dir.write("band_gain_bin.bin", good), " (bundle)", true,
         " \xC2\xB7 model: band_gain_bin (bundle)"},
        {"source tree copy", dir.write("other_model.bin", good), " (source tree)", true,
         " \xC2\xB7 model: other_model (source tree)"},
        {"missing file", dir.path / "absent.bin", " (bundle)", false,
         " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, stream could not be read): passing through"},
        {"no path", fs::path(), " (source tree)", false,
         " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, stream could not be read): passing through"},
        {"bad magic", dir.write("magic.bin", makeBlob(badMagic, *randomWeights(3))), " (bundle)", false,
         " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, not a band-gain weight blob): passing through"},
        {"short file", dir.write("short.bin", good.substr(0, good.size() / 2)), " (bundle)", false,
         " \xC2\xB7 MODEL MISSING (band_gain_bin.bin, blob ended before all coefficients were read): passing through"},
    };
    for (const Case& c : cases) {
        const auto load = brackmoore::plugin::loadBleedModel(c.path, c.label);
        EXPECT_EQ(load.status, kLead + c.tail) << c.what;
        EXPECT_EQ(load.weights != nullptr, c.loads) << c.what;
    }
}

TEST(BleedModelLoading, AMissingModelLeavesTheAudioPassingThrough) {
    tamberly::test::audio::Harness h;
    auto load = brackmoore::plugin::loadBleedModel({}, " (bundle)");
    h.path->installBleedWeights(std::move(load.weights));
    EXPECT_FALSE(h.path->hasBleedModel());
    h.params[kBleedReduction] = 100;
    h.prepare(256);
    const auto in0 = tamberly::test::audio::voice(24000, 0.3, 60);
    std::vector<double> out0, out1;
    h.run(in0, in0, out0, out1, 256);
    ASSERT_GE(h.path->bandGainGate.analysesRun, 16u);
    for (std::size_t i = 0; i < in0.size(); ++i)
        ASSERT_EQ(out0[i], static_cast<double>(static_cast<float>(in0[i]))) << i;
}

TEST(BleedModelLoading, ALoadedModelIsInstalledInTheGate) {
    TempDir dir;
    auto load = brackmoore::plugin::loadBleedModel(
        dir.write("band_gain_bin.bin", makeBlob(BlobHeader{}, *randomWeights(5))), " (bundle)");
    ASSERT_TRUE(load.weights);
    const auto* record = load.weights.get();
    tamberly::test::audio::Harness h;
    h.path->installBleedWeights(std::move(load.weights));
    EXPECT_TRUE(h.path->hasBleedModel());
    EXPECT_EQ(h.path->bandGainGate.model.weights, record);
}

TEST(BleedModelLoading, TheBuiltBundlesModelLoads) {
    const fs::path bundled = fs::path(TAMBERLY_BUNDLE_DIR) / "Contents" / "Resources" / "band_gain_bin.bin";
    if (!fs::exists(bundled))
        GTEST_SKIP() << "the bundle holds no model file yet";
    const auto load = brackmoore::plugin::loadBleedModel(bundled, " (bundle)");
    EXPECT_EQ(load.status, kLead + " \xC2\xB7 model: band_gain_bin (bundle)");
    EXPECT_TRUE(load.weights);
}

} // namespace

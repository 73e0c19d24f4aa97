#include "plugin/audio/BleedModelLoading.h"

#include <fstream>

#include "iplug/Resources.h"
#include "iplug/WDL_String.h"
#include "plugin/PluginIdentity.h"

namespace brackmoore::plugin {

namespace {

// resources/band_gain_bin.bin beside src/ in the tree this file was compiled from.
std::filesystem::path sourceTreeModelPath() {
    const std::filesystem::path self(__FILE__);
    if (!self.is_absolute())
        return {};
    return self.parent_path().parent_path().parent_path().parent_path() / "resources" / kBleedModelFile;
}

} // namespace

BleedModelLoad loadBleedModel(const std::filesystem::path& path, const char* sourceLabel) {
    BleedModelLoad result;
    result.status =
        std::string(kPluginName) + " " + kVersionText + " \xC2\xB7 bleed: band gains \xC2\xB7 0 samples latency";
    auto weights = std::make_unique<BleedWeights>(); // zeros
    weights->floorDb = -40.0f;

    auto status = dsp::bandgainio::Status::unreadable;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (in.good())
            status = dsp::bandgainio::read<1024, 128>(in, *weights);
    }
    if (status == dsp::bandgainio::Status::ok) {
        result.weights = std::move(weights);
        result.status += " \xC2\xB7 model: " + path.stem().string() + sourceLabel;
    } else {
        result.status += std::string(" \xC2\xB7 MODEL MISSING (") + kBleedModelFile + ", " +
                         dsp::bandgainio::describe(status) + "): passing through";
    }
    return result;
}

BleedModelLoad loadBundledBleedModel(const char* bundleID) {
    WDL_String located;
    if (iplug::LocateResource(kBleedModelFile, "bin", located, bundleID ? bundleID : "", nullptr, nullptr) ==
        iplug::kAbsolutePath)
        return loadBleedModel(std::filesystem::path(located.Get()), " (bundle)");
    return loadBleedModel(sourceTreeModelPath(), " (source tree)");
}

} // namespace brackmoore::plugin

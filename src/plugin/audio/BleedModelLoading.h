#pragma once
// Reading the DE-BLEED model's weights for an instance and the status line
// the editor shows about it.

#include <filesystem>
#include <memory>
#include <string>

#include "dsp/bleed/BandGainWeights.h"

namespace brackmoore::plugin {

using BleedWeights = dsp::BandGainWeights<513, 128>;

inline constexpr const char* kBleedModelFile = "band_gain_bin.bin";

struct BleedModelLoad {
    std::unique_ptr<BleedWeights> weights; // null when the file was not usable
    std::string status;                    // the status line
};

// Reads one weight file. `path` empty means there is nothing to open;
// `sourceLabel` says where it came from (" (bundle)" or " (source tree)").
// Only a failed allocation throws.
BleedModelLoad loadBleedModel(const std::filesystem::path& path, const char* sourceLabel);

// The instance's model: "band_gain_bin.bin" from the bundle's resources,
// else the copy in the source tree this was built from.
BleedModelLoad loadBundledBleedModel(const char* bundleID);

} // namespace brackmoore::plugin

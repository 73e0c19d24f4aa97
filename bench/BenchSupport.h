#pragma once
// What the benchmarks share: a bleed model with fixed random weights, so the
// gate does its full work without depending on the shipped file.

#include <memory>
#include <random>

#include "dsp/bleed/BandGainWeights.h"

namespace tamberly::bench {

inline std::unique_ptr<brackmoore::dsp::BandGainWeights<513, 128>> randomBleedWeights() {
    auto w = std::make_unique<brackmoore::dsp::BandGainWeights<513, 128>>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.08f, 0.08f);
    brackmoore::dsp::bandgainio::detail::forEachField(*w, [&](float* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) data[i] = dist(rng);
    });
    w->floorDb = -40.0f;
    return w;
}

} // namespace tamberly::bench

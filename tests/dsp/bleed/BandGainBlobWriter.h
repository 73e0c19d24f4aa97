#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "dsp/bleed/BandGainWeights.h"

// Builds weight files in memory so every fixture is made by the test itself.
namespace tamberly::test::bleed {

using Weights = brackmoore::dsp::BandGainWeights<513, 128>;

struct BlobHeader {
    char magic[4] = {'B', 'K', 'B', 'G'};
    std::uint32_t version = 1;
    std::uint32_t fftSize = 1024;
    std::uint32_t hop = 128;
    std::uint32_t bins = 513;
    std::uint32_t hidden = 128;
    std::uint32_t layers = 2;
    float floorDb = -40.0f;
};

inline constexpr std::size_t kBlobBytes = 1320484;

inline void appendRaw(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

inline std::string headerBytes(const BlobHeader& h) {
    std::string out;
    appendRaw(out, h.magic, 4);
    for (std::uint32_t v : {h.version, h.fftSize, h.hop, h.bins, h.hidden, h.layers}) appendRaw(out, &v, 4);
    appendRaw(out, &h.floorDb, 4);
    return out;
}

// Header followed by the twelve arrays of `w` in file order.
inline std::string makeBlob(const BlobHeader& h, const Weights& w) {
    std::string out = headerBytes(h);
    brackmoore::dsp::bandgainio::detail::forEachField(
        w, [&](const float* data, std::size_t count) { appendRaw(out, data, count * sizeof(float)); });
    return out;
}

inline std::unique_ptr<Weights> zeroWeights(float floorDb = -40.0f) {
    auto w = std::make_unique<Weights>();
    std::memset(w.get(), 0, sizeof(Weights));
    w->floorDb = floorDb;
    return w;
}

// Uniform coefficients in [-scale, scale]; biases too.
inline std::unique_ptr<Weights> randomWeights(std::uint32_t seed, float scale = 0.08f, float floorDb = -40.0f) {
    auto w = zeroWeights(floorDb);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    brackmoore::dsp::bandgainio::detail::forEachField(*w, [&](float* data, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) data[i] = dist(rng);
    });
    return w;
}

} // namespace tamberly::test::bleed

#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <utility>

namespace brackmoore::dsp {

// Coefficients of the bleed model as they lie in the weight file: every
// matrix row-major (row first), the arrays in file order, then the gain floor.
// Over a megabyte, so callers keep it on the heap.
template <std::size_t Bins, std::size_t Hidden>
struct BandGainWeights {
    static constexpr std::size_t kBins = Bins;
    static constexpr std::size_t kHidden = Hidden;
    static constexpr std::size_t kGates = 3 * Hidden; // reset, update, candidate blocks

    float inputWeights[Hidden][Bins];
    float inputBias[Hidden];
    float gru1InputWeights[kGates][Hidden];
    float gru1HiddenWeights[kGates][Hidden];
    float gru1InputBias[kGates];
    float gru1HiddenBias[kGates];
    float gru2InputWeights[kGates][Hidden];
    float gru2HiddenWeights[kGates][Hidden];
    float gru2InputBias[kGates];
    float gru2HiddenBias[kGates];
    float outputWeights[Bins][Hidden];
    float outputBias[Bins];
    float floorDb;
};

namespace bandgainio {

enum class Status : std::uint32_t {
    ok = 0,
    unreadable = 1,
    badMagic = 2,
    badVersion = 3,
    badDimensions = 4,
    truncated = 5,
    nonFinite = 6,
    badFloor = 7,
};

inline constexpr std::size_t kHeaderBytes = 32;
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kLayers = 2;

namespace detail {

// Visits the twelve arrays in declaration (= file) order as (first float, count).
// Works on const and non-const records alike.
template <class Weights, class Visit>
void forEachField(Weights& w, Visit&& visit) {
    auto field = [&](auto& array) {
        visit(reinterpret_cast<decltype(&w.floorDb)>(&array), sizeof(array) / sizeof(float));
    };
    field(w.inputWeights);
    field(w.inputBias);
    field(w.gru1InputWeights);
    field(w.gru1HiddenWeights);
    field(w.gru1InputBias);
    field(w.gru1HiddenBias);
    field(w.gru2InputWeights);
    field(w.gru2HiddenWeights);
    field(w.gru2InputBias);
    field(w.gru2HiddenBias);
    field(w.outputWeights);
    field(w.outputBias);
}

inline std::uint32_t u32At(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v); // the file is little-endian, like the machines we run on
    return v;
}

// Bit tests rather than std::isfinite so the checks hold under any float mode.
inline bool isFiniteBits(std::uint32_t bits) { return (bits & 0x7fffffffu) <= 0x7f7fffffu; }

// Negative normal or subnormal: sign set, magnitude above zero and finite.
inline bool isNegativeCut(std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    return (bits & 0x80000000u) != 0 && magnitude != 0 && magnitude <= 0x7f7fffffu;
}

} // namespace detail

// Reads a weight file from the stream's current position into `weights`.
// Reports the first failure; on failure the arrays may hold part of the file
// and floorDb keeps its previous value, so the caller must discard the record.
template <std::size_t FftSize, std::size_t Hop, std::size_t Bins, std::size_t Hidden>
Status read(std::istream& stream, BandGainWeights<Bins, Hidden>& weights) {
    unsigned char header[kHeaderBytes] = {};
    stream.read(reinterpret_cast<char*>(header), kHeaderBytes);
    if (static_cast<std::size_t>(stream.gcount()) < kHeaderBytes)
        return Status::unreadable;

    if (std::memcmp(header, "BKBG", 4) != 0)
        return Status::badMagic;
    if (detail::u32At(header + 4) != kVersion)
        return Status::badVersion;
    if (detail::u32At(header + 8) != FftSize || detail::u32At(header + 12) != Hop ||
        detail::u32At(header + 16) != Bins || detail::u32At(header + 20) != Hidden ||
        detail::u32At(header + 24) != kLayers)
        return Status::badDimensions;

    // The floor is checked before any array is read.
    const std::uint32_t floorBits = detail::u32At(header + 28);
    if (!detail::isNegativeCut(floorBits))
        return Status::badFloor;

    bool complete = true;
    detail::forEachField(weights, [&](float* data, std::size_t count) {
        if (!complete)
            return;
        const auto bytes = static_cast<std::streamsize>(count * sizeof(float));
        stream.read(reinterpret_cast<char*>(data), bytes);
        if (stream.gcount() != bytes)
            complete = false;
    });
    if (!complete)
        return Status::truncated;

    bool finite = true;
    detail::forEachField(std::as_const(weights), [&](const float* data, std::size_t count) {
        for (std::size_t i = 0; finite && i < count; ++i)
            finite = detail::isFiniteBits(std::bit_cast<std::uint32_t>(data[i]));
    });
    if (!finite)
        return Status::nonFinite;

    weights.floorDb = std::bit_cast<float>(floorBits);
    return Status::ok;
}

inline std::string describe(Status status) {
    switch (status) {
    case Status::ok: return "ok";
    case Status::unreadable: return "stream could not be read";
    case Status::badMagic: return "not a band-gain weight blob";
    case Status::badVersion: return "unsupported blob version";
    case Status::badDimensions: return "blob dimensions do not match the model";
    case Status::truncated: return "blob ended before all coefficients were read";
    case Status::nonFinite: return "blob contains a non-finite coefficient";
    case Status::badFloor: return "blob's gain floor is not a finite cut below 0 dB";
    }
    return "unknown";
}

} // namespace bandgainio
} // namespace brackmoore::dsp

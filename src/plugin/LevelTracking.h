#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "dsp/Decibels.h"

namespace brackmoore::plugin {

// Mean-square and peak follower of a mono signal, counting only samples
// whose weight is above a threshold. Plain values, so the processor can keep
// three of them side by side and clear them by assignment.
struct LevelTracker {
    float floorPower = 0.0f; // mean square below which there is no level
    float sampleRate = 48000.0f;
    float powerTime = 2.0f; // s
    float weightThreshold = 0.5f;
    float readyTime = 0.3f; // s counted before the level is used
    float floorDb = -96.0f; // lowest level reported
    float peakAttack = 0.001f;
    float peakRelease = 0.15f;
    float powerCoef = coefficient(2.0f, 48000.0f);
    float power = 0.0f;
    float peak = 0.0f;
    float peakAttackCoef = 1.0f;
    float peakReleaseCoef = 1.0f;
    std::uint32_t padding = 0;
    std::uint64_t count = 0;
    std::uint64_t readySamples = 14400;

    static constexpr std::uint64_t kCountLimit = std::uint64_t{1} << 30;

    // One-pole time coefficient 1 - e^(-1 / max(1, T x S)).
    static float coefficient(float seconds, float rate) {
        return 1.0f - std::exp(-1.0f / std::max(1.0f, seconds * rate));
    }

    // Power time (s), weight threshold, ready time (s) and lowest level (dB).
    struct Settings {
        float powerTime = 2.0f;
        float weightThreshold = 0.5f;
        float readyTime = 0.3f;
        float floorDb = -96.0f;
    };

    void prepare(float rate, const Settings& s) {
        sampleRate = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
        powerTime = s.powerTime;
        weightThreshold = s.weightThreshold;
        readyTime = s.readyTime;
        floorDb = s.floorDb;
        floorPower = dsp::dbToPower(s.floorDb);
        peakAttack = 0.001f;
        peakRelease = 0.15f;
        powerCoef = coefficient(powerTime, sampleRate);
        peakAttackCoef = coefficient(peakAttack, sampleRate);
        peakReleaseCoef = coefficient(peakRelease, sampleRate);
        const float ready = std::max(0.0f, readyTime * sampleRate);
        readySamples = std::isfinite(ready) ? static_cast<std::uint64_t>(ready) : 0;
        clear();
    }

    void clear() noexcept {
        power = 0.0f;
        peak = 0.0f;
        count = 0;
    }

    void update(float x, float weight) noexcept {
        if (!(weight > weightThreshold))
            return;
        // Limited so the square stays finite: an overflowing square would leave the
        // power infinite, then NaN, and the level lost until the next clear.
        x = std::isfinite(x) ? std::clamp(x, -1e9f, 1e9f) : 0.0f;
        power += (x * x - power) * powerCoef;
        const float magnitude = std::fabs(x);
        peak += (magnitude - peak) * (magnitude > peak ? peakAttackCoef : peakReleaseCoef);
        if (count < kCountLimit)
            ++count;
    }

    // Mean-square level in dB once enough has been counted and it is above the floor.
    std::optional<float> levelDb() const noexcept {
        if (count >= readySamples && power > floorPower)
            return std::max(floorDb, dsp::powerToDb(std::max(1e-12f, power)));
        return std::nullopt;
    }

    bool levelDb(float& out) const noexcept {
        const std::optional<float> level = levelDb();
        if (level)
            out = *level;
        return level.has_value();
    }

    float peakDb() const noexcept { return std::max(floorDb, dsp::gainToDb(std::max(1e-12f, peak))); }
};

// The Voice Floor decision with its 3 dB hysteresis: above the floor keys the
// vocal gate, more than 3 dB below it (or no level at all) closes the key, and
// in between the previous decision stands.
inline bool decideVoiceFloor(const LevelTracker& floorTracker, float voiceFloorDb, bool previous) noexcept {
    const std::optional<float> level = floorTracker.levelDb();
    if (!level)
        return false;
    if (*level > voiceFloorDb)
        return true;
    if (*level < voiceFloorDb - 3.0f)
        return false;
    return previous;
}

} // namespace brackmoore::plugin

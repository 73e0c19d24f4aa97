#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "dsp/Decibels.h"
#include "plugin/LevelTracking.h"

namespace brackmoore::plugin {

// "RIDE": a slowly moving gain that brings the voice toward the vocal target,
// by at most the ride strength upwards and 1.5 x the strength downwards,
// applied only while the voice is present and never raised while a feedback
// notch is engaged. The processor runs blockStep once per block and
// sampleStep once per sample; riderAsleep and the voice tracker belong to it.
struct VocalRider {
    // Settings (construction and preparation agree on them).
    float sampleRate = 48000.0f;
    float targetDb = -20.0f;
    float downRangeRatio = 1.5f;
    float upTime = 1.1f;
    float downTime = 0.3f;
    float crestTime = 1.0f;
    float maxCrestBoostDb = 8.0f;
    float maxRateDbPerSecond = 24.0f;
    float voiceThreshold = 0.5f;
    float voiceAttack = 0.004f;
    float voiceHold = 0.1f;
    float voiceRelease = 0.06f;

    // Running state.
    float strengthDb = 0.0f; // written by the processor each block, 0..24
    float levelEstimateDb = -96.0f;
    float targetGainDb = 0.0f;
    float gainDb = 0.0f;
    float appliedDb = 0.0f;
    float crestAverageDb = -1.0f; // -1: unset
    float crestCoef = 1.0f - std::exp(-32.0f / 48000.0f);
    float upCoef = LevelTracker::coefficient(1.1f, 48000.0f);
    float downCoef = LevelTracker::coefficient(0.3f, 48000.0f);
    float maxStepDb = 24.0f / 48000.0f;
    float voiceWeight = 0.0f;
    float weightedGainDb = 0.0f; // shown by the ride meter
    std::int64_t holdSamples = 4800;
    std::int64_t holdCounter = 0;
    float weightAttackCoef = LevelTracker::coefficient(0.004f, 48000.0f);
    float weightReleaseCoef = LevelTracker::coefficient(0.06f, 48000.0f);
    float gain = 1.0f;
    bool levelValid = false;
    bool notchesActive = false;
    std::uint8_t padding[2]{};

    // The standard settings for a sample rate, coefficients, cleared running state.
    // strengthDb and levelEstimateDb are left for the next block to set.
    void prepare(float rate) {
        const VocalRider standard{};
        sampleRate = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
        targetDb = standard.targetDb;
        downRangeRatio = standard.downRangeRatio;
        upTime = standard.upTime;
        downTime = standard.downTime;
        crestTime = standard.crestTime;
        maxCrestBoostDb = standard.maxCrestBoostDb;
        maxRateDbPerSecond = standard.maxRateDbPerSecond;
        voiceThreshold = standard.voiceThreshold;
        voiceAttack = standard.voiceAttack;
        voiceHold = standard.voiceHold;
        voiceRelease = standard.voiceRelease;
        crestCoef = 1.0f - std::exp(-32.0f / (crestTime * sampleRate));
        upCoef = LevelTracker::coefficient(upTime, sampleRate);
        downCoef = LevelTracker::coefficient(downTime, sampleRate);
        maxStepDb = maxRateDbPerSecond / sampleRate;
        holdSamples = static_cast<std::int64_t>(voiceHold * sampleRate);
        weightAttackCoef = LevelTracker::coefficient(voiceAttack, sampleRate);
        weightReleaseCoef = LevelTracker::coefficient(voiceRelease, sampleRate);
        clearState();
    }

    void clearState() noexcept {
        targetGainDb = gainDb = appliedDb = 0.0f;
        crestAverageDb = -1.0f;
        voiceWeight = weightedGainDb = 0.0f;
        holdCounter = 0;
        gain = 1.0f;
    }

    // Once per block, after the processor has written strengthDb, targetDb and
    // notchesActive: the voice level with its crest boost and the gain to head
    // for. Returns whether the rider may sleep (strength 0 and the ride back at
    // exactly 0 dB); the sleep flag and clearing the voice tracker are the processor's.
    bool blockStep(const LevelTracker& voiceTracker) noexcept {
        const std::optional<float> level = voiceTracker.levelDb();
        const float peakLevel = voiceTracker.peakDb();
        if (level && std::isfinite(*level) && std::isfinite(peakLevel)) {
            levelValid = true;
            const float crest = std::max(0.0f, peakLevel - *level);
            if (crestAverageDb < 0.0f)
                crestAverageDb = crest;
            else
                crestAverageDb += (crest - crestAverageDb) * crestCoef;
            const float boost = std::clamp(crest - crestAverageDb, 0.0f, std::max(0.0f, maxCrestBoostDb));
            levelEstimateDb = *level + boost;
        } else {
            levelValid = false;
        }
        if (levelValid && strengthDb > 0.0f)
            targetGainDb =
                std::clamp(targetDb - levelEstimateDb, -std::max(1.0f, downRangeRatio) * strengthDb, strengthDb);
        else
            targetGainDb = 0.0f;
        return strengthDb > 0.0f ? false : gainDb == 0.0f;
    }

    // Once per sample with the voice activity; returns the gain to apply.
    float sampleStep(float voiceActivity) noexcept {
        const float t = targetGainDb;
        const float g = gainDb;
        if (!(t > g && notchesActive)) {
            const float coef = t > g ? upCoef : downCoef;
            const float delta = std::clamp((t - g) * coef, -maxStepDb, maxStepDb);
            gainDb = g + delta;
            // Near the target the step can fall below float resolution and the ride
            // would stall short of it (0.05 dB at +24 dB); keep moving by one float step.
            if (gainDb == g && t != g)
                gainDb = std::nextafter(g, t);
            if (std::fabs(t - gainDb) < 0.0001f)
                gainDb = t;
        }

        float w;
        if (voiceActivity > voiceThreshold) {
            holdCounter = holdSamples;
            w = voiceWeight + (1.0f - voiceWeight) * weightAttackCoef;
        } else {
            if (holdCounter > 0)
                --holdCounter;
            w = holdCounter > 0 ? voiceWeight : voiceWeight + (0.0f - voiceWeight) * weightReleaseCoef;
        }

        const float d = gainDb * w;
        if (!(notchesActive && d > weightedGainDb)) {
            voiceWeight = w;
            weightedGainDb = d;
        }
        if (weightedGainDb != appliedDb) {
            appliedDb = weightedGainDb;
            gain = dsp::dbToGain(appliedDb);
        }
        return gain;
    }

    // Ride meter value: 0.5 at 0 dB, 0 at -12 dB or less, 1 at +12 dB or more.
    float rideMeter() const noexcept { return std::clamp(weightedGainDb / 24.0f + 0.5f, 0.0f, 1.0f); }
};

static_assert(sizeof(VocalRider) == 24 * sizeof(float) + 2 * 8 + 3 * sizeof(float) + 4, "no padding bytes");

} // namespace brackmoore::plugin

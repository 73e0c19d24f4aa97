#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dsp/voice/Butterworth.h"

namespace brackmoore::dsp {

// High-pass and low-pass of one channel. Cutoffs glide once per block in log
// frequency, on/off switches fade, and a slope change crossfades from the old
// cascade (with its state) to the new one, so no parameter move clicks.
//
// The object holds plain values only and has no implicit padding: the
// processor copies channel 0's filter over channel 1's with plain assignment
// and compares the two with memcmp.
class VoiceBandFilter {
public:
    struct Settings {
        float sampleRate = 48000.0f;
        float highPassHz = 20.0f;
        float lowPassHz = 20000.0f;
        float highPassMinimumHz = 20.0f;   // faded out at or below this
        float lowPassMaximumHz = 20000.0f; // faded out at or above this
        float glideSeconds = 0.02f;
        float fadeSeconds = 0.01f;
        float slopeCrossfadeSeconds = 0.02f;
        std::int32_t highPassSlope = 12;
        std::int32_t lowPassSlope = 24;
    };

    using Cascade = std::array<BiquadSection, 4>;

    Settings settings{};

    Cascade highPassCascade{};
    Cascade highPassPrevious{};
    std::int32_t highPassSections = 0;
    std::int32_t highPassPreviousSections = 0;
    float highPassCrossfade = 0.0f;
    float highPassCrossfadeStep = 1.0f;

    Cascade lowPassCascade{};
    Cascade lowPassPrevious{};
    std::int32_t lowPassSections = 0;
    std::int32_t lowPassPreviousSections = 0;
    float lowPassCrossfade = 0.0f;
    float lowPassCrossfadeStep = 1.0f;

    bool designed = false;
    std::uint8_t designedPadding[3]{};

    float highPassCurrentHz = 20.0f;
    float lowPassCurrentHz = 20000.0f;
    float highPassTargetHz = 20.0f; // written by the processor, finite and >= 1
    float lowPassTargetHz = 20000.0f;

    float highPassMix = 0.0f;
    float lowPassMix = 0.0f;
    float fadeCoefficient = 1.0f;

    std::int32_t highPassDesignedSlope = 12;
    std::int32_t lowPassDesignedSlope = 24;
    std::int32_t highPassSlope = 12; // written by the processor (kFilterSlopes entries)
    std::int32_t lowPassSlope = 24;

    bool highPassOn = false; // written by the processor
    bool lowPassOn = false;
    std::uint8_t flagPadding[2]{};

    void prepare(const Settings& s) {
        settings = s;
        settings.sampleRate = std::max(1.0f, s.sampleRate);
        highPassCurrentHz = highPassTargetHz = std::max(1.0f, settings.highPassHz);
        lowPassCurrentHz = lowPassTargetHz = std::max(1.0f, settings.lowPassHz);
        highPassMix = highPassFadeTarget();
        lowPassMix = lowPassFadeTarget();
        fadeCoefficient = 1.0f - std::exp(-1.0f / std::max(1.0f, settings.fadeSeconds * settings.sampleRate));
        highPassDesignedSlope = highPassSlope = settings.highPassSlope;
        lowPassDesignedSlope = lowPassSlope = settings.lowPassSlope;
        highPassCrossfadeStep = lowPassCrossfadeStep =
            1.0f / std::max(1.0f, settings.sampleRate * settings.slopeCrossfadeSeconds);
        refresh();
        designed = true;
        reset();
    }

    // Glide, slope-change crossfade start and redesign for the coming block.
    void prepareBlock(int nFrames) noexcept {
        const float n = static_cast<float>(std::max(1, nFrames));
        const float g = 1.0f - std::exp(-n / settings.sampleRate / std::max(1e-6f, settings.glideSeconds));
        const float newHighPass = glide(highPassCurrentHz, highPassTargetHz, g);
        const float newLowPass = glide(lowPassCurrentHz, lowPassTargetHz, g);

        bool slopeChanged = false;
        if (highPassSlope != highPassDesignedSlope) {
            startCrossfade(highPassCascade, highPassPrevious, highPassSections, highPassPreviousSections,
                           highPassCrossfade);
            highPassDesignedSlope = highPassSlope;
            slopeChanged = true;
        }
        if (lowPassSlope != lowPassDesignedSlope) {
            startCrossfade(lowPassCascade, lowPassPrevious, lowPassSections, lowPassPreviousSections, lowPassCrossfade);
            lowPassDesignedSlope = lowPassSlope;
            slopeChanged = true;
        }

        const bool cutoffChanged = newHighPass != highPassCurrentHz || newLowPass != lowPassCurrentHz;
        highPassCurrentHz = newHighPass;
        lowPassCurrentHz = newLowPass;
        if (slopeChanged || cutoffChanged || !designed) {
            refresh();
            designed = true;
        }
    }

    // Coefficients for the current cutoffs and designed slopes; states untouched
    // so a glide never resets the filter.
    void refresh() noexcept {
        const float limit = std::max(1.0f, 0.45f * settings.sampleRate);
        design(true, highPassCurrentHz, highPassDesignedSlope, limit, highPassCascade, highPassSections);
        design(false, lowPassCurrentHz, lowPassDesignedSlope, limit, lowPassCascade, lowPassSections);
    }

    void reset() noexcept {
        for (auto* cascade : {&highPassCascade, &highPassPrevious, &lowPassCascade, &lowPassPrevious})
            for (BiquadSection& section : *cascade) section.clearState();
        highPassCrossfade = 0.0f;
        lowPassCrossfade = 0.0f;
    }

    float processHighPass(float x) noexcept {
        highPassMix += (highPassFadeTarget() - highPassMix) * fadeCoefficient;
        return processHalf(x, highPassMix, highPassCascade, highPassSections, highPassPrevious,
                           highPassPreviousSections, highPassCrossfade, highPassCrossfadeStep);
    }

    float processLowPass(float x) noexcept {
        lowPassMix += (lowPassFadeTarget() - lowPassMix) * fadeCoefficient;
        return processHalf(x, lowPassMix, lowPassCascade, lowPassSections, lowPassPrevious, lowPassPreviousSections,
                           lowPassCrossfade, lowPassCrossfadeStep);
    }

    // The block forms: the per-sample steps over n samples in place, the same
    // results, with the state kept in registers across the block.
    void processHighPassBlock(float* x, int n) noexcept {
        for (int i = 0; i < n; ++i) x[i] = processHighPass(x[i]);
    }

    void processLowPassBlock(float* x, int n) noexcept {
        for (int i = 0; i < n; ++i) x[i] = processLowPass(x[i]);
    }

    // Two channels' filters over their blocks side by side, so the two
    // recursions overlap; each exactly as its own block form.
    static void processHighPassPair(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int n) noexcept {
        for (int i = 0; i < n; ++i) {
            xa[i] = a.processHighPass(xa[i]);
            xb[i] = b.processHighPass(xb[i]);
        }
    }

    static void processLowPassPair(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int n) noexcept {
        for (int i = 0; i < n; ++i) {
            xa[i] = a.processLowPass(xa[i]);
            xb[i] = b.processLowPass(xb[i]);
        }
    }

private:
    float highPassFadeTarget() const noexcept {
        return (highPassOn && settings.highPassMinimumHz < highPassCurrentHz) ? 1.0f : 0.0f;
    }
    float lowPassFadeTarget() const noexcept {
        return (lowPassOn && lowPassCurrentHz < settings.lowPassMaximumHz) ? 1.0f : 0.0f;
    }

    static float glide(float current, float target, float g) noexcept {
        const float moved = std::exp(std::log(current) + (std::log(target) - std::log(current)) * g);
        return std::fabs(moved - target) < 0.0006f * target ? target : moved;
    }

    static void startCrossfade(Cascade& current, Cascade& previous, std::int32_t& sections,
                               std::int32_t& previousSections, float& crossfade) noexcept {
        previous = current;
        previousSections = sections;
        for (BiquadSection& section : current) section.clearState();
        crossfade = 1.0f;
    }

    void design(bool highPass, float currentHz, std::int32_t slope, float limit, Cascade& cascade,
                std::int32_t& sections) const noexcept {
        const float cutoff = std::clamp(currentHz, 1.0f, limit);
        const ButterworthDesign d = butterworth(highPass, cutoff, slope, settings.sampleRate);
        for (int i = 0; i < d.count; ++i) {
            BiquadSection& section = cascade[static_cast<std::size_t>(i)];
            const ButterworthCoefficients& c = d.sections[static_cast<std::size_t>(i)];
            section.b0 = static_cast<float>(c.b0);
            section.b1 = static_cast<float>(c.b1);
            section.b2 = static_cast<float>(c.b2);
            section.a1 = static_cast<float>(c.a1);
            section.a2 = static_cast<float>(c.a2);
        }
        sections = d.count;
    }

    // Unrolled by section count: a loop with a run-time trip count costs more than the sections.
    static float runCascade(Cascade& cascade, std::int32_t sections, float x) noexcept {
        switch (sections) {
        case 1: return cascade[0].process(x);
        case 2: return cascade[1].process(cascade[0].process(x));
        case 3: return cascade[2].process(cascade[1].process(cascade[0].process(x)));
        case 4: return cascade[3].process(cascade[2].process(cascade[1].process(cascade[0].process(x))));
        default: return x;
        }
    }

    // A non-finite input counts as 0. A non-finite cascade result returns
    // that half to rest (states cleared, crossfade ended) and passes the input,
    // so one overflow cannot keep the filter broken.
    static float processHalf(float x, float mix, Cascade& cascade, std::int32_t sections, Cascade& previous,
                             std::int32_t previousSections, float& crossfade, float crossfadeStep) noexcept {
        if (!std::isfinite(x))
            x = 0.0f;
        float y = runCascade(cascade, sections, x);
        if (crossfade > 0.0f) {
            const float y2 = runCascade(previous, previousSections, x);
            y = y + (y2 - y) * crossfade;
            crossfade = std::max(0.0f, crossfade - crossfadeStep);
        }
        if (!std::isfinite(y)) {
            for (BiquadSection& section : cascade) section.clearState();
            for (BiquadSection& section : previous) section.clearState();
            crossfade = 0.0f;
            return x;
        }
        const float result = x + mix * (y - x);
        return std::isfinite(result) ? result : x;
    }
};

// Copy-and-compare relies on there being no padding bytes.
static_assert(sizeof(VoiceBandFilter) == sizeof(VoiceBandFilter::Settings) + 4 * sizeof(VoiceBandFilter::Cascade) +
                                             8 * 4 + 4 + 7 * sizeof(float) + 4 * sizeof(std::int32_t) + 4);

} // namespace brackmoore::dsp

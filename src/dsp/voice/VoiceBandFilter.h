#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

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

    // Two channels' filters over their blocks side by side; each exactly as
    // its own block form.
    static void processHighPassPair(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int n) noexcept {
        processPair<true>(a, b, xa, xb, n);
    }

    static void processLowPassPair(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int n) noexcept {
        processPair<false>(a, b, xa, xb, n);
    }

private:
    template <bool HighPass>
    struct Half {
        static Cascade& cascade(VoiceBandFilter& f) noexcept { return HighPass ? f.highPassCascade : f.lowPassCascade; }
        static std::int32_t sections(const VoiceBandFilter& f) noexcept {
            return HighPass ? f.highPassSections : f.lowPassSections;
        }
        static float crossfade(const VoiceBandFilter& f) noexcept {
            return HighPass ? f.highPassCrossfade : f.lowPassCrossfade;
        }
        static float& mix(VoiceBandFilter& f) noexcept { return HighPass ? f.highPassMix : f.lowPassMix; }
        static float target(const VoiceBandFilter& f) noexcept {
            return HighPass ? f.highPassFadeTarget() : f.lowPassFadeTarget();
        }
        static float process(VoiceBandFilter& f, float x) noexcept {
            return HighPass ? f.processHighPass(x) : f.processLowPass(x);
        }
    };

    static constexpr int kStretch = 64;
    using Floats4 = float __attribute__((vector_size(16)));
    using Floats8 = float __attribute__((vector_size(32)));
    using Ints4 = std::int32_t __attribute__((vector_size(16)));
    using Ints8 = std::int32_t __attribute__((vector_size(32)));

    // The pair in stretches on the lane form while both halves run one
    // cascade of the same length (no slope crossfade); otherwise, and for a
    // stretch whose cascade overflowed, sample by sample.
    template <bool HighPass>
    static void processPair(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int n) noexcept {
        using H = Half<HighPass>;
        for (int start = 0; start < n; start += kStretch) {
            const int len = std::min(kStretch, n - start);
            const std::int32_t sections = H::sections(a);
            bool done = false;
            if (sections == H::sections(b) && !(H::crossfade(a) > 0.0f) && !(H::crossfade(b) > 0.0f)) {
                switch (sections) {
                case 1: done = pairStretch<HighPass, 1>(a, b, xa + start, xb + start, len); break;
                case 2: done = pairStretch<HighPass, 2>(a, b, xa + start, xb + start, len); break;
                case 3: done = pairStretch<HighPass, 3>(a, b, xa + start, xb + start, len); break;
                case 4: done = pairStretch<HighPass, 4>(a, b, xa + start, xb + start, len); break;
                default: break;
                }
            }
            if (!done)
                for (int i = start; i < start + len; ++i) {
                    xa[i] = H::process(a, xa[i]);
                    xb[i] = H::process(b, xb[i]);
                }
        }
    }

    // One half of both channels over a stretch, the S sections of the two
    // cascades in lanes (section s of channel c in lane 2 s + c), skewed by a
    // frame per section: section s works on frame j - s in step j, so the
    // sections' recursions run side by side instead of one after another.
    // Every lane does processHalf's arithmetic in its order; states are
    // written only once the stretch went through. Returns false, having
    // changed nothing, when a cascade result is not finite: the caller then
    // runs the stretch sample by sample, which clears that half.
    template <bool HighPass, int S>
    static bool pairStretch(VoiceBandFilter& a, VoiceBandFilter& b, float* xa, float* xb, int len) noexcept {
        using H = Half<HighPass>;
        constexpr int W = S <= 2 ? 4 : 8;
        using V = std::conditional_t<W == 4, Floats4, Floats8>;
        using I = std::conditional_t<W == 4, Ints4, Ints8>;

        alignas(32) float k[5][W]{}, state[2][W]{};
        alignas(32) std::int32_t sectionOf[W];
        VoiceBandFilter* channels[2] = {&a, &b};
        for (int lane = 0; lane < W; ++lane) {
            sectionOf[lane] = lane / 2;
            if (lane / 2 >= S)
                continue;
            const BiquadSection& q = H::cascade(*channels[lane % 2])[static_cast<std::size_t>(lane / 2)];
            k[0][lane] = q.b0, k[1][lane] = q.b1, k[2][lane] = q.b2, k[3][lane] = q.a1, k[4][lane] = q.a2;
            state[0][lane] = q.s1, state[1][lane] = q.s2;
        }
        V b0, b1, b2, a1, a2, s1, s2;
        I section;
        std::memcpy(&b0, k[0], sizeof b0);
        std::memcpy(&b1, k[1], sizeof b1);
        std::memcpy(&b2, k[2], sizeof b2);
        std::memcpy(&a1, k[3], sizeof a1);
        std::memcpy(&a2, k[4], sizeof a2);
        std::memcpy(&s1, state[0], sizeof s1);
        std::memcpy(&s2, state[1], sizeof s2);
        std::memcpy(&section, sectionOf, sizeof section);

        // Inputs (a non-finite one counts as 0) and the fades, frame by frame, interleaved a, b.
        alignas(16) float dry[2 * kStretch + 2], mix[2 * kStretch], wet[2 * kStretch];
        for (int i = 0; i < len; ++i) {
            dry[2 * i] = std::isfinite(xa[i]) ? xa[i] : 0.0f;
            dry[2 * i + 1] = std::isfinite(xb[i]) ? xb[i] : 0.0f;
        }
        dry[2 * len] = dry[2 * len + 1] = 0.0f;
        float endMix[2];
        for (int c = 0; c < 2; ++c) {
            const VoiceBandFilter& f = *channels[c];
            const float target = H::target(f);
            float m = H::mix(*channels[c]);
            if (m + (target - m) * f.fadeCoefficient == m) {
                // Settled (or stuck one rounding step away): the glide no longer moves it.
                for (int i = 0; i < len; ++i) mix[2 * i + c] = m;
            } else {
                for (int i = 0; i < len; ++i) {
                    m += (target - m) * f.fadeCoefficient;
                    mix[2 * i + c] = m;
                }
            }
            endMix[c] = m;
        }

        const V magnitude = V{} + std::numeric_limits<float>::max();
        I bad{};
        V out{};
        for (int j = 0; j < len + S - 1; ++j) {
            const int in = std::min(j, len);
            V x;
            if constexpr (W == 4) {
                const V fresh = {dry[2 * in], dry[2 * in + 1], 0.0f, 0.0f};
                x = __builtin_shufflevector(out, fresh, 4, 5, 0, 1);
            } else {
                const V fresh = {dry[2 * in], dry[2 * in + 1], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                x = __builtin_shufflevector(out, fresh, 8, 9, 0, 1, 2, 3, 4, 5);
            }
            out = b0 * x + s1;
            const V n1 = b1 * x - a1 * out + s2;
            const V n2 = b2 * x - a2 * out;
            if (j >= S - 1 && j < len) {
                s1 = n1;
                s2 = n2;
            } else {
                // Warming up or draining: only the sections on a frame of the stretch move.
                const I frame = j - section;
                const I valid = (frame >= 0) & (frame < len);
                s1 = valid ? n1 : s1;
                s2 = valid ? n2 : s2;
            }
            if (j >= S - 1) {
                const int f = j - (S - 1);
                const V y = out;
                bad |= ~((y < 0.0f ? -y : y) <= magnitude) & (section == S - 1);
                wet[2 * f] = y[2 * (S - 1)];
                wet[2 * f + 1] = y[2 * (S - 1) + 1];
            }
        }
        for (int lane = 0; lane < W; ++lane)
            if (bad[lane] != 0)
                return false;

        for (int i = 0; i < len; ++i) {
            float r[2];
            for (int c = 0; c < 2; ++c) {
                const float x = dry[2 * i + c];
                const float result = x + mix[2 * i + c] * (wet[2 * i + c] - x);
                r[c] = std::isfinite(result) ? result : x;
            }
            xa[i] = r[0];
            xb[i] = r[1];
        }
        alignas(32) float v[2][W];
        std::memcpy(v[0], &s1, sizeof s1);
        std::memcpy(v[1], &s2, sizeof s2);
        for (int lane = 0; lane < 2 * S; ++lane) {
            BiquadSection& q = H::cascade(*channels[lane % 2])[static_cast<std::size_t>(lane / 2)];
            q.s1 = v[0][lane];
            q.s2 = v[1][lane];
        }
        H::mix(a) = endMix[0];
        H::mix(b) = endMix[1];
        return true;
    }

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

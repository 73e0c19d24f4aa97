#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "dsp/voice/Butterworth.h"

namespace brackmoore::dsp {

// Soft, slightly asymmetric shaper: an odd soft clip plus a small even part,
//   g / sqrt(1 + 0.4386 g²) + 0.093 g² / (1 + 0.9064516 g²),
// evaluated over one division. Zero and non-finite inputs give 0. The one-division
// form overflows from |g| of about 7e12, so large magnitudes take the
// sign(g) / sqrt(1/g² + 0.4386) + 0.093 / (1/g² + 0.9064516) form, which has
// reached its limits there and never overflows.
inline float saturationShape(float g) noexcept {
    if (!std::isfinite(g)) return 0.0f;
    if (std::fabs(g) > 1e6f) {
        const float inverse = 1.0f / (g * g);
        return (g > 0.0f ? 1.0f : -1.0f) / std::sqrt(inverse + 0.4386f) + 0.093f / (inverse + 0.9064516f);
    }
    const float g2 = g * g;
    const float root = std::sqrt(1.0f + 0.4386f * g2);
    const float even = 1.0f + 0.9064516f * g2;
    return (g * even + 0.093f * g2 * root) / (root * even);
}

// Band-limited parallel saturation. Mode 0 drives the band below the focus,
// mode 1 everything above it; the shaped-minus-clean band, scaled by the
// smoothed amount and freed of DC, is added to the input.
//
// Per-channel state (dcState, bandFilter) is plain floats: the processor hands
// channel 0's state to a channel that starts being processed (setActiveChannels)
// and compares channels with channelAgrees. Only the first activeChannels
// samples of a frame are read and written.
template <std::size_t MaxChannels>
class SaturationStage {
    static_assert(MaxChannels >= 1);

public:
    struct Settings {
        float sampleRate = 48000.0f;
        float amountSmoothingSeconds = 0.02f;
        float dcBlockHz = 10.0f;
        std::int32_t mode = 0; // 0: band below the focus; 1: band above it
    };

    struct DcState {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    static constexpr std::size_t kMakeupSize = 65;
    static constexpr float kDesignLevel = 0.0794f; // about -22 dBFS

    Settings settings{};
    std::array<DcState, MaxChannels> dcState{};
    std::size_t channelCount = 1;
    std::size_t activeChannels = 1;
    float amount = 0.0f; // written by the processor, 0..1
    float smoothedAmount = 0.0f;
    float amountCoefficient = 1.0f;
    float dcCoefficient = 1.0f;
    std::array<BiquadSection, MaxChannels> bandFilter{};
    std::array<float, kMakeupSize> makeup{};
    float drive = 20.0f;
    float normalisedDrive = 0.0f;
    float focusHz = 20000.0f;

    // Per-frame drive terms cached for the amount and drive they were computed for.
    float frameAmount = -1.0f;
    float frameDrive = 0.0f;
    float frameDrivenK = 1.0f;
    float frameMakeup = 1.0f;

    void prepare(const Settings& s) {
        settings = s;
        settings.sampleRate = std::max(1.0f, s.sampleRate);
        const float sr = settings.sampleRate;
        amountCoefficient = 1.0f - std::exp(-1.0f / std::max(1.0f, std::max(1e-6f, settings.amountSmoothingSeconds) * sr));
        const float dcHz = std::isfinite(settings.dcBlockHz) ? std::clamp(settings.dcBlockHz, 0.1f, 200.0f) : 10.0f;
        const float w = 2.0f * std::numbers::pi_v<float> * dcHz;
        dcCoefficient = 1.0f / (w / sr + 1.0f);
        setDrive(drive);
        designBandFilters();
        buildMakeupTable();
        frameAmount = -1.0f; // the table changed
        reset();
    }

    void reset() noexcept {
        smoothedAmount = wantedAmount();
        dcState = {};
        for (BiquadSection& f : bandFilter) f.clearState();
    }

    void setChannelCount(std::size_t n) noexcept {
        n = std::clamp<std::size_t>(n, 1, MaxChannels);
        if (n == channelCount) return;
        channelCount = activeChannels = n;
        reset();
    }

    // Channels the chain runs on this block (mono path: 1). A channel that
    // starts being processed continues from channel 0's state.
    void setActiveChannels(std::size_t processed) noexcept {
        const std::size_t n = std::clamp<std::size_t>(processed, 1, channelCount);
        for (std::size_t c = activeChannels; c < n; ++c) {
            dcState[c] = dcState[0];
            bandFilter[c] = bandFilter[0];
        }
        activeChannels = n;
    }

    // Bit-pattern comparison of channel c's state with channel 0's.
    bool channelAgrees(std::size_t c) const noexcept {
        return std::memcmp(&dcState[c], &dcState[0], sizeof(DcState)) == 0 &&
               std::memcmp(&bandFilter[c], &bandFilter[0], sizeof(BiquadSection)) == 0;
    }

    void setDrive(float d) noexcept {
        drive = std::isfinite(d) ? std::clamp(d, 1.0f, 80.0f) : 20.0f;
        normalisedDrive = std::sqrt((drive - 1.0f) / 79.0f);
    }

    void setFocus(float f) noexcept {
        if (!std::isfinite(f)) f = 20000.0f;
        if (f == focusHz) return;
        focusHz = f;
        designBandFilters();
    }

    void processFrame(const float* in, float* out) noexcept {
        const float wanted = wantedAmount();
        smoothedAmount += (wanted - smoothedAmount) * amountCoefficient;
        if (std::fabs(wanted - smoothedAmount) < 1e-6f) smoothedAmount = wanted;

        if (smoothedAmount <= 1e-6f) {
            for (std::size_t c = 0; c < activeChannels; ++c) {
                restChannel(c);
                out[c] = std::isfinite(in[c]) ? in[c] : 0.0f;
            }
            return;
        }

        const float a = smoothedAmount;
        if (a != frameAmount || drive != frameDrive) {
            // Effective drive and makeup: only recomputed while the amount glides or the drive moves.
            const float p = std::clamp(a * normalisedDrive, 0.0f, 1.0f) * 64.0f;
            const std::size_t i = static_cast<std::size_t>(p);
            const std::size_t i1 = std::min<std::size_t>(i + 1, kMakeupSize - 1);
            const float t = p - static_cast<float>(i);
            frameDrivenK = (std::max(1.0f, drive) - 1.0f) * a * a + 1.0f;
            frameMakeup = (makeup[i] + (makeup[i1] - makeup[i]) * t) / frameDrivenK;
            frameAmount = a;
            frameDrive = drive;
        }
        const float k = frameDrivenK;
        const float u = frameMakeup;
        const bool filtered = focusHz < 20000.0f;

        for (std::size_t c = 0; c < activeChannels; ++c) {
            const float x = std::isfinite(in[c]) ? in[c] : 0.0f;
            float y = filtered ? bandFilter[c].process(x) : x;
            if (settings.mode == 1) y = x - y;
            const float e = a * (saturationShape(k * y) * u - y);
            DcState& dc = dcState[c];
            const float d = (dc.previousOutput + e - dc.previousInput) * dcCoefficient;
            const float result = x + d;
            // An overflow anywhere (band filter, shaper input, DC blocker, sum) reaches
            // the result; it then passes the input and returns this channel to rest
            // instead of poisoning its state.
            if (!std::isfinite(result)) {
                restChannel(c);
                out[c] = x;
                continue;
            }
            dc.previousOutput = d;
            dc.previousInput = e;
            out[c] = result;
        }
    }

    // processFrame over n frames of channel arrays (the first activeChannels
    // of them), in place; the same results.
    void processBlock(float* const* x, int n) noexcept {
        for (int i = 0; i < n; ++i) {
            float in[MaxChannels], out[MaxChannels];
            for (std::size_t c = 0; c < activeChannels; ++c) in[c] = x[c][i];
            processFrame(in, out);
            for (std::size_t c = 0; c < activeChannels; ++c) x[c][i] = out[c];
        }
    }

private:
    float wantedAmount() const noexcept { return std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f; }

    void restChannel(std::size_t c) noexcept {
        dcState[c] = DcState{};
        bandFilter[c].clearState();
    }

    // Second-order low-pass (Q 1/sqrt 2) at the focus, computed in float;
    // states are kept so a focus sweep does not click.
    void designBandFilters() noexcept {
        const float sr = settings.sampleRate;
        const float f = std::clamp(focusHz, 1.0f, std::max(1.0f, 0.45f * sr));
        const float w = 2.0f * std::numbers::pi_v<float> * f / sr;
        const float alpha = std::sin(w) / 1.4142135f;
        const float a0 = 1.0f + alpha;
        const float cw = std::cos(w);
        for (BiquadSection& filter : bandFilter) {
            filter.b0 = filter.b2 = (1.0f - cw) / 2.0f / a0;
            filter.b1 = (1.0f - cw) / a0;
            filter.a1 = -2.0f * cw / a0;
            filter.a2 = (1.0f - alpha) / a0;
        }
    }

    // Makeup by drive (square-law grid of 65 drives from 1 to 80) so that the
    // fundamental of a design-level sine keeps its level through the shaper.
    void buildMakeupTable() {
        if (settings.mode == 1) {
            makeup.fill(1.0f);
            return;
        }
        for (std::size_t i = 0; i < kMakeupSize; ++i) {
            const float r = static_cast<float>(i) / 64.0f;
            const float ki = r * r * 79.0f + 1.0f;
            double sum = 0.0;
            for (int j = 0; j < 64; ++j) {
                const double sj = std::sin((j + 0.5) * 2.0 * std::numbers::pi / 64.0);
                const float e = static_cast<float>(sj * static_cast<double>(kDesignLevel)) * ki;
                sum += static_cast<double>(saturationShape(e) / ki) * sj;
            }
            const double gain = sum * 2.0 / 64.0 / static_cast<double>(kDesignLevel);
            makeup[i] = gain > 1e-6 ? static_cast<float>(1.0 / gain) : 1.0f;
        }
    }
};

static_assert(sizeof(SaturationStage<2>) == sizeof(SaturationStage<2>::Settings) + 2 * 8 + 2 * sizeof(std::size_t) +
                                                4 * sizeof(float) + 2 * sizeof(BiquadSection) + 65 * sizeof(float) +
                                                3 * sizeof(float) + 4 * sizeof(float),
              "per-channel copies and comparisons need a padding-free layout");

} // namespace brackmoore::dsp

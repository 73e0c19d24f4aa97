#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "dsp/Decibels.h"
#include "dsp/bleed/BandGainKernels.h"
#include "dsp/bleed/BandGainMinimumPhase.h"
#include "dsp/bleed/BandGainModel.h"
#include "dsp/feedback/RealFourierTransform.h"

namespace brackmoore::dsp {

// DE-BLEED: every Hop frames the model turns a FftSize-point spectrum of the
// channel mix into one cut per bin; those become a minimum-phase FIR of Taps
// taps that filters every channel, crossfaded from the previous filter over
// Fade frames. Causal and minimum phase, so no latency is added.
//
// The owner writes `channels`, `mixChannels`, `mixGain` and `amount` directly
// and installs the weights through `model.weights`.
template <std::size_t FftSize, std::size_t Hop, std::size_t Taps, std::size_t Fade,
          std::size_t Channels>
class BandGainGate {
public:
    static constexpr std::size_t kBins = FftSize / 2 + 1;
    static constexpr std::size_t kHidden = 128;
    static constexpr std::size_t kTaperLength = 64;
    static_assert(Taps <= FftSize / 2, "the folded cepstrum limits the filter length");
    static_assert(Taps > kTaperLength, "the taper must fit inside the filter");
    static_assert(Channels >= 1, "at least one channel");

    using Model = BandGainModel<kBins, kHidden>;
    using Weights = typename Model::Weights;

    Model model;
    RealFourierTransform<FftSize> transform;
    float analysisWindow[FftSize] = {};
    float taperWindow[Taps] = {};
    float analysisRing[FftSize] = {};
    // Per channel: each input sample stored at w and w + Taps, so the filter
    // always reads one contiguous run. The only per-channel state.
    float history[Channels][2 * Taps] = {};

    // Work arrays of one analysis; nothing carries over between analyses.
    float frame[FftSize] = {};
    float spectrumReal[kBins] = {};
    float spectrumImag[kBins] = {};
    float power[kBins] = {};
    std::array<float, kBins> features{};
    std::array<float, kBins> cutsDb{};
    float logMagnitude[kBins] = {};
    float zeroPhase[kBins] = {};
    float cepstrum[FftSize] = {};
    float foldedCepstrum[FftSize] = {};
    float impulse[FftSize] = {};

    alignas(16) float previousTaps[Taps] = {};
    alignas(16) float currentTaps[Taps] = {};
    std::size_t channels = 1;
    std::size_t mixChannels = 1;
    float mixGain = 1.0f;
    std::size_t ringWrite = 0;
    std::size_t historyWrite = 0;
    std::size_t filled = 0;
    std::size_t sinceAnalysis = 0;
    std::size_t fadePosition = Fade;
    bool primed = false;
    std::size_t analysesRun = 0;
    float amount = 1.0f;

    BandGainGate() {
        for (std::size_t n = 0; n < FftSize; ++n)
            analysisWindow[n] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                     static_cast<double>(FftSize)));
        for (std::size_t n = 0; n < Taps - kTaperLength; ++n) taperWindow[n] = 1.0f;
        for (std::size_t j = 0; j < kTaperLength; ++j)
            taperWindow[Taps - kTaperLength + j] = static_cast<float>(
                0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(j + 1) /
                                      static_cast<double>(kTaperLength))));
        reset();
    }

    // Back to rest; keeps the weights, the channel fields and `amount`.
    void reset() noexcept {
        model.resetState();
        std::memset(analysisRing, 0, sizeof analysisRing);
        std::memset(history, 0, sizeof history);
        ringWrite = 0;
        historyWrite = 0;
        filled = 0;
        sinceAnalysis = 0;
        analysesRun = 0;
        fadePosition = Fade;
        primed = false;
        setIdentity(previousTaps);
        setIdentity(currentTaps);
    }

    void processFrame(const float* input, float* output) noexcept { processFrame(input, output, channels); }

    // Runs only the first `count` channels (at most `channels`); the rest of the
    // frame is neither read nor written and their history stands still. For
    // paths where only some channels carry samples.
    void processFrame(const float* input, float* output, std::size_t count) noexcept {
        if (count > channels) count = channels;
        if (count > Channels) count = Channels;
        if (filled == FftSize && sinceAnalysis >= Hop) analyse();

        float clean[Channels];
        float sum = 0.0f;
        for (std::size_t c = 0; c < count; ++c) {
            const float x = std::isfinite(input[c]) ? input[c] : 0.0f;
            clean[c] = x;
            history[c][historyWrite] = x;
            history[c][historyWrite + Taps] = x;
            if (c < mixChannels) sum += x;
        }
        analysisRing[ringWrite] = sum * mixGain;
        ringWrite = (ringWrite + 1) % FftSize;
        if (filled < FftSize) ++filled;
        ++sinceAnalysis;

        if (fadePosition >= Fade) {
            for (std::size_t c = 0; c < count; ++c) {
                const float y = bandgainkernels::convolve<Taps>(currentTaps, newestInput(c));
                output[c] = std::isfinite(y) ? y : clean[c];
            }
        } else {
            // a: the old filter, b: the new one; the last fade frame is all b.
            const float t = static_cast<float>(fadePosition + 1) * (1.0f / static_cast<float>(Fade));
            std::size_t c = 0;
            for (; c + 1 < count; c += 2) {
                float ab[4];
                bandgainkernels::convolvePairTwo<Taps>(previousTaps, currentTaps, newestInput(c),
                                                       newestInput(c + 1), ab);
                const float y0 = ab[0] + (ab[1] - ab[0]) * t;
                const float y1 = ab[2] + (ab[3] - ab[2]) * t;
                output[c] = std::isfinite(y0) ? y0 : clean[c];
                output[c + 1] = std::isfinite(y1) ? y1 : clean[c + 1];
            }
            for (; c < count; ++c) {
                float a, b;
                bandgainkernels::convolvePair<Taps>(previousTaps, currentTaps, newestInput(c), a, b);
                const float y = a + (b - a) * t;
                output[c] = std::isfinite(y) ? y : clean[c];
            }
        }
        if (fadePosition < Fade) ++fadePosition;
        historyWrite = (historyWrite + 1) % Taps;
    }

    // Per-channel state hand-over and comparison for the owner's channel paths.
    void copyChannelState(std::size_t from, std::size_t to) noexcept {
        if (from < Channels && to < Channels && from != to)
            std::memcpy(history[to], history[from], sizeof history[to]);
    }

    bool channelStatesEqual(std::size_t a, std::size_t b) const noexcept {
        return a < Channels && b < Channels &&
               std::memcmp(history[a], history[b], sizeof history[a]) == 0;
    }

    void analyse() noexcept {
        sinceAnalysis = 0;
        ++analysesRun;
        for (std::size_t n = 0; n < FftSize; ++n)
            frame[n] = analysisRing[(ringWrite + n) % FftSize] * analysisWindow[n];
        transform.forward(frame, spectrumReal, spectrumImag);
        for (std::size_t k = 0; k < kBins; ++k) {
            power[k] = spectrumReal[k] * spectrumReal[k] + spectrumImag[k] * spectrumImag[k];
            features[k] = (std::log10(power[k] + 1e-12f) + 6.0f) / 3.0f;
        }

        if (!model.step(features, cutsDb)) {
            std::memcpy(previousTaps, currentTaps, sizeof currentTaps);
            setIdentity(currentTaps);
            fadePosition = 0;
            return;
        }

        const float floorDb = model.weights->floorDb;
        const float lowest = 0.25f * dbToGain(floorDb);
        for (std::size_t k = 0; k < kBins; ++k) {
            const float cut = std::max(floorDb, amount * cutsDb[k]);
            logMagnitude[k] = std::log(std::max(lowest, dbToGain(cut)));
        }

        if (primed) std::memcpy(previousTaps, currentTaps, sizeof currentTaps);
        buildMinimumPhase();
        if (!primed) {
            std::memcpy(previousTaps, currentTaps, sizeof currentTaps);
            primed = true;
        }
        fadePosition = 0;
    }

    // Homomorphic design: the filter whose magnitude at bin k is
    // exp(logMagnitude[k]) and whose phase is the minimum phase.
    void buildMinimumPhase() noexcept {
        std::memset(zeroPhase, 0, sizeof zeroPhase);
        transform.inverse(logMagnitude, zeroPhase, cepstrum);
        bandgainminphase::foldCepstrum<FftSize>(cepstrum, foldedCepstrum);
        transform.forward(foldedCepstrum, spectrumReal, spectrumImag);
        bandgainminphase::complexExp<kBins>(spectrumReal, spectrumImag);
        transform.inverse(spectrumReal, spectrumImag, impulse);

        bool finite = true;
        for (std::size_t n = 0; n < Taps; ++n) {
            currentTaps[n] = impulse[n] * taperWindow[n];
            finite = finite && std::isfinite(currentTaps[n]);
        }
        if (!finite) setIdentity(currentTaps);
    }

    // The channel's latest input; the 512 before it lie below it in memory.
    const float* newestInput(std::size_t c) const noexcept { return &history[c][historyWrite + Taps]; }

    static void setIdentity(float (&taps)[Taps]) noexcept {
        std::memset(taps, 0, sizeof taps);
        taps[0] = 1.0f;
    }
};

} // namespace brackmoore::dsp

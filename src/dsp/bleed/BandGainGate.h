#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "dsp/CpuFeatures.h"
#include "dsp/Decibels.h"
#include "dsp/VectorMath.h"
#include "dsp/WideFourierTransform.h"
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
// The vector path is chosen when the gate is made and again on reset (which
// the owner calls when it prepares); the AVX2 path differs from the baseline
// by rounding only.
//
// The owner writes `channels`, `mixChannels`, `mixGain` and `amount` directly
// and installs the weights through `model.weights`.
template <std::size_t FftSize, std::size_t Hop, std::size_t Taps, std::size_t Fade, std::size_t Channels>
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
    WideFourierTransform<FftSize> wideTransform;
    VectorPath vectorPath = chosenVectorPath();
    float analysisWindow[FftSize] = {};
    float taperWindow[Taps] = {};
    float analysisRing[FftSize] = {};
    // Per channel: each input sample stored at w and w + Taps, w stepping
    // down, so the filter always reads one contiguous run from the newest
    // input upwards. The only per-channel state.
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

    alignas(32) float previousTaps[Taps] = {};
    alignas(32) float currentTaps[Taps] = {};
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
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(FftSize)));
        for (std::size_t n = 0; n < Taps - kTaperLength; ++n) taperWindow[n] = 1.0f;
        for (std::size_t j = 0; j < kTaperLength; ++j)
            taperWindow[Taps - kTaperLength + j] = static_cast<float>(
                0.5 *
                (1.0 + std::cos(std::numbers::pi * static_cast<double>(j + 1) / static_cast<double>(kTaperLength))));
        reset();
    }

    // Back to rest; keeps the weights, the channel fields and `amount`.
    void reset() noexcept {
        vectorPath = chosenVectorPath();
        model.vectorPath = vectorPath;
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
        if (count > channels)
            count = channels;
        if (count > Channels)
            count = Channels;
        if (filled == FftSize && sinceAnalysis >= Hop)
            analyse();

        float clean[Channels];
        float sum = 0.0f;
        for (std::size_t c = 0; c < count; ++c) {
            const float x = std::isfinite(input[c]) ? input[c] : 0.0f;
            clean[c] = x;
            history[c][historyWrite] = x;
            history[c][historyWrite + Taps] = x;
            if (c < mixChannels)
                sum += x;
        }
        analysisRing[ringWrite] = sum * mixGain;
        ringWrite = (ringWrite + 1) % FftSize;
        if (filled < FftSize)
            ++filled;
        ++sinceAnalysis;

        if (fadePosition >= Fade) {
            std::size_t c = 0;
            for (; c + 1 < count; c += 2) {
                float y[2];
                bandgainkernels::convolveTwo<Taps>(vectorPath, currentTaps, newestInput(c), newestInput(c + 1), y);
                output[c] = std::isfinite(y[0]) ? y[0] : clean[c];
                output[c + 1] = std::isfinite(y[1]) ? y[1] : clean[c + 1];
            }
            for (; c < count; ++c) {
                const float y = bandgainkernels::convolve<Taps>(vectorPath, currentTaps, newestInput(c));
                output[c] = std::isfinite(y) ? y : clean[c];
            }
        } else {
            // a: the old filter, b: the new one; the last fade frame is all b.
            const float t = static_cast<float>(fadePosition + 1) * (1.0f / static_cast<float>(Fade));
            std::size_t c = 0;
            for (; c + 1 < count; c += 2) {
                float ab[4];
                bandgainkernels::convolvePairTwo<Taps>(vectorPath, previousTaps, currentTaps, newestInput(c),
                                                       newestInput(c + 1), ab);
                const float y0 = ab[0] + (ab[1] - ab[0]) * t;
                const float y1 = ab[2] + (ab[3] - ab[2]) * t;
                output[c] = std::isfinite(y0) ? y0 : clean[c];
                output[c + 1] = std::isfinite(y1) ? y1 : clean[c + 1];
            }
            for (; c < count; ++c) {
                float a, b;
                bandgainkernels::convolvePair<Taps>(vectorPath, previousTaps, currentTaps, newestInput(c), a, b);
                const float y = a + (b - a) * t;
                output[c] = std::isfinite(y) ? y : clean[c];
            }
        }
        if (fadePosition < Fade)
            ++fadePosition;
        historyWrite = (historyWrite + Taps - 1) % Taps;
    }

    // Per-channel state hand-over and comparison for the owner's channel paths.
    void copyChannelState(std::size_t from, std::size_t to) noexcept {
        if (from < Channels && to < Channels && from != to)
            std::memcpy(history[to], history[from], sizeof history[to]);
    }

    bool channelStatesEqual(std::size_t a, std::size_t b) const noexcept {
        return a < Channels && b < Channels && std::memcmp(history[a], history[b], sizeof history[a]) == 0;
    }

    void analyse() noexcept {
        sinceAnalysis = 0;
        ++analysesRun;
        // The ring from its oldest sample: two contiguous runs.
        const std::size_t older = FftSize - ringWrite;
        for (std::size_t n = 0; n < older; ++n) frame[n] = analysisRing[ringWrite + n] * analysisWindow[n];
        for (std::size_t n = older; n < FftSize; ++n) frame[n] = analysisRing[n - older] * analysisWindow[n];
#if BRACKMOORE_DSP_AVX2
        if (vectorPath == VectorPath::avx2) {
            wideTransform.forward(frame, spectrumReal, spectrumImag);
            wideFeatures();
        } else
#endif
        {
            transform.forward(frame, spectrumReal, spectrumImag);
            for (std::size_t k = 0; k < kBins; ++k) {
                power[k] = spectrumReal[k] * spectrumReal[k] + spectrumImag[k] * spectrumImag[k];
                features[k] = (std::log10(power[k] + 1e-12f) + 6.0f) / 3.0f;
            }
        }

        if (!model.step(features, cutsDb)) {
            std::memcpy(previousTaps, currentTaps, sizeof currentTaps);
            setIdentity(currentTaps);
            fadePosition = 0;
            return;
        }

        const float floorDb = model.weights->floorDb;
        const float lowest = 0.25f * dbToGain(floorDb);
#if BRACKMOORE_DSP_AVX2
        if (vectorPath == VectorPath::avx2) {
            wideLogMagnitude(floorDb, std::log(lowest));
        } else
#endif
        {
            for (std::size_t k = 0; k < kBins; ++k) {
                const float cut = std::max(floorDb, amount * cutsDb[k]);
                logMagnitude[k] = std::log(std::max(lowest, dbToGain(cut)));
            }
        }

        if (primed)
            std::memcpy(previousTaps, currentTaps, sizeof currentTaps);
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
#if BRACKMOORE_DSP_AVX2
        if (vectorPath == VectorPath::avx2) {
            wideTransform.inverse(logMagnitude, zeroPhase, cepstrum);
            bandgainminphase::foldCepstrum<FftSize>(cepstrum, foldedCepstrum);
            wideTransform.forward(foldedCepstrum, spectrumReal, spectrumImag);
            wideComplexExp();
            wideTransform.inverse(spectrumReal, spectrumImag, impulse);
        } else
#endif
        {
            transform.inverse(logMagnitude, zeroPhase, cepstrum);
            bandgainminphase::foldCepstrum<FftSize>(cepstrum, foldedCepstrum);
            transform.forward(foldedCepstrum, spectrumReal, spectrumImag);
            bandgainminphase::complexExp<kBins>(spectrumReal, spectrumImag);
            transform.inverse(spectrumReal, spectrumImag, impulse);
        }

        bool finite = true;
        for (std::size_t n = 0; n < Taps; ++n) {
            currentTaps[n] = impulse[n] * taperWindow[n];
            finite = finite && std::isfinite(currentTaps[n]);
        }
        if (!finite)
            setIdentity(currentTaps);
    }

    // The channel's latest input; the ones before it lie above it in memory.
    const float* newestInput(std::size_t c) const noexcept { return &history[c][historyWrite]; }

#if BRACKMOORE_DSP_AVX2
    // The bins in whole groups of eight, the last bin on its own.
    static constexpr std::size_t kWideBins = (kBins - 1) / 8 * 8;

    BRACKMOORE_AVX2_FMA void wideFeatures() noexcept {
        const __m256 tiny = _mm256_set1_ps(1e-12f), log10e = _mm256_set1_ps(0.434294481903251828f);
        const __m256 two = _mm256_set1_ps(2.0f), third = _mm256_set1_ps(1.0f / 3.0f);
        for (std::size_t k = 0; k < kWideBins; k += 8) {
            const __m256 re = _mm256_loadu_ps(spectrumReal + k), im = _mm256_loadu_ps(spectrumImag + k);
            const __m256 p = _mm256_fmadd_ps(re, re, _mm256_mul_ps(im, im));
            _mm256_storeu_ps(power + k, p);
            const __m256 l = _mm256_mul_ps(vecmath::log(_mm256_add_ps(p, tiny)), log10e);
            // (log10 p + 6) / 3 = log10 p / 3 + 2
            _mm256_storeu_ps(features.data() + k, _mm256_fmadd_ps(l, third, two));
        }
        for (std::size_t k = kWideBins; k < kBins; ++k) {
            power[k] = spectrumReal[k] * spectrumReal[k] + spectrumImag[k] * spectrumImag[k];
            features[k] = (std::log10(power[k] + 1e-12f) + 6.0f) / 3.0f;
        }
    }

    // ln of the cut's gain is the cut in dB times ln(10) / 20; the floor of
    // the plain path (a quarter of the floor gain) stays as the lower bound.
    BRACKMOORE_AVX2_FMA void wideLogMagnitude(float floorDb, float lowestLog) noexcept {
        const __m256 f = _mm256_set1_ps(floorDb), a = _mm256_set1_ps(amount);
        const __m256 lo = _mm256_set1_ps(lowestLog), k = _mm256_set1_ps(0.115129254649702284f);
        for (std::size_t i = 0; i < kWideBins; i += 8) {
            const __m256 cut = _mm256_max_ps(_mm256_mul_ps(a, _mm256_loadu_ps(cutsDb.data() + i)), f);
            _mm256_storeu_ps(logMagnitude + i, _mm256_max_ps(_mm256_mul_ps(cut, k), lo));
        }
        for (std::size_t i = kWideBins; i < kBins; ++i) {
            const float cut = std::max(floorDb, amount * cutsDb[i]);
            logMagnitude[i] = std::max(lowestLog, cut * 0.115129254649702284f);
        }
    }

    BRACKMOORE_AVX2_FMA void wideComplexExp() noexcept {
        for (std::size_t k = 0; k < kWideBins; k += 8) {
            const __m256 m = vecmath::exp(_mm256_loadu_ps(spectrumReal + k));
            __m256 sn, cs;
            vecmath::sincos(_mm256_loadu_ps(spectrumImag + k), sn, cs);
            _mm256_storeu_ps(spectrumReal + k, _mm256_mul_ps(m, cs));
            _mm256_storeu_ps(spectrumImag + k, _mm256_mul_ps(m, sn));
        }
        bandgainminphase::complexExp<kBins - kWideBins>(spectrumReal + kWideBins, spectrumImag + kWideBins);
    }
#endif

    static void setIdentity(float (&taps)[Taps]) noexcept {
        std::memset(taps, 0, sizeof taps);
        taps[0] = 1.0f;
    }
};

} // namespace brackmoore::dsp

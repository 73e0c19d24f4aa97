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
    // A block writes up to kAhead frames into the history before it filters
    // them, so the ring keeps that many more than the filter reads.
    static constexpr std::size_t kAhead = 64;
    static constexpr std::size_t kRing = Taps + kAhead;
    // Per channel: each input sample stored at w and w + kRing, w stepping
    // down, so the filter always reads one contiguous run from the newest
    // input upwards. The only per-channel state.
    float history[Channels][2 * kRing] = {};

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
        const float* in[Channels];
        float* out[Channels];
        for (std::size_t c = 0; c < std::min(count, Channels); ++c) in[c] = input + c, out[c] = output + c;
        processBlock(in, out, count, 1, nullptr);
    }

    // `frames` frames of planar audio, in[c][i] to out[c][i] for the first
    // `count` channels (as processFrame; out may be in). amounts[i], if given,
    // is `amount` at frame i (read where an analysis falls). The same as
    // processFrame frame by frame, to the bit.
    void processBlock(const float* const* in, float* const* out, std::size_t count, std::size_t frames,
                      const float* amounts) noexcept {
        count = std::min({count, channels, Channels});
        for (std::size_t i = 0; i < frames;) {
            if (filled == FftSize && sinceAnalysis >= Hop) {
                if (amounts != nullptr)
                    amount = amounts[i];
                analyse();
            }
            // Up to the next analysis, the end of the fade or kAhead frames:
            // the taps and the kind of sum stay the same.
            std::size_t run = std::min({frames - i, kAhead, framesToAnalysis()});
            if (fadePosition < Fade)
                run = std::min(run, Fade - fadePosition);
            const std::size_t newest = historyWrite;
            storeInputs(in, count, i, run);
            filterRun(out, count, i, run, newest);
            i += run;
        }
    }

    // Per-channel state hand-over and comparison for the owner's channel paths.
    void copyChannelState(std::size_t from, std::size_t to) noexcept {
        if (from < Channels && to < Channels && from != to)
            std::memcpy(history[to], history[from], sizeof history[to]);
    }

    // Equal when the inputs the filter still reads are equal.
    bool channelStatesEqual(std::size_t a, std::size_t b) const noexcept {
        const std::size_t from = historyWrite + 1;
        return a < Channels && b < Channels &&
               std::memcmp(history[a] + from, history[b] + from, Taps * sizeof(float)) == 0;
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

    // Frames [i, i + run): the sanitised inputs into the history (newest at
    // historyWrite, stepping down) and the mix into the analysis ring.
    void storeInputs(const float* const* in, std::size_t count, std::size_t i, std::size_t run) noexcept {
        for (std::size_t j = i; j < i + run; ++j) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < count; ++c) {
                const float x = std::isfinite(in[c][j]) ? in[c][j] : 0.0f;
                history[c][historyWrite] = x;
                history[c][historyWrite + kRing] = x;
                if (c < mixChannels)
                    sum += x;
            }
            analysisRing[ringWrite] = sum * mixGain;
            ringWrite = (ringWrite + 1) % FftSize;
            if (filled < FftSize)
                ++filled;
            ++sinceAnalysis;
            historyWrite = historyWrite == 0 ? kRing - 1 : historyWrite - 1;
        }
    }

    // Frames until the next analysis is due (at least one, as one due now has run).
    std::size_t framesToAnalysis() const noexcept {
        const std::size_t untilFull = FftSize - filled, untilHop = sinceAnalysis >= Hop ? 0 : Hop - sinceAnalysis;
        return std::max(untilFull, untilHop);
    }

    static std::size_t olderSlot(std::size_t w) noexcept { return w == 0 ? kRing - 1 : w - 1; }

    // Frames [i, i + run), whose inputs are stored, the first one's newest at
    // `newest`; the taps stay the same throughout. A sum that is not finite
    // gives the frame's input instead.
    void filterRun(float* const* out, std::size_t count, std::size_t i, std::size_t run, std::size_t newest) noexcept {
        const bool fading = fadePosition < Fade;
        std::size_t w = newest;
        std::size_t j = i;
#if BRACKMOORE_DSP_AVX2
        if (vectorPath == VectorPath::avx2) {
            for (; j + 1 < i + run; j += 2) {
                const std::size_t w1 = olderSlot(w);
                filterFramesWide<2>(out, count, j, w, w1, fading);
                w = olderSlot(w1);
            }
            for (; j < i + run; ++j) {
                filterFramesWide<1>(out, count, j, w, w, fading);
                w = olderSlot(w);
            }
            return;
        }
#endif
        for (; j < i + run; ++j) {
            const float t = fadeWeight();
            for (std::size_t c = 0; c < count; ++c) {
                const float* x = &history[c][w];
                float y;
                if (fading) {
                    float a, b;
                    bandgainkernels::convolvePairNarrow<Taps>(previousTaps, currentTaps, x, a, b);
                    y = a + (b - a) * t;
                } else {
                    y = bandgainkernels::convolveNarrow<Taps>(currentTaps, x);
                }
                out[c][j] = std::isfinite(y) ? y : x[0];
            }
            advanceFade(1);
            w = olderSlot(w);
        }
    }

    // The crossfade's weight of the new filter `ahead` frames after the
    // current one; the last fade frame is all new.
    float fadeWeight(std::size_t ahead = 0) const noexcept {
        return static_cast<float>(fadePosition + ahead + 1) * (1.0f / static_cast<float>(Fade));
    }

    void advanceFade(std::size_t frames) noexcept { fadePosition = std::min(Fade, fadePosition + frames); }

#if BRACKMOORE_DSP_AVX2
    // Every channel, two at a time, at frame j and, with Frames = 2, j + 1.
    template <std::size_t Frames>
    BRACKMOORE_AVX2_FMA void filterFramesWide(float* const* out, std::size_t count, std::size_t j, std::size_t w0,
                                              std::size_t w1, bool fading) noexcept {
        for (std::size_t c = 0; c < count; c += 2)
            if (c + 1 < count)
                filterWide<2, Frames>(out, c, j, w0, w1, fading);
            else
                filterWide<1, Frames>(out, c, j, w0, w1, fading);
        advanceFade(Frames);
    }

    // Channels [c, c + Count) at frames j (newest input at w0) and, with
    // Frames = 2, j + 1 (at w1).
    template <std::size_t Count, std::size_t Frames>
    BRACKMOORE_AVX2_FMA void filterWide(float* const* out, std::size_t c, std::size_t j, std::size_t w0, std::size_t w1,
                                        bool fading) noexcept {
        const float* x[Frames * Count];
        for (std::size_t f = 0; f < Frames; ++f)
            for (std::size_t k = 0; k < Count; ++k) x[f * Count + k] = &history[c + k][f == 0 ? w0 : w1];
        if (fading) {
            float ab[2 * Frames * Count];
            bandgainkernels::convolveFused<Taps, 2, Frames * Count>({previousTaps, currentTaps}, x, ab);
            for (std::size_t f = 0; f < Frames; ++f) {
                const float t = fadeWeight(f);
                for (std::size_t k = 0; k < Count; ++k) {
                    const float a = ab[2 * (f * Count + k)], b = ab[2 * (f * Count + k) + 1];
                    const float y = a + (b - a) * t;
                    out[c + k][j + f] = std::isfinite(y) ? y : x[f * Count + k][0];
                }
            }
        } else {
            float y[Frames * Count];
            bandgainkernels::convolveFused<Taps, 1, Frames * Count>({currentTaps}, x, y);
            for (std::size_t f = 0; f < Frames; ++f)
                for (std::size_t k = 0; k < Count; ++k)
                    out[c + k][j + f] = std::isfinite(y[f * Count + k]) ? y[f * Count + k] : x[f * Count + k][0];
        }
    }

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

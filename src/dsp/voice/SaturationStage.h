#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "dsp/CpuFeatures.h"
#include "dsp/voice/Butterworth.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace brackmoore::dsp {

// Soft, slightly asymmetric shaper: an odd soft clip plus a small even part,
//   g / sqrt(1 + 0.4386 g²) + 0.093 g² / (1 + 0.9064516 g²),
// evaluated over one division. Zero and non-finite inputs give 0. The one-division
// form overflows from |g| of about 7e12, so large magnitudes take the
// sign(g) / sqrt(1/g² + 0.4386) + 0.093 / (1/g² + 0.9064516) form, which has
// reached its limits there and never overflows.
inline float saturationShape(float g) noexcept {
    if (!std::isfinite(g))
        return 0.0f;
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

    // The block form's shaper lanes: eight with AVX2, four on the baseline;
    // both give the scalar bits.
    VectorPath vectorPath = chosenVectorPath();
    std::array<std::uint8_t, 7> vectorPathPadding{};

    void prepare(const Settings& s) {
        settings = s;
        settings.sampleRate = std::max(1.0f, s.sampleRate);
        const float sr = settings.sampleRate;
        amountCoefficient =
            1.0f - std::exp(-1.0f / std::max(1.0f, std::max(1e-6f, settings.amountSmoothingSeconds) * sr));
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
        vectorPath = chosenVectorPath();
        smoothedAmount = wantedAmount();
        dcState = {};
        for (BiquadSection& f : bandFilter) f.clearState();
    }

    void setChannelCount(std::size_t n) noexcept {
        n = std::clamp<std::size_t>(n, 1, MaxChannels);
        if (n == channelCount)
            return;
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
        if (!std::isfinite(f))
            f = 20000.0f;
        if (f == focusHz)
            return;
        focusHz = f;
        designBandFilters();
    }

    void processFrame(const float* in, float* out) noexcept {
        smoothedAmount = glide(smoothedAmount, wantedAmount());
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
            driveTerms(a, frameDrivenK, frameMakeup);
            frameAmount = a;
            frameDrive = drive;
        }
        const float k = frameDrivenK;
        const float u = frameMakeup;
        const bool filtered = focusHz < 20000.0f;

        for (std::size_t c = 0; c < activeChannels; ++c) {
            const float x = std::isfinite(in[c]) ? in[c] : 0.0f;
            float y = filtered ? bandFilter[c].process(x) : x;
            if (settings.mode == 1)
                y = x - y;
            const float e = shapeFrame(a, k, u, y);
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
        for (int start = 0; start < n; start += kStretch) {
            const int len = std::min(kStretch, n - start);
#if defined(__SSE2__)
            if (activeChannels == 1) {
                processStretch<1>(x, start, len);
                continue;
            }
            if constexpr (MaxChannels >= 2) {
                if (activeChannels == 2) {
                    processStretch<2>(x, start, len);
                    continue;
                }
            }
#endif
            processFrames(x, start, len);
        }
    }

private:
    static constexpr int kStretch = 64;
    static constexpr int kGroup = 16;

    void processFrames(float* const* x, int start, int len) noexcept {
        for (int i = start; i < start + len; ++i) {
            float in[MaxChannels]{}, out[MaxChannels];
            for (std::size_t c = 0; c < activeChannels; ++c) in[c] = x[c][i];
            processFrame(in, out);
            for (std::size_t c = 0; c < activeChannels; ++c) x[c][i] = out[c];
        }
    }

    // One frame of the amount's glide towards `wanted`, landing on it when close.
    float glide(float smoothed, float wanted) const noexcept {
        smoothed += (wanted - smoothed) * amountCoefficient;
        return std::fabs(wanted - smoothed) < 1e-6f ? wanted : smoothed;
    }

    void driveTerms(float a, float& k, float& u) const noexcept {
        const float p = std::clamp(a * normalisedDrive, 0.0f, 1.0f) * 64.0f;
        const std::size_t i = static_cast<std::size_t>(p);
        const std::size_t i1 = std::min<std::size_t>(i + 1, kMakeupSize - 1);
        const float t = p - static_cast<float>(i);
        k = (std::max(1.0f, drive) - 1.0f) * a * a + 1.0f;
        u = (makeup[i] + (makeup[i1] - makeup[i]) * t) / k;
    }

#if defined(__SSE2__)
    // A stretch of C channels in passes: the amount glide frame by frame, then
    // the band filters, the shaper in lanes across frames and channels, and
    // the DC blockers. The channels ride side by side in the lanes of one
    // register (frame i of channel c at C i + c); every lane does
    // processFrame's arithmetic in its order, and the state is only written
    // once the whole stretch went through. A frame that would rest the stage
    // or a channel (the amount reaching rest, an overflow) sends the stretch
    // through processFrame instead.
    template <std::size_t C>
    void processStretch(float* const* x, int start, int len) noexcept {
        static_assert(C == 1 || C == 2);
        alignas(32) float a[C * kStretch], k[C * kStretch], u[C * kStretch];
        const float wanted = wantedAmount();
        float smoothed = smoothedAmount;
        float lastAmount = frameAmount, lastDrive = frameDrive, lastK = frameDrivenK, lastU = frameMakeup;
        if (smoothed == wanted || glide(smoothed, wanted) == smoothed) {
            // Settled, or stuck a rounding step short of the amount (the step
            // rounds away): every frame keeps it.
            if (!(smoothed > 1e-6f))
                return processFrames(x, start, len);
            if (smoothed != lastAmount || drive != lastDrive) {
                driveTerms(smoothed, lastK, lastU);
                lastAmount = smoothed;
                lastDrive = drive;
            }
            std::fill_n(a, C * len, smoothed);
            std::fill_n(k, C * len, lastK);
            std::fill_n(u, C * len, lastU);
        } else {
            for (int i = 0; i < len; ++i) {
                smoothed = glide(smoothed, wanted);
                if (smoothed <= 1e-6f)
                    return processFrames(x, start, len);
                if (smoothed != lastAmount || drive != lastDrive) {
                    driveTerms(smoothed, lastK, lastU);
                    lastAmount = smoothed;
                    lastDrive = drive;
                }
                for (std::size_t c = 0; c < C; ++c) {
                    a[C * i + c] = smoothed;
                    k[C * i + c] = lastK;
                    u[C * i + c] = lastU;
                }
            }
        }

        alignas(32) float dry[C * kStretch], band[C * kStretch], excess[C * kStretch];
        for (std::size_t c = 0; c < C; ++c)
            for (int i = 0; i < len; ++i) {
                const float v = x[c][start + i];
                dry[C * i + c] = std::isfinite(v) ? v : 0.0f;
            }

        const auto lanes = [](auto field) noexcept {
            alignas(16) float v[4] = {};
            for (std::size_t c = 0; c < C; ++c) v[c] = field(c);
            return _mm_load_ps(v);
        };
        const __m128 b0 = lanes([&](std::size_t c) { return bandFilter[c].b0; });
        const __m128 b1 = lanes([&](std::size_t c) { return bandFilter[c].b1; });
        const __m128 b2 = lanes([&](std::size_t c) { return bandFilter[c].b2; });
        const __m128 a1 = lanes([&](std::size_t c) { return bandFilter[c].a1; });
        const __m128 a2 = lanes([&](std::size_t c) { return bandFilter[c].a2; });
        __m128 s1 = lanes([&](std::size_t c) { return bandFilter[c].s1; });
        __m128 s2 = lanes([&](std::size_t c) { return bandFilter[c].s2; });
        __m128 previousOutput = lanes([&](std::size_t c) { return dcState[c].previousOutput; });
        __m128 previousInput = lanes([&](std::size_t c) { return dcState[c].previousInput; });
        const __m128 dcScale = _mm_set1_ps(dcCoefficient);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
        __m128 overflow = _mm_setzero_ps();
        const bool filtered = focusHz < 20000.0f;
        const bool upper = settings.mode == 1;

        // In groups of kGroup frames: the band filters of one group run beside
        // the DC blockers of the group before, two independent recursions the
        // processor overlaps; each group is shaped in lanes in between.
        for (int g = 0; g < len + kGroup; g += kGroup) {
            const int filterEnd = std::min(g + kGroup, len);
            const int dcEnd = std::min(g, len);
            for (int j = 0; j < kGroup; ++j) {
                const int f = g + j;
                if (f < filterEnd) {
                    const __m128 in = loadFrame<C>(dry + C * f);
                    __m128 y = in;
                    if (filtered) {
                        y = _mm_add_ps(_mm_mul_ps(b0, in), s1);
                        s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, in), _mm_mul_ps(a1, y)), s2);
                        s2 = _mm_sub_ps(_mm_mul_ps(b2, in), _mm_mul_ps(a2, y));
                    }
                    if (upper)
                        y = _mm_sub_ps(in, y);
                    storeFrame<C>(band + C * f, y);
                }
                const int d = g - kGroup + j;
                if (d >= 0 && d < dcEnd) {
                    const __m128 e = loadFrame<C>(excess + C * d);
                    const __m128 out = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(previousOutput, e), previousInput), dcScale);
                    const __m128 r = _mm_add_ps(loadFrame<C>(dry + C * d), out);
                    // Not finite: above the largest float, or unordered.
                    overflow = _mm_or_ps(overflow, _mm_cmpnle_ps(_mm_and_ps(r, magnitude), largest));
                    previousOutput = out;
                    previousInput = e;
                    _mm_store_ss(x[0] + start + d, r);
                    if constexpr (C == 2)
                        _mm_store_ss(x[1] + start + d, _mm_shuffle_ps(r, r, 1));
                }
            }
            if (g < len)
                shapeFrames(a + C * g, k + C * g, u + C * g, band + C * g, excess + C * g,
                            static_cast<int>(C) * (filterEnd - g), vectorPath);
        }
        if (_mm_movemask_ps(overflow) != 0) {
            for (std::size_t c = 0; c < C; ++c)
                for (int i = 0; i < len; ++i) x[c][start + i] = dry[C * i + c];
            return processFrames(x, start, len);
        }
        smoothedAmount = smoothed;
        frameAmount = lastAmount;
        frameDrive = lastDrive;
        frameDrivenK = lastK;
        frameMakeup = lastU;
        alignas(16) float v[4][4];
        _mm_store_ps(v[0], s1);
        _mm_store_ps(v[1], s2);
        _mm_store_ps(v[2], previousOutput);
        _mm_store_ps(v[3], previousInput);
        for (std::size_t c = 0; c < C; ++c) {
            bandFilter[c].s1 = v[0][c];
            bandFilter[c].s2 = v[1][c];
            dcState[c] = {v[3][c], v[2][c]};
        }
    }

    template <std::size_t C>
    static __m128 loadFrame(const float* p) noexcept {
        if constexpr (C == 1)
            return _mm_load_ss(p);
        else
            return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    }

    template <std::size_t C>
    static void storeFrame(float* p, __m128 v) noexcept {
        if constexpr (C == 1)
            _mm_store_ss(p, v);
        else
            _mm_store_sd(reinterpret_cast<double*>(p), _mm_castps_pd(v));
    }
#endif

    // e = a (shape(k y) u - y), frame by frame, as processFrame computes it.
    static float shapeFrame(float a, float k, float u, float y) noexcept {
        return a * (saturationShape(k * y) * u - y);
    }

    static void shapeFrames(const float* a, const float* k, const float* u, const float* y, float* e, int len,
                            VectorPath path) noexcept {
        int i = 0;
#if BRACKMOORE_DSP_AVX2
        if (path == VectorPath::avx2)
            i = shapeFramesWide(a, k, u, y, e, len);
#endif
#if defined(__SSE2__)
        i = shapeFramesFour(a, k, u, y, e, i, len);
#endif
        for (; i < len; ++i) e[i] = shapeFrame(a[i], k[i], u[i], y[i]);
    }

#if defined(__SSE2__)
    // Four frames at a time with the one-division form; lanes with |g| above
    // 1e6 or not finite are redone by saturationShape. Returns the frames done.
    static int shapeFramesFour(const float* a, const float* k, const float* u, const float* y, float* e, int i,
                               int len) noexcept {
        const __m128 one = _mm_set1_ps(1.0f), odd = _mm_set1_ps(0.4386f), evenScale = _mm_set1_ps(0.9064516f);
        const __m128 evenPart = _mm_set1_ps(0.093f), limit = _mm_set1_ps(1e6f);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        for (; i + 4 <= len; i += 4) {
            const __m128 yv = _mm_loadu_ps(y + i);
            const __m128 g = _mm_mul_ps(_mm_loadu_ps(k + i), yv);
            const __m128 g2 = _mm_mul_ps(g, g);
            const __m128 root = _mm_sqrt_ps(_mm_add_ps(one, _mm_mul_ps(odd, g2)));
            const __m128 even = _mm_add_ps(one, _mm_mul_ps(evenScale, g2));
            const __m128 shaped = _mm_div_ps(
                _mm_add_ps(_mm_mul_ps(g, even), _mm_mul_ps(_mm_mul_ps(evenPart, g2), root)), _mm_mul_ps(root, even));
            const __m128 ev = _mm_mul_ps(_mm_loadu_ps(a + i), _mm_sub_ps(_mm_mul_ps(shaped, _mm_loadu_ps(u + i)), yv));
            _mm_storeu_ps(e + i, ev);
            const int usual = _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(g, magnitude), limit));
            if (usual != 0xf)
                for (int j = i; j < i + 4; ++j) e[j] = shapeFrame(a[j], k[j], u[j], y[j]);
        }
        return i;
    }
#endif

#if BRACKMOORE_DSP_AVX2
    // The same over eight frames. No "fma" in the target: a fused
    // multiply-add would round differently from processFrame.
    __attribute__((target("avx2"))) static int shapeFramesWide(const float* a, const float* k, const float* u,
                                                               const float* y, float* e, int len) noexcept {
        const __m256 one = _mm256_set1_ps(1.0f), odd = _mm256_set1_ps(0.4386f), evenScale = _mm256_set1_ps(0.9064516f);
        const __m256 evenPart = _mm256_set1_ps(0.093f), limit = _mm256_set1_ps(1e6f);
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        int i = 0;
        for (; i + 8 <= len; i += 8) {
            const __m256 yv = _mm256_loadu_ps(y + i);
            const __m256 g = _mm256_mul_ps(_mm256_loadu_ps(k + i), yv);
            const __m256 g2 = _mm256_mul_ps(g, g);
            const __m256 root = _mm256_sqrt_ps(_mm256_add_ps(one, _mm256_mul_ps(odd, g2)));
            const __m256 even = _mm256_add_ps(one, _mm256_mul_ps(evenScale, g2));
            const __m256 shaped =
                _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(g, even), _mm256_mul_ps(_mm256_mul_ps(evenPart, g2), root)),
                              _mm256_mul_ps(root, even));
            const __m256 ev =
                _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_sub_ps(_mm256_mul_ps(shaped, _mm256_loadu_ps(u + i)), yv));
            _mm256_storeu_ps(e + i, ev);
            const int usual = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_and_ps(g, magnitude), limit, _CMP_LE_OQ));
            if (usual != 0xff)
                for (int j = i; j < i + 8; ++j) e[j] = shapeFrame(a[j], k[j], u[j], y[j]);
        }
        return i;
    }
#endif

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
                                                3 * sizeof(float) + 4 * sizeof(float) + 8,
              "per-channel copies and comparisons need a padding-free layout");

} // namespace brackmoore::dsp

#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dsp/CpuFeatures.h"
#include "dsp/Decibels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if BRACKMOORE_DSP_AVX2
#include <immintrin.h>
#endif

namespace brackmoore::dsp {

// One channel's series of peaking cuts (RBJ peaking EQ with negative gain).
// Every notch is minimum phase, so the bank adds no latency. Depth glides in
// steps, the wet mix fades, and a move to a new frequency fades out, retunes
// while silent and fades back in: nothing ever jumps.
//
// The bank is plain values only: the processor copies one channel's bank over
// another's and compares them byte for byte, so the records carry explicit
// (always zero) padding fields instead of compiler padding.
template <std::size_t NotchCount>
class MinimumPhaseNotchBank {
public:
    struct Settings {
        float sampleRate = 48000.0f;
        float maxQ = 20.0f;
        float minBandwidthHz = 30.0f;
        float lowRegionHz = 350.0f;
        float lowRegionMinBandwidthHz = 70.0f;
        float lowRegionMaxDepthDb = 11.0f;
        float lowRegionDepthStepDb = 0.035f;
        float maxDepthDb = 12.0f;
        float minFrequencyHz = 80.0f;
        float maxFrequencyHz = 12000.0f;
        float depthStepDb = 0.75f;
        float retuneRatio = 0.02f;
        std::uint64_t updateInterval = 32;
        float mixCoefficient = 0.002f;
        std::uint32_t padding = 0;
    };

    struct Notch {
        float targetHz = 0.0f;
        float targetDepthDb = 0.0f;
        float frequencyHz = 0.0f;
        float depthDb = 0.0f;
        float mixTarget = 0.0f;
        float mix = 0.0f;
        bool retuning = false;
        std::uint8_t padding[3] = {0, 0, 0};
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float z1 = 0.0f;
        float z2 = 0.0f;
    };

    static_assert(sizeof(Settings) == 13 * sizeof(float) + sizeof(std::uint64_t) + sizeof(std::uint32_t));
    static_assert(sizeof(Notch) == 13 * sizeof(float) + 4);

    MinimumPhaseNotchBank() { reset(); }

    void reset() noexcept {
        for (auto& n : notches) n = Notch{};
        counter = 0;
    }

    float processSample(float x) noexcept {
        x = begin(x);
        float y = x;
        for (auto& n : notches) filter(n, y);
        return finish(x, y);
    }

    // Two channels' banks at once, each exactly as processSample would run
    // it: their notch chains are interleaved so the two serial chains of
    // multiply-adds overlap instead of waiting on each other.
    static void processPair(MinimumPhaseNotchBank& a, MinimumPhaseNotchBank& b, const float* in, float* out) noexcept {
        const float xa = a.begin(in[0]);
        const float xb = b.begin(in[1]);
        float ya = xa, yb = xb;
        for (std::size_t k = 0; k < NotchCount; ++k) {
            a.filter(a.notches[k], ya);
            b.filter(b.notches[k], yb);
        }
        out[0] = a.finish(xa, ya);
        out[1] = b.finish(xb, yb);
    }

    // The longest stretch the run forms filter in one piece.
    static constexpr std::size_t kMaxRun = 64;

    // Samples from this one up to the next notch update (an update due on
    // this sample included), at most kMaxRun: the stretch that processRun
    // may filter in one piece, since nothing retunes the notches inside it.
    std::size_t samplesBeforeUpdate() const noexcept {
        const std::uint64_t u = settings.updateInterval;
        const std::uint64_t n = counter == 0 ? std::max<std::uint64_t>(u, 1) : (counter + 1 >= u ? 1 : u - counter);
        return static_cast<std::size_t>(std::min<std::uint64_t>(n, kMaxRun));
    }

    // n <= samplesBeforeUpdate() samples: the outputs and the state of n
    // processSample calls, bit for bit. in and out may be the same buffer.
    void processRun(const float* in, float* out, std::size_t n) noexcept {
        MinimumPhaseNotchBank* bank[1] = {this};
        run<1>(bank, &in, &out, n);
    }

    // processRun on two banks at once, their notch chains side by side; wide
    // (only where the processor has AVX2) puts both in one vector.
    static void processPairRun(MinimumPhaseNotchBank& a, MinimumPhaseNotchBank& b, const float* const* in,
                               float* const* out, std::size_t n, bool wide = false) noexcept {
#if BRACKMOORE_DSP_AVX2
        if constexpr (NotchCount == 4) {
            if (wide && n > 0) {
                runPairWide(a, b, in, out, n);
                return;
            }
        }
#endif
        (void)wide;
        MinimumPhaseNotchBank* bank[2] = {&a, &b};
        run<2>(bank, in, out, n);
    }

    void advanceNotch(Notch& n) noexcept {
        if (n.targetDepthDb <= 0.0f) {
            n.mixTarget = 0.0f;
            if (n.mix < 0.01f) {
                n.frequencyHz = 0.0f;
                n.depthDb = 0.0f;
                n.retuning = false;
            }
            return;
        }
        if (n.depthDb > 0.0f) {
            const float moved = std::fabs(n.targetHz - n.frequencyHz) / std::max(1.0f, n.frequencyHz);
            if (moved > settings.retuneRatio)
                n.retuning = true;
            if (n.retuning) {
                retune(n);
                return;
            }
            glideDepth(n);
            return;
        }
        if (n.retuning) {
            retune(n);
            return;
        }
        // A free notch starts at once; its mix fades it in.
        n.frequencyHz = n.targetHz;
        n.depthDb = std::min(depthStep(n.frequencyHz), n.targetDepthDb);
        design(n);
        n.mixTarget = 1.0f;
    }

    Settings settings{};
    Notch notches[NotchCount]{};
    std::uint64_t counter = 0;

private:
    // Cleans the input and runs the notch update on every updateInterval-th sample.
    float begin(float x) noexcept {
        if (!std::isfinite(x))
            x = 0.0f;
        if (counter == 0)
            for (auto& n : notches) advanceNotch(n);
        if (++counter >= settings.updateInterval)
            counter = 0;
        return x;
    }

    void filter(Notch& n, float& y) noexcept {
        n.mix += (n.mixTarget - n.mix) * settings.mixCoefficient;
        if (std::fabs(n.mix) < 1e-20f)
            n.mix = 0.0f;
        if (n.mix <= 1e-6f && n.mixTarget <= 0.0f) {
            n.z1 = 0.0f;
            n.z2 = 0.0f;
            return;
        }
        const float w = n.b0 * y + n.z1;
        n.z1 = n.b1 * y - n.a1 * w + n.z2;
        n.z2 = n.b2 * y - n.a2 * w;
        y = y + (w - y) * n.mix;
    }

    float finish(float x, float y) noexcept {
        if (!std::isfinite(y)) {
            // An overflowed filter must not stay poisoned: pass the input for
            // this sample and restart the filters from rest at their current
            // depths, so the bank keeps cutting from the next sample on.
            for (auto& n : notches) {
                n.z1 = 0.0f;
                n.z2 = 0.0f;
            }
            return x;
        }
        return y;
    }

    // Within a stretch without an update the notches are a feed-forward
    // series, so it may be run as a wavefront: lane k of a four-lane vector
    // is notch k, taking at each step the sample lane k - 1 filtered in the
    // step before. Each lane does exactly the multiplies, adds and choices of
    // filter(), so the bits are those of processSample. A non-finite output
    // (an overflow, whose recovery touches every notch) is rare: the bank
    // then goes back to where the stretch began and runs it sample by sample.
    template <std::size_t Count>
    static void run(MinimumPhaseNotchBank* const* bank, const float* const* in, float* const* out,
                    std::size_t n) noexcept {
        if (n == 0)
            return;
#if defined(__SSE2__)
        if constexpr (NotchCount == 4) {
            float x[Count][kMaxRun];
            Notch saved[Count][NotchCount];
            std::uint64_t savedCounter[Count];
            __m128 b0[Count], b1[Count], b2[Count], a1[Count], a2[Count], z1[Count], z2[Count], mix[Count],
                mixTarget[Count], coefficient[Count], y[Count];
            for (std::size_t c = 0; c < Count; ++c) {
                MinimumPhaseNotchBank& k = *bank[c];
                k.startRun(in[c], x[c], n, saved[c], savedCounter[c]);
                const Notch* v = k.notches;
                auto lanes = [v](float Notch::*f) { return _mm_set_ps(v[3].*f, v[2].*f, v[1].*f, v[0].*f); };
                b0[c] = lanes(&Notch::b0);
                b1[c] = lanes(&Notch::b1);
                b2[c] = lanes(&Notch::b2);
                a1[c] = lanes(&Notch::a1);
                a2[c] = lanes(&Notch::a2);
                z1[c] = lanes(&Notch::z1);
                z2[c] = lanes(&Notch::z2);
                mix[c] = lanes(&Notch::mix);
                mixTarget[c] = lanes(&Notch::mixTarget);
                coefficient[c] = _mm_set1_ps(k.settings.mixCoefficient);
                y[c] = _mm_setzero_ps();
            }
            const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
            const __m128i count = _mm_set1_epi32(static_cast<int>(n));
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128 tiny = _mm_set1_ps(1e-20f), silent = _mm_set1_ps(1e-6f), zero = _mm_setzero_ps();
            bool finite[Count];
            std::fill(finite, finite + Count, true);
            // Lane k holds sample t - k; only in the first and last three
            // steps are some lanes outside the stretch, and they keep their state.
            auto step = [&](std::size_t t, auto edge) {
                __m128 active{};
                if constexpr (decltype(edge)::value) {
                    const __m128i d = _mm_sub_epi32(_mm_set1_epi32(static_cast<int>(t)), lane);
                    active = _mm_castsi128_ps(
                        _mm_and_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(count, d)));
                }
                for (std::size_t c = 0; c < Count; ++c) {
                    __m128 u = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y[c]), 4));
                    u = _mm_move_ss(u, _mm_set_ss(t < n ? x[c][t] : 0.0f));
                    __m128 m = _mm_add_ps(mix[c], _mm_mul_ps(_mm_sub_ps(mixTarget[c], mix[c]), coefficient[c]));
                    m = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(m, magnitude), tiny), m);
                    const __m128 bypass = _mm_and_ps(_mm_cmple_ps(m, silent), _mm_cmple_ps(mixTarget[c], zero));
                    const __m128 w = _mm_add_ps(_mm_mul_ps(b0[c], u), z1[c]);
                    const __m128 nz1 = _mm_andnot_ps(
                        bypass, _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1[c], u), _mm_mul_ps(a1[c], w)), z2[c]));
                    const __m128 nz2 = _mm_andnot_ps(bypass, _mm_sub_ps(_mm_mul_ps(b2[c], u), _mm_mul_ps(a2[c], w)));
                    const __m128 filtered = _mm_add_ps(u, _mm_mul_ps(_mm_sub_ps(w, u), m));
                    y[c] = _mm_or_ps(_mm_and_ps(bypass, u), _mm_andnot_ps(bypass, filtered));
                    if constexpr (decltype(edge)::value) {
                        mix[c] = _mm_or_ps(_mm_and_ps(active, m), _mm_andnot_ps(active, mix[c]));
                        z1[c] = _mm_or_ps(_mm_and_ps(active, nz1), _mm_andnot_ps(active, z1[c]));
                        z2[c] = _mm_or_ps(_mm_and_ps(active, nz2), _mm_andnot_ps(active, z2[c]));
                    } else {
                        mix[c] = m;
                        z1[c] = nz1;
                        z2[c] = nz2;
                    }
                    if (t >= 3) {
                        const float result = _mm_cvtss_f32(_mm_shuffle_ps(y[c], y[c], _MM_SHUFFLE(3, 3, 3, 3)));
                        finite[c] = finite[c] && std::isfinite(result);
                        out[c][t - 3] = result;
                    }
                }
            };
            for (std::size_t t = 0; t < 3; ++t) step(t, std::true_type{});
            for (std::size_t t = 3; t < n; ++t) step(t, std::false_type{});
            for (std::size_t t = std::max<std::size_t>(n, 3); t < n + 3; ++t) step(t, std::true_type{});
            for (std::size_t c = 0; c < Count; ++c) {
                alignas(16) float lanes[3][4];
                _mm_store_ps(lanes[0], z1[c]);
                _mm_store_ps(lanes[1], z2[c]);
                _mm_store_ps(lanes[2], mix[c]);
                bank[c]->endRun(x[c], out[c], n, finite[c], lanes[0], lanes[1], lanes[2], saved[c], savedCounter[c]);
            }
            return;
        }
#endif
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < Count; ++c) out[c][i] = bank[c]->processSample(in[c][i]);
    }

    // What a run does before its wavefront: keeps the state to go back to,
    // cleans the input and takes the update due on its first sample.
    void startRun(const float* in, float* x, std::size_t n, Notch* saved, std::uint64_t& savedCounter) noexcept {
        std::copy(notches, notches + NotchCount, saved);
        savedCounter = counter;
        for (std::size_t i = 0; i < n; ++i) x[i] = std::isfinite(in[i]) ? in[i] : 0.0f;
        if (counter == 0)
            for (auto& notch : notches) advanceNotch(notch);
        // No update falls inside the stretch, so the count wraps at most on its last sample.
        counter = counter + n >= settings.updateInterval ? 0 : counter + n;
    }

    // Keeps the wavefront's filter states and mixes, or, after a non-finite
    // output, runs the stretch again sample by sample from where it began.
    void endRun(const float* x, float* out, std::size_t n, bool finite, const float* z1, const float* z2,
                const float* mix, const Notch* saved, std::uint64_t savedCounter) noexcept {
        if (!finite) {
            std::copy(saved, saved + NotchCount, notches);
            counter = savedCounter;
            for (std::size_t i = 0; i < n; ++i) out[i] = processSample(x[i]);
            return;
        }
        for (std::size_t j = 0; j < NotchCount; ++j) {
            notches[j].z1 = z1[j];
            notches[j].z2 = z2[j];
            notches[j].mix = mix[j];
        }
    }

#if BRACKMOORE_DSP_AVX2
    // run<2> with both banks in one eight-lane vector (bank a in the low
    // half, b in the high): lane for lane the same operations, no fused
    // multiply-adds, so the same bits.
    __attribute__((target("avx2"))) static void runPairWide(MinimumPhaseNotchBank& a, MinimumPhaseNotchBank& b,
                                                            const float* const* in, float* const* out,
                                                            std::size_t n) noexcept {
        float x[2][kMaxRun];
        Notch saved[2][NotchCount];
        std::uint64_t savedCounter[2];
        a.startRun(in[0], x[0], n, saved[0], savedCounter[0]);
        b.startRun(in[1], x[1], n, saved[1], savedCounter[1]);
        const Notch* u = a.notches;
        const Notch* v = b.notches;
        auto lanes = [ u, v ](float Notch::*f) __attribute__((target("avx2"))) {
            return _mm256_set_ps(v[3].*f, v[2].*f, v[1].*f, v[0].*f, u[3].*f, u[2].*f, u[1].*f, u[0].*f);
        };
        const __m256 b0 = lanes(&Notch::b0), b1 = lanes(&Notch::b1), b2 = lanes(&Notch::b2);
        const __m256 a1 = lanes(&Notch::a1), a2 = lanes(&Notch::a2), mixTarget = lanes(&Notch::mixTarget);
        __m256 z1 = lanes(&Notch::z1), z2 = lanes(&Notch::z2), mix = lanes(&Notch::mix);
        const __m256 coefficient =
            _mm256_set_m128(_mm_set1_ps(b.settings.mixCoefficient), _mm_set1_ps(a.settings.mixCoefficient));
        const __m256i lane = _mm256_set_epi32(3, 2, 1, 0, 3, 2, 1, 0);
        const __m256i count = _mm256_set1_epi32(static_cast<int>(n));
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 tiny = _mm256_set1_ps(1e-20f), silent = _mm256_set1_ps(1e-6f), zero = _mm256_setzero_ps();
        __m256 y = zero;
        bool finiteA = true, finiteB = true;
        auto step = [&](std::size_t t, auto edge) __attribute__((target("avx2"))) {
            __m256 u = _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(y), 4));
            const __m256 next = t < n ? _mm256_set_ps(0, 0, 0, x[1][t], 0, 0, 0, x[0][t]) : zero;
            u = _mm256_blend_ps(u, next, 0x11);
            __m256 m = _mm256_add_ps(mix, _mm256_mul_ps(_mm256_sub_ps(mixTarget, mix), coefficient));
            m = _mm256_andnot_ps(_mm256_cmp_ps(_mm256_and_ps(m, magnitude), tiny, _CMP_LT_OQ), m);
            const __m256 bypass =
                _mm256_and_ps(_mm256_cmp_ps(m, silent, _CMP_LE_OQ), _mm256_cmp_ps(mixTarget, zero, _CMP_LE_OQ));
            const __m256 w = _mm256_add_ps(_mm256_mul_ps(b0, u), z1);
            const __m256 nz1 =
                _mm256_andnot_ps(bypass, _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(b1, u), _mm256_mul_ps(a1, w)), z2));
            const __m256 nz2 = _mm256_andnot_ps(bypass, _mm256_sub_ps(_mm256_mul_ps(b2, u), _mm256_mul_ps(a2, w)));
            const __m256 filtered = _mm256_add_ps(u, _mm256_mul_ps(_mm256_sub_ps(w, u), m));
            y = _mm256_blendv_ps(filtered, u, bypass);
            if constexpr (decltype(edge)::value) {
                const __m256i d = _mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(t)), lane);
                const __m256 active = _mm256_castsi256_ps(
                    _mm256_and_si256(_mm256_cmpgt_epi32(d, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(count, d)));
                mix = _mm256_blendv_ps(mix, m, active);
                z1 = _mm256_blendv_ps(z1, nz1, active);
                z2 = _mm256_blendv_ps(z2, nz2, active);
            } else {
                mix = m;
                z1 = nz1;
                z2 = nz2;
            }
            if (t >= 3) {
                const __m256 last = _mm256_permute_ps(y, _MM_SHUFFLE(3, 3, 3, 3));
                const float ra = _mm256_cvtss_f32(last);
                const float rb = _mm_cvtss_f32(_mm256_extractf128_ps(last, 1));
                finiteA = finiteA && std::isfinite(ra);
                finiteB = finiteB && std::isfinite(rb);
                out[0][t - 3] = ra;
                out[1][t - 3] = rb;
            }
        };
        for (std::size_t t = 0; t < 3; ++t) step(t, std::true_type{});
        for (std::size_t t = 3; t < n; ++t) step(t, std::false_type{});
        for (std::size_t t = std::max<std::size_t>(n, 3); t < n + 3; ++t) step(t, std::true_type{});
        alignas(32) float state[3][8];
        _mm256_store_ps(state[0], z1);
        _mm256_store_ps(state[1], z2);
        _mm256_store_ps(state[2], mix);
        a.endRun(x[0], out[0], n, finiteA, state[0], state[1], state[2], saved[0], savedCounter[0]);
        b.endRun(x[1], out[1], n, finiteB, state[0] + 4, state[1] + 4, state[2] + 4, saved[1], savedCounter[1]);
    }
#endif

    bool inLowRegion(float f) const noexcept { return f > 0.0f && f < settings.lowRegionHz; }

    float depthStep(float f) const noexcept {
        return inLowRegion(f) ? std::min(settings.lowRegionDepthStepDb, settings.depthStepDb) : settings.depthStepDb;
    }

    float depthCap(float f) const noexcept {
        return inLowRegion(f) ? std::min(settings.lowRegionMaxDepthDb, settings.maxDepthDb) : settings.maxDepthDb;
    }

    void retune(Notch& n) noexcept {
        n.mixTarget = 0.0f;
        if (n.mix >= 0.01f)
            return;
        n.frequencyHz = n.targetHz;
        n.depthDb = std::min(depthStep(n.frequencyHz), n.targetDepthDb);
        n.z1 = 0.0f;
        n.z2 = 0.0f;
        design(n);
        n.retuning = false;
        n.mixTarget = 1.0f;
    }

    void glideDepth(Notch& n) noexcept {
        const float d = n.targetDepthDb - n.depthDb;
        if (std::fabs(d) > 1e-4f) {
            const float f = n.frequencyHz;
            const float step = depthStep(f);
            const float depth = std::clamp(n.depthDb + std::clamp(d, -step, step), 0.0f, depthCap(f));
            // A depth held at its cap keeps its coefficients: redesigning would give the same ones.
            if (depth != n.depthDb) {
                n.depthDb = depth;
                design(n);
            }
        }
        n.mixTarget = 1.0f;
    }

    void design(Notch& n) noexcept {
        const float f = n.frequencyHz;
        const float A = dbToRootGain(-n.depthDb);
        const float w0 = 6.2831855f * f / settings.sampleRate;
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        // The width follows the frequency (a fixed bandwidth), not the depth.
        float q = settings.maxQ;
        if (f > 0.0f && settings.minBandwidthHz > 0.0f) {
            const float bandwidth = f < settings.lowRegionHz
                                        ? std::max(settings.lowRegionMinBandwidthHz, settings.minBandwidthHz)
                                        : settings.minBandwidthHz;
            q = std::min(f / bandwidth, settings.maxQ);
        }
        const float alpha = s / (2.0f * q);
        const float a0 = 1.0f + alpha / A;
        n.b0 = (1.0f + alpha * A) / a0;
        n.b1 = -2.0f * c / a0;
        n.b2 = (1.0f - alpha * A) / a0;
        n.a1 = -2.0f * c / a0;
        n.a2 = (1.0f - alpha / A) / a0;
        if (!std::isfinite(n.b0) || !std::isfinite(n.a2)) {
            n.b0 = 1.0f;
            n.b1 = n.b2 = n.a1 = n.a2 = 0.0f;
            n.depthDb = 0.0f;
        }
    }
};

} // namespace brackmoore::dsp

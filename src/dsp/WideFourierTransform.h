#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "dsp/CpuFeatures.h"
#include "dsp/VectorMath.h"

namespace brackmoore::dsp {

// The real transform of RealFourierTransform (same bins, same scaling) for
// processors with AVX2: the N real samples are packed as N/2 complex ones,
// transformed by an eight-lane radix-2 FFT with per-stage twiddle tables, and
// split into the spectrum of the real signal. Results agree with the plain
// transform to rounding. Tables are built in the constructor; forward and
// inverse touch only the object's arrays (safe on the audio thread). Call
// them only where processorHasAvx2() holds.
template <std::size_t N>
class WideFourierTransform {
    static_assert(N >= 32 && (N & (N - 1)) == 0, "transform size must be a power of two of at least 32");
    static constexpr std::size_t M = N / 2; // complex points

public:
    static constexpr std::size_t kSize = N;
    static constexpr std::size_t kBins = N / 2 + 1;

    WideFourierTransform() {
        std::size_t bits = 0;
        while ((std::size_t{1} << bits) < M) ++bits;
        for (std::size_t i = 0; i < M; ++i) {
            std::size_t r = 0;
            for (std::size_t b = 0; b < bits; ++b)
                if (i & (std::size_t{1} << b))
                    r |= std::size_t{1} << (bits - 1 - b);
            reversed[i] = static_cast<std::uint32_t>(r);
        }
        // Stage of half-width h keeps e^(-2 pi i j / 2h), j < h, at [h, 2h).
        twiddleReal[0] = 1.0f;
        twiddleImag[0] = 0.0f;
        for (std::size_t h = 1; h < M; h *= 2)
            for (std::size_t j = 0; j < h; ++j) {
                const double theta = -std::numbers::pi * static_cast<double>(j) / static_cast<double>(h);
                twiddleReal[h + j] = static_cast<float>(std::cos(theta));
                twiddleImag[h + j] = static_cast<float>(std::sin(theta));
            }
        for (std::size_t k = 0; k <= M; ++k) {
            const double theta = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N);
            splitReal[k] = static_cast<float>(std::cos(theta));
            splitImag[k] = static_cast<float>(std::sin(theta));
        }
    }

#if BRACKMOORE_DSP_AVX2
    // X[k] = sum_n input[n] e^(-2 pi i k n / N), bins 0..N/2, unscaled.
    BRACKMOORE_AVX2_FMA void forward(const float* input, float* outReal, float* outImag) noexcept {
        for (std::size_t p = 0; p < M; ++p) {
            const std::size_t r = reversed[p];
            real[p] = input[2 * r];
            imag[p] = input[2 * r + 1];
        }
        butterflies<false>();
        // Even and odd samples' spectra from Z[k] and conj Z[M - k], then one
        // more radix-2 step with the N-point twiddles.
        outReal[0] = real[0] + imag[0];
        outImag[0] = 0.0f;
        outReal[M] = real[0] - imag[0];
        outImag[M] = 0.0f;
        const __m256 half = _mm256_set1_ps(0.5f);
        std::size_t k = 1;
        for (; k + 8 <= M; k += 8) {
            const __m256 zr = _mm256_loadu_ps(real + k), zi = _mm256_loadu_ps(imag + k);
            const __m256 mr = reversed8(real + M - k - 7), mi = reversed8(imag + M - k - 7);
            const __m256 er = _mm256_mul_ps(half, _mm256_add_ps(zr, mr)),
                         ei = _mm256_mul_ps(half, _mm256_sub_ps(zi, mi));
            const __m256 orr = _mm256_mul_ps(half, _mm256_add_ps(zi, mi)),
                         oi = _mm256_mul_ps(half, _mm256_sub_ps(mr, zr));
            const __m256 wr = _mm256_loadu_ps(splitReal + k), wi = _mm256_loadu_ps(splitImag + k);
            _mm256_storeu_ps(outReal + k, _mm256_add_ps(er, _mm256_fmsub_ps(wr, orr, _mm256_mul_ps(wi, oi))));
            _mm256_storeu_ps(outImag + k, _mm256_add_ps(ei, _mm256_fmadd_ps(wr, oi, _mm256_mul_ps(wi, orr))));
        }
        for (; k < M; ++k) {
            const float zr = real[k], zi = imag[k], mr = real[M - k], mi = imag[M - k];
            const float er = 0.5f * (zr + mr), ei = 0.5f * (zi - mi);
            const float orr = 0.5f * (zi + mi), oi = -0.5f * (zr - mr);
            const float wr = splitReal[k], wi = splitImag[k];
            outReal[k] = er + (wr * orr - wi * oi);
            outImag[k] = ei + (wr * oi + wi * orr);
        }
    }

    // Real signal from bins 0..N/2 (upper half by conjugate symmetry), scaled
    // 1/N. As in the plain transform, the imaginary parts of bins 0 and N/2
    // do not reach the output.
    BRACKMOORE_AVX2_FMA void inverse(const float* inReal, const float* inImag, float* output) noexcept {
        real[0] = inReal[0] + inReal[M];
        imag[0] = inReal[0] - inReal[M];
        std::size_t k = 1;
        for (; k + 8 <= M; k += 8) {
            const __m256 xr = _mm256_loadu_ps(inReal + k), xi = _mm256_loadu_ps(inImag + k);
            const __m256 mr = reversed8(inReal + M - k - 7), mi = reversed8(inImag + M - k - 7);
            const __m256 ar = _mm256_add_ps(xr, mr), ai = _mm256_sub_ps(xi, mi);
            const __m256 br = _mm256_sub_ps(xr, mr), bi = _mm256_add_ps(xi, mi);
            const __m256 wr = _mm256_loadu_ps(splitReal + k), wi = _mm256_loadu_ps(splitImag + k);
            const __m256 tr = _mm256_fmadd_ps(br, wr, _mm256_mul_ps(bi, wi));
            const __m256 ti = _mm256_fmsub_ps(bi, wr, _mm256_mul_ps(br, wi));
            alignas(32) float zr[8], zi[8];
            _mm256_store_ps(zr, _mm256_sub_ps(ar, ti));
            _mm256_store_ps(zi, _mm256_add_ps(ai, tr));
            for (std::size_t j = 0; j < 8; ++j) {
                const std::size_t p = reversed[k + j];
                real[p] = zr[j];
                imag[p] = zi[j];
            }
        }
        for (; k < M; ++k) {
            const float xr = inReal[k], xi = inImag[k], mr = inReal[M - k], mi = inImag[M - k];
            const float ar = xr + mr, ai = xi - mi;
            const float br = xr - mr, bi = xi + mi;
            const float wr = splitReal[k], wi = splitImag[k];
            // (br + i bi) times conj W^k, then Z = A + i B.
            const float tr = br * wr + bi * wi, ti = bi * wr - br * wi;
            const std::size_t p = reversed[k];
            real[p] = ar - ti;
            imag[p] = ai + tr;
        }
        butterflies<true>();
        const __m256 scale = _mm256_set1_ps(1.0f / static_cast<float>(N));
        for (std::size_t n = 0; n < M; n += 8) {
            const __m256 r = _mm256_mul_ps(_mm256_loadu_ps(real + n), scale);
            const __m256 i = _mm256_mul_ps(_mm256_loadu_ps(imag + n), scale);
            // Interleave back to samples 2n (real part) and 2n + 1 (imaginary part).
            const __m256 lo = _mm256_unpacklo_ps(r, i), hi = _mm256_unpackhi_ps(r, i);
            _mm256_storeu_ps(output + 2 * n, _mm256_permute2f128_ps(lo, hi, 0x20));
            _mm256_storeu_ps(output + 2 * n + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
        }
    }
#endif

    alignas(32) float real[M];
    alignas(32) float imag[M];
    alignas(32) float twiddleReal[M];
    alignas(32) float twiddleImag[M];
    alignas(32) float splitReal[M + 1];
    alignas(32) float splitImag[M + 1];
    std::uint32_t reversed[M];

private:
#if BRACKMOORE_DSP_AVX2
    // p[7], p[6], ..., p[0].
    BRACKMOORE_AVX2_FMA static __m256 reversed8(const float* p) noexcept {
        return _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }

    // t = b w, or b conj(w) for the inverse.
    template <bool Conjugate>
    BRACKMOORE_AVX2_FMA static void twiddle(__m256 br, __m256 bi, __m256 wr, __m256 wi, __m256& tr,
                                            __m256& ti) noexcept {
        if constexpr (Conjugate) {
            tr = _mm256_fmadd_ps(br, wr, _mm256_mul_ps(bi, wi));
            ti = _mm256_fmsub_ps(bi, wr, _mm256_mul_ps(br, wi));
        } else {
            tr = _mm256_fmsub_ps(br, wr, _mm256_mul_ps(bi, wi));
            ti = _mm256_fmadd_ps(br, wi, _mm256_mul_ps(bi, wr));
        }
    }

    // One radix-2 stage inside a group of eight points: lanes with bit h set
    // take the difference, the others the sum.
    template <bool Conjugate, int H>
    BRACKMOORE_AVX2_FMA void narrowStage(__m256& vr, __m256& vi) const noexcept {
        constexpr int mask = H == 1 ? 0xAA : H == 2 ? 0xCC : 0xF0;
        const __m256i partner = _mm256_xor_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(H));
        const __m256 pr = _mm256_permutevar8x32_ps(vr, partner), pi = _mm256_permutevar8x32_ps(vi, partner);
        const __m256 ar = _mm256_blend_ps(vr, pr, mask), ai = _mm256_blend_ps(vi, pi, mask);
        __m256 tr = _mm256_blend_ps(pr, vr, mask), ti = _mm256_blend_ps(pi, vi, mask);
        if constexpr (H > 1) {
            // Lane l uses twiddle j = l mod H, kept at [H, 2H) in the tables.
            const __m256i j = _mm256_and_si256(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(H - 1));
            const __m256i at = _mm256_add_epi32(j, _mm256_set1_epi32(H));
            const __m256 wr = _mm256_permutevar8x32_ps(_mm256_loadu_ps(twiddleReal), at);
            const __m256 wi = _mm256_permutevar8x32_ps(_mm256_loadu_ps(twiddleImag), at);
            twiddle<Conjugate>(tr, ti, wr, wi, tr, ti);
        }
        vr = _mm256_blend_ps(_mm256_add_ps(ar, tr), _mm256_sub_ps(ar, tr), mask);
        vi = _mm256_blend_ps(_mm256_add_ps(ai, ti), _mm256_sub_ps(ai, ti), mask);
    }

    // Decimation in time on bit-reversed input, in place.
    template <bool Conjugate>
    BRACKMOORE_AVX2_FMA void butterflies() noexcept {
        for (std::size_t s = 0; s < M; s += 8) {
            __m256 vr = _mm256_load_ps(real + s), vi = _mm256_load_ps(imag + s);
            narrowStage<Conjugate, 1>(vr, vi);
            narrowStage<Conjugate, 2>(vr, vi);
            narrowStage<Conjugate, 4>(vr, vi);
            _mm256_store_ps(real + s, vr);
            _mm256_store_ps(imag + s, vi);
        }
        for (std::size_t h = 8; h < M; h *= 2) {
            for (std::size_t s = 0; s < M; s += 2 * h) {
                for (std::size_t j = 0; j < h; j += 8) {
                    float* ra = real + s + j;
                    float* ia = imag + s + j;
                    const __m256 wr = _mm256_load_ps(twiddleReal + h + j), wi = _mm256_load_ps(twiddleImag + h + j);
                    const __m256 ar = _mm256_load_ps(ra), ai = _mm256_load_ps(ia);
                    __m256 tr, ti;
                    twiddle<Conjugate>(_mm256_load_ps(ra + h), _mm256_load_ps(ia + h), wr, wi, tr, ti);
                    _mm256_store_ps(ra, _mm256_add_ps(ar, tr));
                    _mm256_store_ps(ia, _mm256_add_ps(ai, ti));
                    _mm256_store_ps(ra + h, _mm256_sub_ps(ar, tr));
                    _mm256_store_ps(ia + h, _mm256_sub_ps(ai, ti));
                }
            }
        }
    }
#endif
};

} // namespace brackmoore::dsp

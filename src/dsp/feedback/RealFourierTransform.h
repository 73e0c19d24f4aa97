#pragma once
#include <cmath>
#include <cstddef>

#include "dsp/CpuFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if BRACKMOORE_DSP_AVX2
#include <immintrin.h>
#endif

namespace brackmoore::dsp {

// Radix-2 complex FFT used on real signals. Tables are built once in the
// constructor; forward/inverse only touch the object's own arrays, so both are
// safe on the audio thread (no allocation, no trigonometry).
template <std::size_t N>
class RealFourierTransform {
    static_assert(N >= 4 && (N & (N - 1)) == 0, "transform size must be a power of two");

public:
    static constexpr std::size_t kSize = N;
    static constexpr std::size_t kBins = N / 2 + 1;

    RealFourierTransform() {
        std::size_t bits = 0;
        while ((std::size_t{1} << bits) < N) ++bits;
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t r = 0;
            for (std::size_t b = 0; b < bits; ++b)
                if (i & (std::size_t{1} << b))
                    r |= std::size_t{1} << (bits - 1 - b);
            bitReversed[i] = r;
        }
        // Angles in single precision so the tables are the same on every build.
        const float invN = 1.0f / static_cast<float>(N);
        for (std::size_t k = 0; k < N / 2; ++k) {
            const float theta = static_cast<float>(k) * -6.2831855f * invN;
            cosTable[k] = std::cos(theta);
            sinTable[k] = std::sin(theta);
        }
        // The same twiddles laid out per stage: the stage of half-width h
        // keeps twiddle j (cosTable[j * N / 2h]) at [h + j].
        for (std::size_t h = 1; h < N; h *= 2)
            for (std::size_t j = 0; j < h; ++j) {
                stageCos[h + j] = cosTable[j * (N / (2 * h))];
                stageSin[h + j] = sinTable[j * (N / (2 * h))];
            }
    }

    // Lets the stages eight butterflies wide run where the processor has
    // AVX2 (the same bits: no fused multiply-adds). Off until asked for.
    void choosePath() noexcept { wide = N >= 32 && chosenVectorPath() == VectorPath::avx2; }

    // X[k] = sum_n input[n] e^(-2 pi i k n / N), bins 0..N/2, unscaled.
    void forward(const float* input, float* outReal, float* outImag) noexcept {
        for (std::size_t k = 0; k < N; ++k) {
            real[k] = input[bitReversed[k]];
            imag[k] = 0.0f;
        }
        butterflies<false>();
        for (std::size_t k = 0; k < kBins; ++k) {
            outReal[k] = real[k];
            outImag[k] = imag[k];
        }
    }

    // Real signal from bins 0..N/2 (upper half completed by conjugate symmetry), scaled 1/N.
    void inverse(const float* inReal, const float* inImag, float* output) noexcept {
        for (std::size_t k = 0; k < kBins; ++k) {
            fullReal[k] = inReal[k];
            fullImag[k] = inImag[k];
        }
        for (std::size_t k = kBins; k < N; ++k) {
            fullReal[k] = inReal[N - k];
            fullImag[k] = -inImag[N - k];
        }
        for (std::size_t k = 0; k < N; ++k) {
            real[k] = fullReal[bitReversed[k]];
            imag[k] = fullImag[bitReversed[k]];
        }
        butterflies<true>();
        const float scale = 1.0f / static_cast<float>(N);
        for (std::size_t n = 0; n < N; ++n) output[n] = real[n] * scale;
    }

    std::size_t bitReversed[N];
    float cosTable[N / 2];
    float sinTable[N / 2];
    alignas(32) float stageCos[N];
    alignas(32) float stageSin[N];
    bool wide = false;
    float real[N];
    float imag[N];
    float fullReal[N];
    float fullImag[N];

private:
    // Decimation in time; Conjugate selects the inverse twiddle. The wide
    // stages run four butterflies at a time with the same multiplies, adds and
    // subtracts per lane as the scalar stages, so results are bit-identical.
    template <bool Conjugate>
    void butterflies() noexcept {
#if BRACKMOORE_DSP_AVX2
        if (wide) {
            wideButterflies<Conjugate>();
            return;
        }
#endif
        for (std::size_t half = 1; half < N; half *= 2) {
            const std::size_t span = half * 2;
            const std::size_t stride = N / span;
#if defined(__SSE2__)
            if (half <= 2) {
                narrowStage<Conjugate>(half, stride);
                continue;
            }
            if (half * 2 < N) {
                fusedStages<Conjugate>(half);
                half *= 2; // the loop doubles it once more
                continue;
            }
            {
                for (std::size_t j = 0; j < half; j += 4) {
                    const __m128 c = twiddles(cosTable, j, stride);
                    const __m128 sn = twiddles(sinTable, j, stride);
                    for (std::size_t s = 0; s < N; s += span) {
                        float* ra = real + s + j;
                        float* ia = imag + s + j;
                        float* rb = ra + half;
                        float* ib = ia + half;
                        __m128 ar = _mm_loadu_ps(ra), ai = _mm_loadu_ps(ia);
                        __m128 br = _mm_loadu_ps(rb), bi = _mm_loadu_ps(ib);
                        butterfly<Conjugate>(ar, ai, br, bi, c, sn);
                        _mm_storeu_ps(rb, br);
                        _mm_storeu_ps(ib, bi);
                        _mm_storeu_ps(ra, ar);
                        _mm_storeu_ps(ia, ai);
                    }
                }
                continue;
            }
#endif
            for (std::size_t s = 0; s < N; s += span) {
                for (std::size_t j = 0; j < half; ++j) {
                    const float c = cosTable[j * stride];
                    const float sn = sinTable[j * stride];
                    const std::size_t a = s + j;
                    const std::size_t b = a + half;
                    const float br = real[b];
                    const float bi = imag[b];
                    float tr, ti;
                    if constexpr (Conjugate) {
                        tr = br * c + bi * sn;
                        ti = bi * c - br * sn;
                    } else {
                        tr = br * c - bi * sn;
                        ti = br * sn + bi * c;
                    }
                    const float ar = real[a];
                    const float ai = imag[a];
                    real[b] = ar - tr;
                    imag[b] = ai - ti;
                    real[a] = ar + tr;
                    imag[a] = ai + ti;
                }
            }
        }
    }

#if defined(__SSE2__)
    template <bool Conjugate>
    static void butterfly(__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128 c, __m128 sn) noexcept {
        __m128 tr, ti;
        if constexpr (Conjugate) {
            tr = _mm_add_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, sn));
            ti = _mm_sub_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, sn));
        } else {
            tr = _mm_sub_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, sn));
            ti = _mm_add_ps(_mm_mul_ps(br, sn), _mm_mul_ps(bi, c));
        }
        br = _mm_sub_ps(ar, tr);
        bi = _mm_sub_ps(ai, ti);
        ar = _mm_add_ps(ar, tr);
        ai = _mm_add_ps(ai, ti);
    }

    __m128 twiddles(const float* table, std::size_t first, std::size_t stride) const noexcept {
        return _mm_set_ps(table[(first + 3) * stride], table[(first + 2) * stride], table[(first + 1) * stride],
                          table[first * stride]);
    }

    // Stages half and 2·half in one pass over the data: each group of four
    // points p, p + half, p + 2·half, p + 3·half goes through both stages in
    // registers, with exactly the butterflies and twiddles of the two
    // separate stages, so results are bit-identical.
    template <bool Conjugate>
    void fusedStages(std::size_t half) noexcept {
        const std::size_t strideFirst = N / (2 * half);
        const std::size_t strideSecond = N / (4 * half);
        for (std::size_t j = 0; j < half; j += 4) {
            const __m128 c1 = twiddles(cosTable, j, strideFirst), s1 = twiddles(sinTable, j, strideFirst);
            const __m128 c2 = twiddles(cosTable, j, strideSecond), s2 = twiddles(sinTable, j, strideSecond);
            const __m128 c3 = twiddles(cosTable, j + half, strideSecond);
            const __m128 s3 = twiddles(sinTable, j + half, strideSecond);
            for (std::size_t s = 0; s < N; s += 4 * half) {
                float* r = real + s + j;
                float* i = imag + s + j;
                __m128 r0 = _mm_loadu_ps(r), r1 = _mm_loadu_ps(r + half);
                __m128 r2 = _mm_loadu_ps(r + 2 * half), r3 = _mm_loadu_ps(r + 3 * half);
                __m128 i0 = _mm_loadu_ps(i), i1 = _mm_loadu_ps(i + half);
                __m128 i2 = _mm_loadu_ps(i + 2 * half), i3 = _mm_loadu_ps(i + 3 * half);
                butterfly<Conjugate>(r0, i0, r1, i1, c1, s1);
                butterfly<Conjugate>(r2, i2, r3, i3, c1, s1);
                butterfly<Conjugate>(r0, i0, r2, i2, c2, s2);
                butterfly<Conjugate>(r1, i1, r3, i3, c3, s3);
                _mm_storeu_ps(r, r0);
                _mm_storeu_ps(r + half, r1);
                _mm_storeu_ps(r + 2 * half, r2);
                _mm_storeu_ps(r + 3 * half, r3);
                _mm_storeu_ps(i, i0);
                _mm_storeu_ps(i + half, i1);
                _mm_storeu_ps(i + 2 * half, i2);
                _mm_storeu_ps(i + 3 * half, i3);
            }
        }
    }

    // The two narrowest stages, four butterflies per step: lanes are gathered
    // by shuffles so each lane still sees exactly its scalar operands.
    template <bool Conjugate>
    void narrowStage(std::size_t half, std::size_t stride) noexcept {
        const __m128 c = half == 1 ? _mm_set1_ps(cosTable[0])
                                   : _mm_set_ps(cosTable[stride], cosTable[0], cosTable[stride], cosTable[0]);
        const __m128 sn = half == 1 ? _mm_set1_ps(sinTable[0])
                                    : _mm_set_ps(sinTable[stride], sinTable[0], sinTable[stride], sinTable[0]);
        for (std::size_t s = 0; s < N; s += 8) {
            const __m128 r0 = _mm_loadu_ps(real + s), r1 = _mm_loadu_ps(real + s + 4);
            const __m128 i0 = _mm_loadu_ps(imag + s), i1 = _mm_loadu_ps(imag + s + 4);
            __m128 ar, br, ai, bi;
            if (half == 1) {
                ar = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0));
                br = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1));
                ai = _mm_shuffle_ps(i0, i1, _MM_SHUFFLE(2, 0, 2, 0));
                bi = _mm_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 1, 3, 1));
            } else {
                ar = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 0, 1, 0));
                br = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 2, 3, 2));
                ai = _mm_shuffle_ps(i0, i1, _MM_SHUFFLE(1, 0, 1, 0));
                bi = _mm_shuffle_ps(i0, i1, _MM_SHUFFLE(3, 2, 3, 2));
            }
            __m128 tr, ti;
            if constexpr (Conjugate) {
                tr = _mm_add_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, sn));
                ti = _mm_sub_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, sn));
            } else {
                tr = _mm_sub_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, sn));
                ti = _mm_add_ps(_mm_mul_ps(br, sn), _mm_mul_ps(bi, c));
            }
            const __m128 sumR = _mm_add_ps(ar, tr), difR = _mm_sub_ps(ar, tr);
            const __m128 sumI = _mm_add_ps(ai, ti), difI = _mm_sub_ps(ai, ti);
            if (half == 1) {
                _mm_storeu_ps(real + s, _mm_unpacklo_ps(sumR, difR));
                _mm_storeu_ps(real + s + 4, _mm_unpackhi_ps(sumR, difR));
                _mm_storeu_ps(imag + s, _mm_unpacklo_ps(sumI, difI));
                _mm_storeu_ps(imag + s + 4, _mm_unpackhi_ps(sumI, difI));
            } else {
                _mm_storeu_ps(real + s, _mm_shuffle_ps(sumR, difR, _MM_SHUFFLE(1, 0, 1, 0)));
                _mm_storeu_ps(real + s + 4, _mm_shuffle_ps(sumR, difR, _MM_SHUFFLE(3, 2, 3, 2)));
                _mm_storeu_ps(imag + s, _mm_shuffle_ps(sumI, difI, _MM_SHUFFLE(1, 0, 1, 0)));
                _mm_storeu_ps(imag + s + 4, _mm_shuffle_ps(sumI, difI, _MM_SHUFFLE(3, 2, 3, 2)));
            }
        }
    }
#endif

#if BRACKMOORE_DSP_AVX2
    // The schedule of butterflies() with every stage of half-width 8 or more
    // eight lanes wide, each lane doing the scalar multiplies and adds. From
    // N = 32 on, the last stage is 16 or more wide.
    template <bool Conjugate>
    __attribute__((target("avx2"))) void wideButterflies() noexcept {
        for (std::size_t half = 1; half < N; half *= 2) {
            if (half <= 2) {
                narrowStage<Conjugate>(half, N / (2 * half));
            } else if (half * 2 < N) {
                if (half >= 8)
                    wideFusedStages<Conjugate>(half);
                else
                    fusedStages<Conjugate>(half);
                half *= 2;
            } else {
                for (std::size_t j = 0; j < half; j += 8) {
                    const __m256 c = _mm256_load_ps(stageCos + half + j), sn = _mm256_load_ps(stageSin + half + j);
                    for (std::size_t s = 0; s < N; s += 2 * half) {
                        float* r = real + s + j;
                        float* i = imag + s + j;
                        __m256 ar = _mm256_loadu_ps(r), ai = _mm256_loadu_ps(i);
                        __m256 br = _mm256_loadu_ps(r + half), bi = _mm256_loadu_ps(i + half);
                        wideButterfly<Conjugate>(ar, ai, br, bi, c, sn);
                        _mm256_storeu_ps(r, ar);
                        _mm256_storeu_ps(i, ai);
                        _mm256_storeu_ps(r + half, br);
                        _mm256_storeu_ps(i + half, bi);
                    }
                }
            }
        }
    }

    template <bool Conjugate>
    __attribute__((target("avx2"))) static void wideButterfly(__m256& ar, __m256& ai, __m256& br, __m256& bi, __m256 c,
                                                              __m256 sn) noexcept {
        __m256 tr, ti;
        if constexpr (Conjugate) {
            tr = _mm256_add_ps(_mm256_mul_ps(br, c), _mm256_mul_ps(bi, sn));
            ti = _mm256_sub_ps(_mm256_mul_ps(bi, c), _mm256_mul_ps(br, sn));
        } else {
            tr = _mm256_sub_ps(_mm256_mul_ps(br, c), _mm256_mul_ps(bi, sn));
            ti = _mm256_add_ps(_mm256_mul_ps(br, sn), _mm256_mul_ps(bi, c));
        }
        br = _mm256_sub_ps(ar, tr);
        bi = _mm256_sub_ps(ai, ti);
        ar = _mm256_add_ps(ar, tr);
        ai = _mm256_add_ps(ai, ti);
    }

    template <bool Conjugate>
    __attribute__((target("avx2"))) void wideFusedStages(std::size_t half) noexcept {
        for (std::size_t j = 0; j < half; j += 8) {
            const __m256 c1 = _mm256_load_ps(stageCos + half + j), s1 = _mm256_load_ps(stageSin + half + j);
            const __m256 c2 = _mm256_load_ps(stageCos + 2 * half + j), s2 = _mm256_load_ps(stageSin + 2 * half + j);
            const __m256 c3 = _mm256_load_ps(stageCos + 3 * half + j), s3 = _mm256_load_ps(stageSin + 3 * half + j);
            for (std::size_t s = 0; s < N; s += 4 * half) {
                float* r = real + s + j;
                float* i = imag + s + j;
                __m256 r0 = _mm256_loadu_ps(r), r1 = _mm256_loadu_ps(r + half);
                __m256 r2 = _mm256_loadu_ps(r + 2 * half), r3 = _mm256_loadu_ps(r + 3 * half);
                __m256 i0 = _mm256_loadu_ps(i), i1 = _mm256_loadu_ps(i + half);
                __m256 i2 = _mm256_loadu_ps(i + 2 * half), i3 = _mm256_loadu_ps(i + 3 * half);
                wideButterfly<Conjugate>(r0, i0, r1, i1, c1, s1);
                wideButterfly<Conjugate>(r2, i2, r3, i3, c1, s1);
                wideButterfly<Conjugate>(r0, i0, r2, i2, c2, s2);
                wideButterfly<Conjugate>(r1, i1, r3, i3, c3, s3);
                _mm256_storeu_ps(r, r0);
                _mm256_storeu_ps(r + half, r1);
                _mm256_storeu_ps(r + 2 * half, r2);
                _mm256_storeu_ps(r + 3 * half, r3);
                _mm256_storeu_ps(i, i0);
                _mm256_storeu_ps(i + half, i1);
                _mm256_storeu_ps(i + 2 * half, i2);
                _mm256_storeu_ps(i + 3 * half, i3);
            }
        }
    }
#endif
};

} // namespace brackmoore::dsp

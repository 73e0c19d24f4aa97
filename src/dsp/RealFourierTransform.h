#pragma once
#include <cmath>
#include <cstddef>

namespace brackmoore::dsp {

// Radix-2 complex FFT used on real signals. Tables are built once in the
// constructor; forward/inverse only touch the object's own arrays, so both are
// safe on the audio thread (no allocation, no trigonometry).
template <std::size_t N>
class RealFourierTransform {
    static_assert(N >= 4 && (N & (N - 1)) == 0, "transform size must be a power of two");

public:
    static constexpr std::size_t kSize = N;
    // A real signal has X[N - k] = conj(X[k]), so bins 0 to N/2 carry everything: 5 bins for N =
    // 8. Spectrum buffers passed in must hold this many floats each.
    static constexpr std::size_t kBins = N / 2 + 1;

    RealFourierTransform() {
        std::size_t bits = 0;
        while ((std::size_t{1} << bits) < N) ++bits;
        // Mirrors the low bits of each index. With N = 8 there are 3 bits, so 3 (011) maps to 6
        // (110) and 1 maps to 4.
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t r = 0;
            for (std::size_t b = 0; b < bits; ++b)
                if (i & (std::size_t{1} << b)) r |= std::size_t{1} << (bits - 1 - b);
            bitReversed[i] = r;
        }
        // Angles in single precision so the tables are the same on every build.
        const float invN = 1.0f / static_cast<float>(N);
        // Half a turn is enough, because stages index with j * stride, which stays below N/2. The
        // angle is negative, so sinTable already carries the forward sign: for N = 8, k = 2 gives
        // about -1.
        for (std::size_t k = 0; k < N / 2; ++k) {
            const float theta = static_cast<float>(k) * -6.2831855f * invN;
            cosTable[k] = std::cos(theta);
            sinTable[k] = std::sin(theta);
        }
    }

    // X[k] = sum_n input[n] e^(-2 pi i k n / N), bins 0..N/2, unscaled.
    void forward(const float* input, float* outReal, float* outImag) {
        // Decimation in time needs bit-reversed input to leave its bins in natural order. All
        // input is copied before any output is written, so an output buffer may overlap the input,
        // though the two outputs must be separate.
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
    void inverse(const float* inReal, const float* inImag, float* output) {
        for (std::size_t k = 0; k < kBins; ++k) {
            fullReal[k] = inReal[k];
            fullImag[k] = inImag[k];
        }
        // For N = 8, bins 5, 6 and 7 become the conjugates of 3, 2 and 1. Bins 0 and N/2 have no
        // partner; an imaginary part given there ends up in the imaginary result, which is not
        // output.
        for (std::size_t k = kBins; k < N; ++k) {
            fullReal[k] = inReal[N - k];
            fullImag[k] = -inImag[N - k];
        }
        for (std::size_t k = 0; k < N; ++k) {
            real[k] = fullReal[bitReversed[k]];
            imag[k] = fullImag[bitReversed[k]];
        }
        butterflies<true>();
        // Without this factor, forward followed by inverse would return the signal N times too
        // large.
        const float scale = 1.0f / static_cast<float>(N);
        for (std::size_t n = 0; n < N; ++n) output[n] = real[n] * scale;
    }

    std::size_t bitReversed[N];
    float cosTable[N / 2];
    float sinTable[N / 2];
    // Work arrays, not set by the constructor; each transform fills all N entries before the
    // butterflies read them.
    float real[N];
    float imag[N];
    // Holds the completed spectrum in natural order for inverse, ahead of the bit-reversed copy.
    float fullReal[N];
    float fullImag[N];

private:
    // Decimation in time; Conjugate selects the inverse twiddle.
    template <bool Conjugate>
    void butterflies() {
        for (std::size_t half = 1; half < N; half *= 2) {
            const std::size_t span = half * 2;
            const std::size_t stride = N / span;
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
};

} // namespace brackmoore::dsp

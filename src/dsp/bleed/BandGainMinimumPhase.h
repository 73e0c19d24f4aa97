#pragma once
#include <cmath>
#include <cstddef>

// Steps of the cepstral minimum-phase design between its transforms.
namespace brackmoore::dsp::bandgainminphase {

// Keeps the causal part of a real cepstrum: c[0], twice c[1 .. N/2 - 1],
// c[N/2] as it is, zeros above. Its transform is the log spectrum of the
// minimum-phase filter with the same magnitude.
template <std::size_t N>
inline void foldCepstrum(const float* cepstrum, float* folded) noexcept {
    folded[0] = cepstrum[0];
    for (std::size_t n = 1; n < N / 2; ++n) folded[n] = 2.0f * cepstrum[n];
    folded[N / 2] = cepstrum[N / 2];
    for (std::size_t n = N / 2 + 1; n < N; ++n) folded[n] = 0.0f;
}

// In place: (re, im) -> e^re (cos im, sin im).
template <std::size_t Bins>
inline void complexExp(float* re, float* im) noexcept {
    for (std::size_t k = 0; k < Bins; ++k) {
        const float m = std::exp(re[k]);
        const float phase = im[k];
        re[k] = m * std::cos(phase);
        im[k] = m * std::sin(phase);
    }
}

} // namespace brackmoore::dsp::bandgainminphase

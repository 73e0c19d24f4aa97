#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "dsp/CpuFeatures.h"
#include "dsp/VectorMath.h"
#include "dsp/bleed/BandGainKernels.h"
#include "dsp/bleed/BandGainWeights.h"

namespace brackmoore::dsp {

// The small recurrent network behind the bleed gate: a dense tanh layer, two
// stacked gated recurrent layers and a sigmoid output scaled to a cut in dB
// per bin. Single precision throughout. On the baseline path every dot
// product starts from its bias and adds its terms in index order; the AVX2
// path fuses the multiply-adds and takes the activations eight at a time,
// which differs by rounding only.
template <std::size_t Bins, std::size_t Hidden>
class BandGainModel {
public:
    using Weights = BandGainWeights<Bins, Hidden>;
    static constexpr std::size_t kGates = 3 * Hidden;

    // Installed once by the owner before audio runs; not owned. The record must
    // not change while installed: the model keeps a re-ordered copy of it.
    const Weights* weights = nullptr;
    // Chosen when the model is made; the owner may set it again when it is prepared.
    VectorPath vectorPath = chosenVectorPath();
    std::array<float, Hidden> dense{};
    std::array<float, Hidden> state1{};
    std::array<float, Hidden> state2{};
    std::array<float, Hidden> resetGate{};
    std::array<float, Hidden> updateGate{};
    std::array<float, Hidden> candidateInput{};
    std::array<float, Hidden> candidateHidden{};

    // Installs the coefficients and re-orders them now, on the calling thread,
    // instead of on the first step (which would then take about a millisecond).
    void install(const Weights* w) {
        weights = w;
        if (w != nullptr)
            pack(*w);
    }

    // One time step. Without weights returns false and touches nothing.
    bool step(const std::array<float, Bins>& features, std::array<float, Bins>& cutsDb) noexcept {
        if (weights == nullptr)
            return false;
        if (weights != packedFrom)
            pack(*weights);
        const Weights& w = *weights;

        for (std::size_t i = 0; i < Hidden; ++i) denseSums[i] = w.inputBias[i];
        bandgainkernels::accumulateRows(vectorPath, packed.input, kHiddenRows, Bins, features.data(), denseSums.data());
#if BRACKMOORE_DSP_AVX2
        if (vectorPath == VectorPath::avx2) {
            wideTanh(denseSums.data(), dense.data());
            recurrentLayerWide(packed.gru1Input, packed.gru1Hidden, w.gru1InputBias, w.gru1HiddenBias, dense, state1);
            recurrentLayerWide(packed.gru2Input, packed.gru2Hidden, w.gru2InputBias, w.gru2HiddenBias, state1, state2);
            for (std::size_t k = 0; k < Bins; ++k) outputSums[k] = w.outputBias[k];
            bandgainkernels::accumulateRows(vectorPath, packed.output, kBinRows, Hidden, state2.data(),
                                            outputSums.data());
            wideScaledSigmoid(outputSums.data(), w.floorDb, cutsDb.data());
            return true;
        }
#endif
        for (std::size_t i = 0; i < Hidden; ++i) dense[i] = std::tanh(denseSums[i]);

        recurrentLayer(packed.gru1Input, packed.gru1Hidden, w.gru1InputBias, w.gru1HiddenBias, dense, state1);
        recurrentLayer(packed.gru2Input, packed.gru2Hidden, w.gru2InputBias, w.gru2HiddenBias, state1, state2);

        for (std::size_t k = 0; k < Bins; ++k) outputSums[k] = w.outputBias[k];
        bandgainkernels::accumulateRows(vectorPath, packed.output, kBinRows, Hidden, state2.data(), outputSums.data());
        for (std::size_t k = 0; k < Bins; ++k) cutsDb[k] = w.floorDb * sigmoid(outputSums[k]);
        return true;
    }

    void resetState() noexcept {
        state1.fill(0.0f);
        state2.fill(0.0f);
    }

    static float sigmoid(float a) noexcept { return 1.0f / (1.0f + std::exp(-a)); }

private:
    static constexpr std::size_t kHiddenRows = bandgainkernels::paddedRows(Hidden);
    static constexpr std::size_t kGateRows = bandgainkernels::paddedRows(kGates);
    static constexpr std::size_t kBinRows = bandgainkernels::paddedRows(Bins);

    // Reset and update rows: both biases, then the input terms, then the
    // state terms. Candidate rows keep the input and state parts apart.
    void recurrentLayer(const float* packedInput, const float* packedHidden, const float* inputBias,
                        const float* hiddenBias, const std::array<float, Hidden>& x,
                        std::array<float, Hidden>& h) noexcept {
        for (std::size_t r = 0; r < 2 * Hidden; ++r) inputSums[r] = inputBias[r] + hiddenBias[r];
        for (std::size_t r = 2 * Hidden; r < kGates; ++r) inputSums[r] = inputBias[r];
        bandgainkernels::accumulateRows(vectorPath, packedInput, kGateRows, Hidden, x.data(), inputSums.data());

        for (std::size_t r = 0; r < 2 * Hidden; ++r) hiddenSums[r] = inputSums[r];
        for (std::size_t r = 2 * Hidden; r < kGates; ++r) hiddenSums[r] = hiddenBias[r];
        bandgainkernels::accumulateRows(vectorPath, packedHidden, kGateRows, Hidden, h.data(), hiddenSums.data());

        for (std::size_t i = 0; i < Hidden; ++i) {
            resetGate[i] = sigmoid(hiddenSums[i]);
            updateGate[i] = sigmoid(hiddenSums[Hidden + i]);
            candidateInput[i] = inputSums[2 * Hidden + i];
            candidateHidden[i] = hiddenSums[2 * Hidden + i];
        }
        for (std::size_t i = 0; i < Hidden; ++i) {
            const float n = std::tanh(candidateInput[i] + resetGate[i] * candidateHidden[i]);
            h[i] = updateGate[i] * h[i] + (1.0f - updateGate[i]) * n;
        }
    }

#if BRACKMOORE_DSP_AVX2
    static_assert(Hidden % 8 == 0, "the wide activations take eight units at a time");

    BRACKMOORE_AVX2_FMA void wideTanh(const float* in, float* out) noexcept {
        for (std::size_t i = 0; i < Hidden; i += 8) _mm256_storeu_ps(out + i, vecmath::tanh(_mm256_loadu_ps(in + i)));
    }

    // floorDb * sigmoid over the padded sums; the padding lanes are computed and dropped.
    BRACKMOORE_AVX2_FMA void wideScaledSigmoid(float* sums, float floorDb, float* cuts) noexcept {
        const __m256 f = _mm256_set1_ps(floorDb);
        for (std::size_t k = 0; k < kBinRows; k += 8)
            _mm256_storeu_ps(sums + k, _mm256_mul_ps(f, vecmath::sigmoid(_mm256_loadu_ps(sums + k))));
        std::copy(sums, sums + Bins, cuts);
    }

    // The same layer as recurrentLayer, with the wide sums and activations.
    BRACKMOORE_AVX2_FMA void recurrentLayerWide(const float* packedInput, const float* packedHidden,
                                                const float* inputBias, const float* hiddenBias,
                                                const std::array<float, Hidden>& x,
                                                std::array<float, Hidden>& h) noexcept {
        for (std::size_t r = 0; r < 2 * Hidden; ++r) inputSums[r] = inputBias[r] + hiddenBias[r];
        for (std::size_t r = 2 * Hidden; r < kGates; ++r) inputSums[r] = inputBias[r];
        bandgainkernels::accumulateRowsFused(packedInput, kGateRows, Hidden, x.data(), inputSums.data());

        for (std::size_t r = 0; r < 2 * Hidden; ++r) hiddenSums[r] = inputSums[r];
        for (std::size_t r = 2 * Hidden; r < kGates; ++r) hiddenSums[r] = hiddenBias[r];
        bandgainkernels::accumulateRowsFused(packedHidden, kGateRows, Hidden, h.data(), hiddenSums.data());

        const __m256 one = _mm256_set1_ps(1.0f);
        for (std::size_t i = 0; i < Hidden; i += 8) {
            const __m256 reset = vecmath::sigmoid(_mm256_loadu_ps(&hiddenSums[i]));
            const __m256 update = vecmath::sigmoid(_mm256_loadu_ps(&hiddenSums[Hidden + i]));
            const __m256 ci = _mm256_loadu_ps(&inputSums[2 * Hidden + i]);
            const __m256 ch = _mm256_loadu_ps(&hiddenSums[2 * Hidden + i]);
            _mm256_storeu_ps(&resetGate[i], reset);
            _mm256_storeu_ps(&updateGate[i], update);
            _mm256_storeu_ps(&candidateInput[i], ci);
            _mm256_storeu_ps(&candidateHidden[i], ch);
            const __m256 n = vecmath::tanh(_mm256_fmadd_ps(reset, ch, ci));
            const __m256 old = _mm256_loadu_ps(&h[i]);
            _mm256_storeu_ps(&h[i], _mm256_fmadd_ps(update, old, _mm256_mul_ps(_mm256_sub_ps(one, update), n)));
        }
    }
#endif

    void pack(const Weights& w) noexcept {
        using bandgainkernels::packRows;
        packRows(&w.inputWeights[0][0], Hidden, Bins, packed.input);
        packRows(&w.gru1InputWeights[0][0], kGates, Hidden, packed.gru1Input);
        packRows(&w.gru1HiddenWeights[0][0], kGates, Hidden, packed.gru1Hidden);
        packRows(&w.gru2InputWeights[0][0], kGates, Hidden, packed.gru2Input);
        packRows(&w.gru2HiddenWeights[0][0], kGates, Hidden, packed.gru2Hidden);
        packRows(&w.outputWeights[0][0], Bins, Hidden, packed.output);
        packedFrom = &w;
    }

    // Running sums, padded to whole row groups.
    std::array<float, kHiddenRows> denseSums{};
    std::array<float, kGateRows> inputSums{};
    std::array<float, kGateRows> hiddenSums{};
    std::array<float, kBinRows> outputSums{};

    // The weight matrices re-ordered for the row-parallel sums; rebuilt (on the
    // first step) whenever a different record is installed.
    const Weights* packedFrom = nullptr;
    struct Packed {
        alignas(64) float input[kHiddenRows * Bins];
        alignas(64) float gru1Input[kGateRows * Hidden];
        alignas(64) float gru1Hidden[kGateRows * Hidden];
        alignas(64) float gru2Input[kGateRows * Hidden];
        alignas(64) float gru2Hidden[kGateRows * Hidden];
        alignas(64) float output[kBinRows * Hidden];
    } packed{};
};

} // namespace brackmoore::dsp

#pragma once
// Drives an AudioPath directly with plain double buffers, block by block.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/bleed/BandGainBlobWriter.h"
#include "log/DetectionLog.h"
#include "params/EParams.h"
#include "params/ParameterTable.h"
#include "plugin/audio/AudioPath.h"

namespace tamberly::test::audio {

using brackmoore::plugin::AudioPath;
using Params = std::array<double, kNumParams>;

// Every parameter at the value a new instance starts with.
inline Params defaultParams() { return brackmoore::plugin::parameterDefaults(); }

// Every stage of the chain doing something.
inline Params busyParams() {
    Params p = defaultParams();
    p[kBleedReduction] = 100;
    p[kFeedbackReduction] = 100;
    p[kHighPass] = 90;
    p[kLowPass] = 15000;
    p[kAir] = 60;
    p[kRideStrength] = 6;
    p[kVoiceFloor] = -70;
    p[kSaturation] = 50;
    p[kTopSaturation] = 40;
    return p;
}

inline std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A sung-vowel-like test signal: harmonics of a wavering pitch with a little noise.
inline std::vector<double> voice(std::size_t frames, double level = 0.2, std::uint32_t seed = 1,
                                 double sampleRate = 48000.0) {
    std::vector<double> out(frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f0 = 220.0 * (1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 5.0 * t));
        phase += 2.0 * std::numbers::pi * f0 / sampleRate;
        double s = 0.0;
        for (int k = 1; k <= 8; ++k) s += std::sin(k * phase) / k;
        out[i] = level * (0.6 * s + 0.05 * noise(rng));
    }
    return out;
}

// What the chain benchmark plays and the path comparisons render: the voice
// with a steady 1.5 kHz tone in it, so the feedback stage has something to weigh.
inline std::vector<double> benchmarkMaterial(std::size_t frames, std::uint32_t seed, double sampleRate) {
    std::vector<double> out = voice(frames, 0.2, seed, sampleRate);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] += 0.05 * std::sin(2.0 * std::numbers::pi * 1500.0 * static_cast<double>(i) / sampleRate);
    return out;
}

struct Harness {
    brackmoore::plugin::DetectionLog log;
    std::atomic<bool> logging{false};
    std::atomic<int> inputMode{0};
    std::unique_ptr<AudioPath> path;
    Params params = defaultParams();
    brackmoore::plugin::BlockInfo info{2, 2, 0.0, false};

    explicit Harness(bool guard = true, std::uint64_t instance = 0)
        : path(std::make_unique<AudioPath>(instance, guard, log, logging, inputMode)) {}

    void loadRandomModel(std::uint32_t seed = 7) {
        path->installBleedWeights(tamberly::test::bleed::randomWeights(seed));
    }

    void prepare(int maxBlock = 512, double sampleRate = 48000.0) {
        path->prepare(params.data(), {sampleRate, maxBlock, 2});
    }

    // One block of in0/in1 starting at `offset` into out0/out1.
    void block(const std::vector<double>& in0, const std::vector<double>& in1, std::vector<double>& out0,
               std::vector<double>& out1, std::size_t offset, int frames) {
        double* ins[] = {const_cast<double*>(in0.data()) + offset, const_cast<double*>(in1.data()) + offset};
        double* outs[] = {out0.data() + offset, out1.data() + offset};
        path->processBlock(ins, outs, frames, params.data(), info);
        info.samplePosition += frames;
    }

    // Whole signals in blocks of `blockSize`; outputs are sized to the inputs.
    void run(const std::vector<double>& in0, const std::vector<double>& in1, std::vector<double>& out0,
             std::vector<double>& out1, int blockSize) {
        out0.assign(in0.size(), 0.0);
        out1.assign(in0.size(), 0.0);
        for (std::size_t at = 0; at < in0.size(); at += static_cast<std::size_t>(blockSize)) {
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockSize), in0.size() - at));
            block(in0, in1, out0, out1, at, n);
        }
    }
};

} // namespace tamberly::test::audio

#include "log/DetectionCapture.h"

#include <algorithm>
#include <cmath>

#include "dsp/Decibels.h"

namespace brackmoore::plugin {

namespace {

// A retune is a move of the main notch by more than this, in octaves.
constexpr float kRetuneOctaves = 0.02f;

float levelDb(float gain) noexcept { return dsp::gainToDb(std::max(1e-6f, gain)); }

} // namespace

CapturedEvents captureDetectionEvents(const CaptureInput& in, CaptureState& state, std::uint64_t dropped) noexcept {
    CapturedEvents out;
    if (!in.loggingEnabled || !(in.sampleRate > 0))
        return out;

    state.logBlockCounter += 1;

    DetectionLog::Event e;
    e.block = state.logBlockCounter;
    e.dropped = dropped;
    e.playheadSeconds = in.samplePosition / in.sampleRate;
    e.transport = in.transportRunning;

    float strongest = 0;
    for (int k = 0; k < 4; ++k) {
        const CaptureNotch& notch = in.notches[k];
        const float weight = notch.depthDb * notch.mix;
        e.notchHz[k] = notch.frequencyHz;
        e.notchDb[k] = weight;
        if (notch.depthDb > 0 && notch.mix > 0.01f)
            ++e.notchCount;
        if (weight > strongest) { // a later notch must be strictly deeper
            strongest = weight;
            e.frequencyHz = notch.frequencyHz;
        }
    }

    e.notchDepthDb = in.notchDepthDb;
    e.reductionDb = in.reductionDb;
    e.bleedAmount = in.bleedAmount;
    const float g = in.gateFloorGain;
    e.bleedExplainedDb = levelDb(g + (1.0f - g) * in.gateOpenness);
    e.feedbackAmount = in.feedbackAmount;
    e.inputGainDb = in.inputGainDb;
    e.outputGainDb = in.outputGainDb;
    e.ceilingReductionDb = levelDb(in.limiterGain);
    e.candidateHz = in.candidateHz;
    e.prominenceDb = in.prominenceDb;
    e.growthDb = in.growthDb;
    e.windowRms = in.windowRms;
    e.loud = in.loud;
    e.prominent = in.prominent;
    e.growing = in.growing;
    e.isolated = in.isolated;
    e.frames = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.candidateFrames));
    e.directionality = in.totalDrift > 0 ? std::fabs(in.netDrift) / in.totalDrift : 1.0f;

    if (e.notchCount != state.loggedNotchCount) {
        e.kind = e.notchCount > state.loggedNotchCount ? DetectionLog::Event::Kind::engaged
                                                       : DetectionLog::Event::Kind::released;
        out.events[out.count++] = e;
        state.loggedNotchCount = e.notchCount;
        state.loggedNotchHz = e.frequencyHz;
    } else {
        if (e.notchCount > 0 && e.frequencyHz > 0 && state.loggedNotchHz > 0 &&
            std::fabs(std::log2(e.frequencyHz / state.loggedNotchHz)) > kRetuneOctaves) {
            e.kind = DetectionLog::Event::Kind::retuned;
            out.events[out.count++] = e;
            state.loggedNotchHz = e.frequencyHz;
        }
    }

    state.framesSinceStatus += static_cast<std::uint64_t>(std::max(in.nFrames, 0));
    const auto threshold = static_cast<std::uint64_t>(std::max(1.0, 0.1 * in.sampleRate));
    if (state.framesSinceStatus >= threshold) {
        state.framesSinceStatus = 0;
        e.kind = DetectionLog::Event::Kind::status;
        out.events[out.count++] = e;
    }
    return out;
}

void logDetectionEvents(DetectionLog& log, const CaptureInput& input, CaptureState& state) noexcept {
    const CapturedEvents captured = captureDetectionEvents(input, state, log.droppedCount());
    for (std::size_t i = 0; i < captured.count; ++i) log.push(captured.events[i]);
}

} // namespace brackmoore::plugin

#pragma once
// Turns the feedback stage's state at the end of an audio block into
// detection-log events. Pure and allocation-free: the plug-in fills a
// CaptureInput from its stages and keeps one CaptureState.

#include "log/DetectionLog.h"

#include <cstddef>
#include <cstdint>

namespace brackmoore::plugin {

// One notch of channel 0's notch bank, as the bank holds it now.
struct CaptureNotch {
    float frequencyHz = 0;
    float depthDb = 0;
    float mix = 0;
};

// Everything one block's capture reads.
struct CaptureInput {
    bool loggingEnabled = false; // the diagnostic-log switch
    double sampleRate = 0;       // 0 while processing is not prepared
    double samplePosition = 0;   // host sample position of the block
    bool transportRunning = false;

    // The block's own figures (logBlock's arguments).
    float reductionDb = 0;  // DE-BLEED level change, dB, -24..0
    float notchDepthDb = 0; // depth x mix of channel 0's deepest notch, dB
    int nFrames = 0;        // frames in the block, may be 0
    float bleedAmount = 0;  // "Bleed Reduction" / 100

    CaptureNotch notches[4];  // channel 0's bank, notch k serves slot k
    float feedbackAmount = 0; // the notch controller's amount

    // The detector's decision record.
    float candidateHz = 0;
    float prominenceDb = 0;
    float growthDb = 0;
    float windowRms = 0;
    std::uint64_t candidateFrames = 0;
    float netDrift = 0;
    float totalDrift = 0;
    bool loud = false;
    bool prominent = false;
    bool growing = false;
    bool isolated = false;

    float gateFloorGain = 1; // VocalKeyedGate::floorGain
    float gateOpenness = 1;  // VocalKeyedGate::openness
    float limiterGain = 1;   // SafetyLimiter::gain (linear)
    float inputGainDb = 0;   // "Input"
    float outputGainDb = 0;  // "Output"
};

// What the capture remembers between blocks.
struct CaptureState {
    std::uint64_t logBlockCounter = 0; // logged blocks so far; never reset
    std::int32_t loggedNotchCount = 0; // notch count at the last change event
    float loggedNotchHz = 0;           // main notch at the last change or retune
    std::uint64_t framesSinceStatus = 0;

    // OnReset: the comparison state and the status counter start again.
    void onReset() noexcept {
        loggedNotchCount = 0;
        loggedNotchHz = 0;
        framesSinceStatus = 0;
    }
    // Stages put to sleep: the next notch logs as engaged again.
    void onSleep() noexcept {
        loggedNotchCount = 0;
        loggedNotchHz = 0;
    }
};

// At most two events: a change or retune event first, a status event second.
struct CapturedEvents {
    std::size_t count = 0;
    DetectionLog::Event events[2];
};

// The events of one block. dropped is the log's drop count read once for
// this block; every event carries it. Updates state as the block is logged.
CapturedEvents captureDetectionEvents(const CaptureInput& input, CaptureState& state, std::uint64_t dropped) noexcept;

// captureDetectionEvents, then pushes the events into the log's ring.
// Audio thread: no allocation, lock or wait.
void logDetectionEvents(DetectionLog& log, const CaptureInput& input, CaptureState& state) noexcept;

} // namespace brackmoore::plugin

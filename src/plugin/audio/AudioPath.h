#pragma once
// The plug-in's audio path: every DSP stage of the chain with its ramps,
// sleep flags, channel paths, soft bypass, output guard, meters and
// telemetry. The plug-in object owns one (on the heap: the stages are large)
// and hands it the parameter values once per block; nothing here allocates,
// locks or throws while processing.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/bleed/BandGainGate.h"
#include "dsp/feedback/FeedbackNotchController.h"
#include "dsp/voice/LevelAir.h"
#include "dsp/voice/SaturationStage.h"
#include "dsp/voice/VocalKeyedGate.h"
#include "dsp/voice/VoiceBandFilter.h"
#include "iplug/IPeakAvgSender.h"
#include "log/DetectionCapture.h"
#include "log/DetectionLog.h"
#include "plugin/LevelTracking.h"
#include "plugin/SafetyLimiter.h"
#include "plugin/VocalRider.h"
#include "plugin/audio/BleedModelLoading.h"
#include "plugin/audio/LinearRamp.h"

namespace brackmoore::plugin {

inline constexpr int kMeterBufferFrames = 8192;
// The chain runs on at most two channels; the framework holds two buffers per direction.
inline constexpr int kMaxAudioChannels = 2;
// Largest output-guard copy, in frames per channel (about 22 s at 48 kHz).
inline constexpr std::size_t kMaxGuardFrames = std::size_t{1} << 20;

// What the framework tells the audio path about one block.
struct BlockInfo {
    int nIn = 1;  // connected input channels
    int nOut = 1; // connected output channels
    double samplePosition = 0.0;
    bool transportRunning = false;
};

// What preparation needs from the framework.
struct PrepareInfo {
    double sampleRate = 0.0;
    int maxBlockSize = 0;
    int heldInputChannels = 2; // input channels the framework holds data for
};

// "BRACKMOORE_OUTPUT_GUARD": the guard is off only for the exact value "off".
bool outputGuardFromEnvironment();

// Channel 0's notches, read for telemetry, the rider and the log.
struct NotchReading {
    float deepest = 0.0f; // dB, depth times mix
    std::int32_t count = 0;
    float frequencyHz = 0.0f; // of the deepest
};

// The editor controls the two meter senders address their records to.
struct MeterTags {
    int input = -1;
    int output = -1;
};

class AudioPath {
public:
    using Gate = dsp::BandGainGate<1024, 128, 512, 128, 2>;
    using NotchController = dsp::FeedbackNotchController<2048, 4, 2>;
    using MeterSender = iplug::IPeakAvgSender<1, 64>;

    AudioPath(std::uint64_t instanceNumber, bool outputGuardEnabled, DetectionLog& log,
              const std::atomic<bool>& diagnosticLogEnabled, const std::atomic<int>& inputMode);
    AudioPath(const AudioPath&) = delete;
    AudioPath& operator=(const AudioPath&) = delete;

    // Main thread, before processing starts: takes the weights over and
    // installs them in the bleed gate (null: no model, the gate passes audio).
    void installBleedWeights(std::unique_ptr<BleedWeights> weights);
    bool hasBleedModel() const { return bleedWeights != nullptr; }

    // The body of OnReset: never during a block. `params` holds the 24 values.
    void prepare(const double* params, const PrepareInfo& info);
    // Audio thread: one block of 64-bit buffers, one array per channel.
    void processBlock(double** inputs, double** outputs, int nFrames, const double* params,
                      const BlockInfo& info) noexcept;

    // Every stage and follower back to rest (soft bypass, output guard, failed preparation).
    void sleepStages() noexcept;
    // Channel 1's processing state equals channel 0's bit for bit.
    bool channelStatesAgree() const noexcept;

    const std::uint64_t instanceNumber;
    double sampleRate = 0.0;

    // Ramps: input gain, output gain, soft-bypass mix (1 = dry), DE-BLEED amount.
    LinearRamp inputGainRamp{}, outputGainRamp{}, bypassMixRamp{}, bleedAmountRamp{};
    bool bypassSleeping = false;
    bool bleedGateAsleep = false, feedbackAsleep = false, airAsleep = false;
    bool saturationAsleep = true, topSaturationAsleep = true;
    bool riderAsleep = false, keyedGateAsleep = false;
    std::atomic<bool> dspPrepareFailed{false}; // read by the idle poll for the status line

    Gate bandGainGate;
    dsp::VocalKeyedGate keyedGate;
    bool bleedGateWasAsleep = false;
    NotchController notchController; // detectorReady is read by the idle poll
    dsp::VoiceBandFilter voiceBandFilters[2];
    LevelTracker levelTracker, voiceTracker, floorTracker;
    bool voiceAboveFloor = false;
    VocalRider rider;
    dsp::SaturationStage<2> saturation, topSaturation;
    dsp::LevelAir<2> levelAir;
    SafetyLimiter limiter;

    // Telemetry for the idle poll, exchanged at the end of every block that runs the chain.
    std::atomic<float> vocalLevelDb{-96.0f};
    std::atomic<float> bleedReductionMeter{0.0f};
    std::atomic<float> feedbackReductionMeter{0.0f};
    std::atomic<float> rideMeter{0.5f};
    std::atomic<float> notchFrequencyHz{0.0f};
    std::atomic<std::int32_t> notchCount{0};
    // 0 mono, 1 stereo, 2 mono path, 3 left channel only; stored at the start of each block.
    std::atomic<std::int32_t> channelPathMode{0};

    float bleedPowerIn = 0.0f, bleedPowerOut = 0.0f, bleedPowerCoef = 0.0f;
    CaptureState capture{};

    std::array<double, kMeterBufferFrames> inputMeterBuffer{};
    std::array<double, kMeterBufferFrames> outputMeterBuffer{};
    double meterSampleRate = 0.0;
    // The idle poll drains both with TransmitData; the owner sets the tags
    // before processing starts.
    MeterTags meterTags{};
    MeterSender inputMeterSender{-90.0, iplug::EPeakAvgMode::kRMS, 5.f, 1.f, 100.f, 500.f};
    MeterSender outputMeterSender{-90.0, iplug::EPeakAvgMode::kRMS, 5.f, 1.f, 100.f, 500.f};

    bool monoPathLatched = false;
    std::size_t processedChannels = 1;

    // Channel 0's notches as the last block left them, and the notch
    // controller's clock at that reading.
    NotchReading notchReading{};
    std::uint64_t notchReadingClock = 0;

    // Output guard: a copy of the block's input to fall back on.
    const bool outputGuardEnabled;
    std::vector<double> guardDry;
    std::int32_t guardDryFrames = 0, guardDryChannels = 0, guardDryValidChannels = 0, guardDryBlockFrames = 0;

private:
    struct BlockState;
    void decidePath(double** inputs, int nFrames, BlockState& b) noexcept;
    void handOver(const BlockState& b) noexcept;
    void mapParameters(const double* p, int nFrames, BlockState& b) noexcept;
    // Air Freq, taken only when finite.
    void takeAirFreq(float hz) noexcept;
    bool fullSoftBypass(double** inputs, double** outputs, int nFrames, const BlockState& b) noexcept;
    void runChain(double** inputs, double** outputs, int nFrames, const BlockState& b) noexcept;
    void runSubBlock(double** inputs, double** outputs, int start, int len, bool meterBuffers,
                     const BlockState& b) noexcept;
    void copyGuardInput(double** inputs, int nFrames, int nIn) noexcept;
    void applyGuard(double** outputs, int nFrames, int nOut) noexcept;
    // Channel 0 of each block's input and output into the meter senders.
    void sendMeters(double** inputs, double** outputs, int nFrames) noexcept;
    void publishTelemetry(double** inputs, double** outputs, int nFrames, const BlockState& b, const double* params,
                          const BlockInfo& info) noexcept;
    void logBlock(float reductionDb, float notchDepthDb, int nFrames, float bleedAmount, const double* params,
                  const BlockInfo& info) noexcept;

    std::unique_ptr<BleedWeights> bleedWeights;
    DetectionLog& log;
    const std::atomic<bool>& diagnosticLogEnabled;
    const std::atomic<int>& inputMode;
};

} // namespace brackmoore::plugin

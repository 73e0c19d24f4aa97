#include "plugin/audio/AudioPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "dsp/Decibels.h"
#include "dsp/voice/FilterSlopes.h"
#include "os/DenormalGuard.h"
#include "params/EParams.h"

namespace brackmoore::plugin {

namespace {

constexpr double kLargestFloat = 3.4028234663852886e38;
// Frames the chain runs stage by stage at a time; the per-frame arrays live on the stack.
constexpr int kChainSubBlock = 64;

bool finite(float v) noexcept { return std::isfinite(v); }

float clampOrZero(float v, float lo, float hi) noexcept { return finite(v) ? std::clamp(v, lo, hi) : 0.0f; }

std::int32_t slopeFor(double value) noexcept {
    double t = std::isfinite(value) ? std::trunc(value) : 0.0;
    t = std::clamp(t, 0.0, 5.0);
    return dsp::kFilterSlopes[static_cast<std::size_t>(t)];
}

bool badSample(double v) noexcept { return std::isnan(v) || std::fabs(v) > kLargestFloat; }

void copyChannel(double* to, const double* from, int nFrames) noexcept {
    std::memcpy(to, from, sizeof(double) * static_cast<std::size_t>(nFrames));
}

// Every parameter in the unit its stage takes, with its clamps, as set (soft
// bypass comes in through inSoftBypass). Cutoffs, Air Freq and the vocal
// target are the values in single precision: a stage takes them only when finite.
struct StageValues {
    struct Saturation {
        float amount;  // 0..1
        float focusHz; // 200..20000
        float drive;   // linear
    };

    bool softBypass;
    float inputGain, outputGain; // linear
    float bypassMix;             // 1 = dry
    float bleedAmount;           // fraction, unclamped
    float feedback;              // fraction, unclamped: the stage sleeps on it
    double airAmount;            // 0..1; the air stage keeps it in double precision
    float airFreqHz;
    float rideStrengthDb; // 0..24
    float vocalTargetDb;
    float voiceFloorDb;
    bool highPassOn, lowPassOn;
    float highPassHz, lowPassHz;
    std::int32_t highPassSlope, lowPassSlope; // kFilterSlopes entries
    Saturation saturation, topSaturation;

    float feedbackAmount() const noexcept { return clampOrZero(feedback, 0.0f, 1.0f); }
};

StageValues stageValues(const double* p) noexcept {
    StageValues v;
    v.softBypass = p[kSoftBypass] >= 0.5;
    v.inputGain = dsp::dbToGainDouble(p[kInput]);
    v.outputGain = dsp::dbToGainDouble(p[kOutput]);
    v.bypassMix = v.softBypass ? 1.0f : 0.0f;
    v.bleedAmount = static_cast<float>(p[kBleedReduction] / 100.0);
    v.feedback = static_cast<float>(p[kFeedbackReduction] / 100.0);
    // Air stays in double precision; only its finiteness test goes through float.
    const double air = p[kAir] / 100.0;
    v.airAmount = finite(static_cast<float>(air)) ? std::clamp(air, 0.0, 1.0) : 0.0;
    v.airFreqHz = static_cast<float>(p[kAirFreq]);
    v.rideStrengthDb = clampOrZero(static_cast<float>(p[kRideStrength]), 0.0f, 24.0f);
    v.vocalTargetDb = static_cast<float>(p[kVocalTarget]);
    v.voiceFloorDb = static_cast<float>(p[kVoiceFloor]);
    v.highPassOn = p[kHighPassOn] >= 0.5;
    v.lowPassOn = p[kLowPassOn] >= 0.5;
    v.highPassHz = static_cast<float>(p[kHighPass]);
    v.lowPassHz = static_cast<float>(p[kLowPass]);
    v.highPassSlope = slopeFor(p[kHighPassSlope]);
    v.lowPassSlope = slopeFor(p[kLowPassSlope]);
    auto saturation = [p](int amountIndex, int focusIndex, int driveIndex) {
        const float focus = static_cast<float>(p[focusIndex]);
        return StageValues::Saturation{clampOrZero(static_cast<float>(p[amountIndex] / 100.0), 0.0f, 1.0f),
                                       finite(focus) ? std::clamp(focus, 200.0f, 20000.0f) : 20000.0f,
                                       dsp::dbToGain(static_cast<float>(p[driveIndex]))};
    };
    v.saturation = saturation(kSaturation, kSaturationFocus, kSaturationDrive);
    v.topSaturation = saturation(kTopSaturation, kTopSaturationFocus, kTopSaturationDrive);
    return v;
}

// In soft bypass every stage rests: no amounts, both filters off, the
// saturation bands at the top. Gains, cutoffs, slopes and targets stay as set.
StageValues inSoftBypass(StageValues v) noexcept {
    if (!v.softBypass)
        return v;
    v.bleedAmount = v.feedback = v.rideStrengthDb = 0.0f;
    v.airAmount = 0.0;
    v.highPassOn = v.lowPassOn = false;
    for (StageValues::Saturation* s : {&v.saturation, &v.topSaturation}) {
        s->amount = 0.0f;
        s->focusHz = 20000.0f;
    }
    return v;
}

// A stage falling asleep is reset once, on the block it falls asleep.
template <typename Reset>
void latchSleep(bool& asleep, bool sleeps, Reset reset) noexcept {
    if (sleeps && !asleep)
        reset();
    asleep = sleeps;
}

template <typename Bank>
NotchReading readNotches(const Bank& bank) noexcept {
    NotchReading r;
    float best = 0.0f;
    for (const auto& n : bank.notches) {
        const float w = n.depthDb * n.mix;
        if (n.depthDb > 0.0f)
            r.deepest = std::max(r.deepest, w);
        if (n.depthDb > 0.0f && n.mix > 0.01f)
            ++r.count;
        if (w > best) { // strictly larger: the lower slot wins a tie
            best = w;
            r.frequencyHz = n.frequencyHz;
        }
    }
    return r;
}

} // namespace

bool outputGuardFromEnvironment() {
    const char* value = std::getenv("BRACKMOORE_OUTPUT_GUARD");
    return value == nullptr || std::strcmp(value, "off") != 0;
}

// Per-block values the steps of one block share.
struct AudioPath::BlockState {
    int nIn = 1, nOut = 1;
    std::size_t chCount = 1;
    std::size_t processed = 1;
    bool softBypass = false;
    float bleedAmount = 0.0f;
};

AudioPath::AudioPath(std::uint64_t instance, bool guardEnabled, DetectionLog& detectionLog,
                     const std::atomic<bool>& loggingEnabled, const std::atomic<int>& mode)
    : instanceNumber(instance), outputGuardEnabled(guardEnabled), log(detectionLog),
      diagnosticLogEnabled(loggingEnabled), inputMode(mode) {}

void AudioPath::installBleedWeights(std::unique_ptr<BleedWeights> weights) {
    // The gate points at the new record before the old one is released.
    bandGainGate.model.install(weights.get());
    bleedWeights = std::move(weights);
}

void AudioPath::prepare(const double* p, const PrepareInfo& info) {
    const double sr = info.sampleRate;
    sampleRate = sr;
    const float srf = static_cast<float>(sr);
    const float S = std::max(1.0f, srf);
    dspPrepareFailed = false;

    // The ramps start at the values in effect. The notch controller and the
    // filters are prepared as set: soft bypass reaches them with the first
    // block, and the filters fade out from there.
    const StageValues set = stageValues(p);
    const StageValues inEffect = inSoftBypass(set);
    const auto rampLength = static_cast<std::int32_t>(std::max(1.0, std::trunc(sr * 20.0 * 0.001)));
    for (LinearRamp* r : {&inputGainRamp, &outputGainRamp, &bypassMixRamp, &bleedAmountRamp}) r->length = rampLength;
    inputGainRamp.snap(inEffect.inputGain);
    outputGainRamp.snap(inEffect.outputGain);
    bypassMixRamp.snap(inEffect.bypassMix);
    bleedAmountRamp.snap(inEffect.bleedAmount);

    // Each stage's settings record holds its defaults; only what differs is set here.
    try {
        NotchController::Settings ns;
        ns.sampleRate = srf;
        ns.maxDepthDb = 30.0f;
        ns.instance = instanceNumber;
        notchController.prepare(ns);
        notchController.amount = set.feedbackAmount();

        feedbackReductionMeter.exchange(0.0f);
        rideMeter.exchange(0.5f);
        bypassSleeping = false;
        capture.onReset();

        bandGainGate.reset();
        bleedPowerCoef = sr > 0.0 ? 1.0f - std::exp(-1.0f / (0.1f * srf)) : 1.0f;
        bleedPowerIn = bleedPowerOut = 0.0f;

        keyedGate.prepare({.sampleRate = S, .floorDb = 0.0f});

        limiter.prepare(S);
        voiceTracker.prepare(S, {.powerTime = 0.15f, .readyTime = 0.15f});
        floorTracker.prepare(S, {.powerTime = 0.05f, .weightThreshold = -1.0f, .readyTime = 0.02f});
        rider.prepare(S);

        saturation.prepare({.sampleRate = srf});
        topSaturation.prepare({.sampleRate = srf, .mode = 1});

        takeAirFreq(set.airFreqHz);
        levelAir.prepare({.sampleRate = srf});

        levelTracker.prepare(S, {.powerTime = 0.4f});
        vocalLevelDb.exchange(-96.0f);

        const dsp::VoiceBandFilter::Settings vs{.sampleRate = srf,
                                                .highPassHz = set.highPassHz,
                                                .lowPassHz = set.lowPassHz,
                                                .highPassSlope = set.highPassSlope,
                                                .lowPassSlope = set.lowPassSlope};
        for (auto& f : voiceBandFilters) {
            f.highPassOn = set.highPassOn;
            f.lowPassOn = set.lowPassOn;
            f.prepare(vs);
        }

        if (sr != meterSampleRate) {
            inputMeterSender.Reset(sr);
            outputMeterSender.Reset(sr);
            meterSampleRate = sr;
        }
        bleedReductionMeter.exchange(0.0f);

        // Sizes in size_t with an upper bound, so an absurd maximum block size
        // cannot overflow the product; the new buffer exists before the
        // capacity that describes it is recorded.
        const std::size_t frames = std::min(static_cast<std::size_t>(std::max(1, info.maxBlockSize)), kMaxGuardFrames);
        const std::size_t channels = static_cast<std::size_t>(std::clamp(info.heldInputChannels, 0, kMaxAudioChannels));
        if (static_cast<std::int32_t>(frames) != guardDryFrames ||
            static_cast<std::int32_t>(channels) != guardDryChannels) {
            std::vector<double> fresh(frames * channels, 0.0);
            guardDry.swap(fresh);
            guardDryFrames = static_cast<std::int32_t>(frames);
            guardDryChannels = static_cast<std::int32_t>(channels);
            guardDryValidChannels = guardDryBlockFrames = 0;
        }
    } catch (const std::exception&) {
        dspPrepareFailed = true;
        sleepStages();
    }
}

void AudioPath::sleepStages() noexcept {
    bandGainGate.reset();
    keyedGate.reset();
    bleedPowerIn = bleedPowerOut = 0.0f;
    notchController.reset();
    saturation.reset();
    topSaturation.reset();
    levelAir.reset();
    voiceTracker.clear();
    floorTracker.clear();
    voiceAboveFloor = false;
    rider.clearState();
    for (auto& f : voiceBandFilters) f.reset();
    limiter.reset();
    levelTracker.clear();
    vocalLevelDb.exchange(-96.0f);
    bleedReductionMeter.exchange(0.0f);
    feedbackReductionMeter.exchange(0.0f);
    rideMeter.exchange(0.5f);
    capture.onSleep();
}

bool AudioPath::channelStatesAgree() const noexcept {
    if (std::memcmp(&voiceBandFilters[0], &voiceBandFilters[1], sizeof(dsp::VoiceBandFilter)) != 0)
        return false;
    for (std::size_t c = 1; c < levelAir.channelCount; ++c)
        if (!levelAir.channelAgrees(c))
            return false;
    for (const auto* stage : {&saturation, &topSaturation})
        for (std::size_t c = 1; c < stage->channelCount; ++c)
            if (!stage->channelAgrees(c))
                return false;
    for (std::size_t c = 1; c < notchController.channelCount; ++c)
        if (std::memcmp(&notchController.banks[c], &notchController.banks[0], sizeof notchController.banks[0]) != 0)
            return false;
    return true;
}

void AudioPath::copyGuardInput(double** inputs, int nFrames, int nIn) noexcept {
    guardDryValidChannels = 0;
    guardDryBlockFrames = nFrames;
    if (!outputGuardEnabled || nFrames > guardDryFrames)
        return;
    guardDryValidChannels = std::min(guardDryChannels, std::max(0, nIn));
    if (guardDryValidChannels <= 0 || nFrames <= 0)
        return;
    for (int c = 0; c < guardDryValidChannels; ++c)
        copyChannel(guardDry.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(guardDryFrames), inputs[c],
                    nFrames);
}

void AudioPath::applyGuard(double** outputs, int nFrames, int nOut) noexcept {
    if (nFrames <= 0 || !outputGuardEnabled)
        return;
    const int channels = std::max(1, nOut);
    bool tripped = false;
    for (int c = 0; c < channels && !tripped; ++c)
        for (int i = 0; i < nFrames; ++i)
            if (badSample(outputs[c][i])) {
                tripped = true;
                break;
            }
    if (!tripped)
        return;

    const bool haveCopy = guardDryValidChannels > 0 && guardDryBlockFrames == nFrames;
    for (int c = 0; c < channels; ++c) {
        if (!haveCopy) {
            std::fill(outputs[c], outputs[c] + nFrames, 0.0);
            continue;
        }
        const int source = c < guardDryValidChannels ? c : 0;
        const double* dry =
            guardDry.data() + static_cast<std::size_t>(source) * static_cast<std::size_t>(guardDryFrames);
        for (int i = 0; i < nFrames; ++i) outputs[c][i] = badSample(dry[i]) ? 0.0 : dry[i];
    }
    sleepStages();
}

void AudioPath::decidePath(double** inputs, int nFrames, BlockState& b) noexcept {
    const int chans = b.nIn > std::max(1, b.nOut) ? b.nOut : std::max(1, b.nIn);
    b.chCount = chans >= 2 ? 2 : 1;
    bandGainGate.channels = bandGainGate.mixChannels = b.chCount;
    bandGainGate.mixGain = 1.0f / static_cast<float>(b.chCount);
    notchController.setChannelCount(b.chCount);
    saturation.setChannelCount(b.chCount);
    topSaturation.setChannelCount(b.chCount);
    levelAir.setChannelCount(b.chCount);

    const int mode = inputMode.load(std::memory_order_relaxed);
    const bool stereoAutomatic = b.chCount == 2 && mode != 1;
    if (stereoAutomatic && nFrames > 0 &&
        std::memcmp(inputs[0], inputs[1], sizeof(double) * static_cast<std::size_t>(nFrames)) == 0) {
        if (!monoPathLatched)
            monoPathLatched = channelStatesAgree();
        b.processed = monoPathLatched ? 1 : 2;
    } else {
        monoPathLatched = false;
        b.processed = mode == 1 ? 1 : b.chCount;
    }
    channelPathMode.store(stereoAutomatic ? (monoPathLatched ? 2 : 1) : (chans >= 2 ? 3 : 0),
                          std::memory_order_relaxed);
}

// A channel that starts being processed continues from channel 0's state, so
// stereo resumes without a click. The bleed gate's history of a channel that
// was not filtered meanwhile is stale, so it inherits channel 0's too.
void AudioPath::handOver(const BlockState& b) noexcept {
    for (std::size_t c = processedChannels; c < b.processed; ++c) {
        voiceBandFilters[c] = voiceBandFilters[0];
        bandGainGate.copyChannelState(0, c);
    }
    processedChannels = b.processed;

    const std::size_t mixChannels = std::min(bandGainGate.channels, b.processed);
    bandGainGate.mixChannels = mixChannels;
    bandGainGate.mixGain = 1.0f / static_cast<float>(mixChannels);

    const std::size_t active = std::min(notchController.channelCount, b.processed);
    for (std::size_t c = notchController.activeChannels; c < active; ++c)
        notchController.banks[c] = notchController.banks[0];
    notchController.activeChannels = active;
    notchController.monoScale = 1.0f / static_cast<float>(active);

    saturation.setActiveChannels(b.processed);
    topSaturation.setActiveChannels(b.processed);
    levelAir.setActiveChannels(b.processed);
}

void AudioPath::takeAirFreq(float hz) noexcept {
    if (finite(hz))
        levelAir.airFreqTarget = std::clamp(hz, 6500.0f, 14000.0f);
}

void AudioPath::mapParameters(const double* p, int nFrames, BlockState& b) noexcept {
    const StageValues v = inSoftBypass(stageValues(p));
    b.softBypass = v.softBypass;
    inputGainRamp.rearm(v.inputGain);
    outputGainRamp.rearm(v.outputGain);
    bypassMixRamp.rearm(v.bypassMix);
    b.bleedAmount = v.bleedAmount;
    bleedAmountRamp.rearm(bandGainGate.analysesRun >= 16 ? b.bleedAmount : 0.0f);

    notchController.amount = v.feedbackAmount();
    levelAir.amount = v.airAmount;
    rider.strengthDb = v.rideStrengthDb;
    if (finite(v.vocalTargetDb))
        rider.targetDb = v.vocalTargetDb;

    // Cutoffs are taken only when finite as floats; a NaN must not become the 1 Hz floor.
    for (std::size_t c = 0; c < b.processed; ++c) {
        auto& f = voiceBandFilters[c];
        f.highPassOn = v.highPassOn;
        f.lowPassOn = v.lowPassOn;
        if (finite(v.highPassHz))
            f.highPassTargetHz = std::max(1.0f, v.highPassHz);
        if (finite(v.lowPassHz))
            f.lowPassTargetHz = std::max(1.0f, v.lowPassHz);
        f.highPassSlope = v.highPassSlope;
        f.lowPassSlope = v.lowPassSlope;
        f.prepareBlock(nFrames);
    }
    takeAirFreq(v.airFreqHz);
    levelAir.prepareBlock(nFrames);

    auto mapSaturation = [](dsp::SaturationStage<2>& stage, const StageValues::Saturation& s) {
        stage.amount = s.amount;
        stage.setFocus(s.focusHz);
        stage.setDrive(s.drive);
    };
    mapSaturation(saturation, v.saturation);
    mapSaturation(topSaturation, v.topSaturation);

    // Sleep flags.
    bleedGateAsleep = !(b.bleedAmount > 0.0f) && bleedAmountRamp.remaining == 0;
    latchSleep(feedbackAsleep, !(v.feedback > 0.0f), [this] { notchController.reset(); });
    latchSleep(airAsleep, !(levelAir.amount > 0.0) && levelAir.enable <= 0.0, [this] { levelAir.reset(); });
    auto saturationSleeps = [](const dsp::SaturationStage<2>& stage) {
        return !(stage.amount > 0.0f) && stage.smoothedAmount <= 0.000001f;
    };
    latchSleep(saturationAsleep, saturationSleeps(saturation), [this] { saturation.reset(); });
    latchSleep(topSaturationAsleep, saturationSleeps(topSaturation), [this] { topSaturation.reset(); });

    // Voice Floor decision, then the rider's block step and its sleep. The
    // rider takes the notches the last block left: outside the chain the bank
    // changes only by a reset, which restarts the controller's clock and
    // leaves no notch.
    voiceAboveFloor = decideVoiceFloor(floorTracker, v.voiceFloorDb, voiceAboveFloor);
    keyedGate.keyed = voiceAboveFloor;
    rider.notchesActive = notchController.sampleClock == notchReadingClock && notchReading.count > 0;
    latchSleep(riderAsleep, rider.blockStep(voiceTracker), [this] { voiceTracker.clear(); });
}

bool AudioPath::fullSoftBypass(double** inputs, double** outputs, int nFrames, const BlockState& b) noexcept {
    if (!(b.softBypass && bypassMixRamp.remaining == 0 && bypassMixRamp.current >= 1.0f)) {
        bypassSleeping = false;
        return false;
    }
    if (!bypassSleeping) {
        bypassSleeping = true;
        sleepStages();
    }
    if (nFrames > 0) {
        for (std::size_t c = 0; c < b.chCount; ++c) copyChannel(outputs[c], inputs[c], nFrames);
        for (int c = static_cast<int>(b.chCount); c < std::max(1, b.nOut); ++c)
            copyChannel(outputs[c], outputs[0], nFrames);
        applyGuard(outputs, nFrames, b.nOut);
    }
    sendMeters(inputs, outputs, nFrames);
    return true;
}

void AudioPath::sendMeters(double** in, double** out, int nFrames) noexcept {
    inputMeterSender.ProcessBlock(in, nFrames, meterTags.input, 1, 0);
    outputMeterSender.ProcessBlock(out, nFrames, meterTags.output, 1, 0);
}

void AudioPath::processBlock(double** inputs, double** outputs, int nFrames, const double* p,
                             const BlockInfo& info) noexcept {
    iplug::ScopedDenormalFlush flush;

    BlockState b;
    b.nIn = std::clamp(info.nIn, 0, kMaxAudioChannels);
    b.nOut = std::clamp(info.nOut, 0, kMaxAudioChannels);
    copyGuardInput(inputs, nFrames, b.nIn);

    decidePath(inputs, nFrames, b);
    handOver(b);
    mapParameters(p, nFrames, b);

    if (fullSoftBypass(inputs, outputs, nFrames, b))
        return;

    // The keyed gate sleeps while the air stage and the rider both do; the
    // bleed gate restarts from rest when it falls asleep.
    latchSleep(keyedGateAsleep, airAsleep && riderAsleep, [this] { keyedGate.reset(); });
    latchSleep(bleedGateWasAsleep, bleedGateAsleep, [this] { bandGainGate.reset(); });

    if (nFrames > 0) {
        runChain(inputs, outputs, nFrames, b);
        for (int c = static_cast<int>(b.chCount); c < std::max(1, b.nOut); ++c)
            copyChannel(outputs[c], outputs[0], nFrames);
        applyGuard(outputs, nFrames, b.nOut);
    }

    publishTelemetry(inputs, outputs, nFrames, b, p, info);
}

void AudioPath::runChain(double** inputs, double** outputs, int nFrames, const BlockState& b) noexcept {
    const bool meterBuffers = nFrames <= kMeterBufferFrames;
    for (int start = 0; start < nFrames; start += kChainSubBlock)
        runSubBlock(inputs, outputs, start, std::min(kChainSubBlock, nFrames - start), meterBuffers, b);
}

// Each stage over the sub-block in chain order. Stages that feed on another's
// per-frame state get it as an array (the ramps, the keyed gate's openness,
// the ride gain); the trackers, the rider and the limiter step frame by
// frame, and the bleed gate and the notch controller take the sub-block whole
// in their block forms (neither reads a later stage's state). Every value is the one the
// frame-by-frame chain computes, with the same operations in the same order.
void AudioPath::runSubBlock(double** inputs, double** outputs, int start, int len, bool meterBuffers,
                            const BlockState& b) noexcept {
    const std::size_t n = b.processed;
    const float inv = 1.0f / static_cast<float>(n);
    float x[2][kChainSubBlock], air[2][kChainSubBlock];
    float mono[kChainSubBlock], openness[kChainSubBlock];
    float bleedAmount[kChainSubBlock], outGain[kChainSubBlock], mix[kChainSubBlock];
    float* const channel[2] = {x[0], x[1]};
    float* const airChannel[2] = {air[0], air[1]};
    const double* const in[2] = {inputs[0] + start, n == 2 ? inputs[1] + start : nullptr};

    // The ramps' per-frame values, and the input gain.
    for (int i = 0; i < len; ++i) {
        inputGainRamp.advance();
        outputGainRamp.advance();
        bypassMixRamp.advance();
        bleedAmountRamp.advance();
        bleedAmount[i] = clampOrZero(bleedAmountRamp.current, 0.0f, 1.0f);
        outGain[i] = outputGainRamp.current;
        mix[i] = bypassMixRamp.current;
        const float inGain = inputGainRamp.current;
        for (std::size_t c = 0; c < n; ++c) {
            const float v = static_cast<float>(in[c][i]) * inGain;
            x[c][i] = finite(v) ? v : 0.0f;
        }
    }

    if (n == 2)
        dsp::VoiceBandFilter::processHighPassPair(voiceBandFilters[0], voiceBandFilters[1], x[0], x[1], len);
    else
        voiceBandFilters[0].processHighPassBlock(x[0], len);

    // Bleed gate (only the channels that carry samples, in place) and the
    // followers of its input and output.
    float highPassedMean[kChainSubBlock];
    for (int i = 0; i < len; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < n; ++c) sum += x[c][i];
        highPassedMean[i] = sum * inv;
        if (meterBuffers)
            inputMeterBuffer[static_cast<std::size_t>(start + i)] = highPassedMean[i];
    }
    if (len > 0) {
        if (!bleedGateAsleep)
            bandGainGate.processBlock(channel, channel, n, static_cast<std::size_t>(len), bleedAmount);
        bandGainGate.amount = bleedAmount[len - 1];
    }
    for (int i = 0; i < len; ++i) {
        float gatedMean = 0.0f;
        for (std::size_t c = 0; c < n; ++c) gatedMean += x[c][i];
        gatedMean *= inv;
        levelTracker.update(highPassedMean[i], 1.0f);
        floorTracker.update(highPassedMean[i], 1.0f);
        bleedPowerIn += (highPassedMean[i] * highPassedMean[i] - bleedPowerIn) * bleedPowerCoef;
        bleedPowerOut += (gatedMean * gatedMean - bleedPowerOut) * bleedPowerCoef;
        for (std::size_t c = 0; c < n; ++c) x[c][i] = finite(x[c][i]) ? x[c][i] : 0.0f;
    }

    if (n == 2)
        dsp::VoiceBandFilter::processLowPassPair(voiceBandFilters[0], voiceBandFilters[1], x[0], x[1], len);
    else
        voiceBandFilters[0].processLowPassBlock(x[0], len);

    // The keyed gate on the low-passed mix; its openness drives air and the rider.
    if (keyedGateAsleep) {
        std::fill(openness, openness + len, keyedGate.openness);
    } else {
        for (int i = 0; i < len; ++i) {
            float lowPassedMean = 0.0f;
            for (std::size_t c = 0; c < n; ++c) lowPassedMean += x[c][i];
            mono[i] = lowPassedMean * inv;
        }
        keyedGate.processBlock(mono, mono, openness, len);
    }

    if (airAsleep)
        for (std::size_t c = 0; c < n; ++c) std::fill(air[c], air[c] + len, 0.0f);
    else
        levelAir.processBlock(channel, airChannel, openness, len);

    // Air added, the voice follower, the ride gain.
    for (int i = 0; i < len; ++i) {
        float withAir[2] = {};
        float withAirMean = 0.0f;
        for (std::size_t c = 0; c < n; ++c) {
            withAir[c] = x[c][i] + air[c][i];
            withAirMean += withAir[c];
        }
        withAirMean *= inv;
        if (!riderAsleep)
            voiceTracker.update(withAirMean, openness[i]);
        const float rideGain = riderAsleep ? 1.0f : rider.sampleStep(openness[i]);
        for (std::size_t c = 0; c < n; ++c) x[c][i] = withAir[c] * rideGain;
    }

    if (!saturationAsleep)
        saturation.processBlock(channel, len);
    if (!topSaturationAsleep)
        topSaturation.processBlock(channel, len);

    // Notches over the sub-block in place (the controller hears only its own
    // output; its block form gives the frame-by-frame values, and channels
    // it does not run come out silent as from processFrame), then output
    // gain, the limiter in place, the soft-bypass mix.
    if (!feedbackAsleep) {
        notchController.processBlock(channel, channel, static_cast<std::size_t>(len));
        for (std::size_t c = notchController.activeChannels; c < n; ++c) std::fill(x[c], x[c] + len, 0.0f);
    }
    for (int i = 0; i < len; ++i) {
        const int at = start + i;
        float limited[2] = {};
        for (std::size_t c = 0; c < n; ++c) limited[c] = x[c][i] * outGain[i];
        limiter.process(limited, n);

        const double mu = mix[i];
        double outSum = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            outputs[c][at] = inputs[c][at] * mu + static_cast<double>(limited[c]) * (1.0 - mu);
            outSum += outputs[c][at];
        }
        // Mono path and left-only mode: the processed left channel, mixed with channel 1's own dry input.
        for (std::size_t c = n; c < b.chCount; ++c)
            outputs[c][at] = inputs[c][at] * mu + static_cast<double>(limited[0]) * (1.0 - mu);
        if (meterBuffers)
            outputMeterBuffer[static_cast<std::size_t>(at)] = outSum / static_cast<double>(n);
    }
}

void AudioPath::publishTelemetry(double** inputs, double** outputs, int nFrames, const BlockState& b, const double* p,
                                 const BlockInfo& info) noexcept {
    // Blocks that fit the meter buffers meter the chain's own mono signals.
    double* inputMeter[] = {inputMeterBuffer.data()};
    double* outputMeter[] = {outputMeterBuffer.data()};
    const bool buffered = nFrames <= kMeterBufferFrames;
    sendMeters(buffered ? inputMeter : inputs, buffered ? outputMeter : outputs, nFrames);

    float reduction = 0.0f;
    if (bleedPowerOut > 1e-9f && bleedPowerIn > 1e-9f)
        reduction = dsp::powerToDb(bleedPowerOut / bleedPowerIn);
    if (!finite(reduction))
        reduction = 0.0f;
    reduction = std::clamp(reduction, -24.0f, 0.0f);

    const std::optional<float> level = levelTracker.levelDb();
    vocalLevelDb.exchange(level ? *level : -96.0f);
    bleedReductionMeter.exchange(std::clamp(reduction / -24.0f, 0.0f, 1.0f));
    notchReading = readNotches(notchController.banks[0]);
    notchReadingClock = notchController.sampleClock;
    feedbackReductionMeter.exchange(std::clamp(notchReading.deepest / 18.0f, 0.0f, 1.0f));
    rideMeter.exchange(rider.rideMeter());
    notchCount.exchange(notchReading.count);
    notchFrequencyHz.exchange(notchReading.frequencyHz);
    logBlock(reduction, notchReading.deepest, nFrames, b.bleedAmount, p, info);
}

void AudioPath::logBlock(float reductionDb, float notchDepthDb, int nFrames, float bleedAmount, const double* p,
                         const BlockInfo& info) noexcept {
    if (!diagnosticLogEnabled.load(std::memory_order_relaxed) || !(sampleRate > 0.0))
        return;
    CaptureInput in;
    in.loggingEnabled = true;
    in.sampleRate = sampleRate;
    in.samplePosition = info.samplePosition;
    in.transportRunning = info.transportRunning;
    in.reductionDb = reductionDb;
    in.notchDepthDb = notchDepthDb;
    in.nFrames = nFrames;
    in.bleedAmount = bleedAmount;
    const auto& bank = notchController.banks[0];
    for (std::size_t k = 0; k < 4; ++k)
        in.notches[k] = {bank.notches[k].frequencyHz, bank.notches[k].depthDb, bank.notches[k].mix};
    in.feedbackAmount = notchController.amount;
    const auto& d = notchController.detector;
    in.candidateHz = d.candidateHz;
    in.prominenceDb = d.prominenceDb;
    in.growthDb = d.growthDb;
    in.windowRms = d.windowRms;
    in.candidateFrames = d.candidateFrames;
    in.netDrift = d.netDrift;
    in.totalDrift = d.totalDrift;
    in.loud = d.loud;
    in.prominent = d.prominent;
    in.growing = d.growing;
    in.isolated = d.isolated;
    in.gateFloorGain = keyedGate.floorGain;
    in.gateOpenness = keyedGate.openness;
    in.limiterGain = limiter.gain;
    in.inputGainDb = static_cast<float>(p[kInput]);
    in.outputGainDb = static_cast<float>(p[kOutput]);
    logDetectionEvents(log, in, capture);
}

} // namespace brackmoore::plugin

#include "plugin/audio/AudioPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "dsp/voice/FilterSlopes.h"
#include "editor/ControlTags.h"
#include "os/DenormalGuard.h"
#include "plugin/EParams.h"

namespace brackmoore::plugin {

namespace {

constexpr double kDbToLog = 0.1151292546497; // ln(10) / 20
constexpr double kLargestFloat = 3.4028234663852886e38;

bool finite(float v) { return std::isfinite(v); }

float clampOrZero(float v, float lo, float hi) { return finite(v) ? std::clamp(v, lo, hi) : 0.0f; }

float gainFromDb(double db) { return static_cast<float>(std::exp(db * kDbToLog)); }

std::int32_t slopeFor(double value) {
    double t = std::isfinite(value) ? std::trunc(value) : 0.0;
    t = std::clamp(t, 0.0, 5.0);
    return dsp::kFilterSlopes[static_cast<std::size_t>(t)];
}

bool badSample(double v) { return std::isnan(v) || std::fabs(v) > kLargestFloat; }

void copyChannel(double* to, const double* from, int nFrames) {
    std::memcpy(to, from, sizeof(double) * static_cast<std::size_t>(nFrames));
}

// Channel 0's notches, read for telemetry, the rider and the log.
struct NotchReading {
    float deepest = 0.0f;
    std::int32_t count = 0;
    float frequencyHz = 0.0f;
};

template <typename Bank>
NotchReading readNotches(const Bank& bank) {
    NotchReading r;
    float best = 0.0f;
    for (const auto& n : bank.notches) {
        const float w = n.depthDb * n.mix;
        if (n.depthDb > 0.0f) r.deepest = std::max(r.deepest, w);
        if (n.depthDb > 0.0f && n.mix > 0.01f) ++r.count;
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

    const auto rampLength = static_cast<std::int32_t>(std::max(1.0, std::trunc(sr * 20.0 * 0.001)));
    for (LinearRamp* r : {&inputGainRamp, &outputGainRamp, &bypassMixRamp, &bleedAmountRamp}) r->length = rampLength;
    const bool softBypass = p[kSoftBypass] >= 0.5;
    inputGainRamp.snap(gainFromDb(p[kInput]));
    outputGainRamp.snap(gainFromDb(p[kOutput]));
    bypassMixRamp.snap(softBypass ? 1.0f : 0.0f);
    bleedAmountRamp.snap(softBypass ? 0.0f : static_cast<float>(p[kBleedReduction] / 100.0));

    try {
        NotchController::Settings ns;
        ns.sampleRate = srf;
        ns.maxDepthDb = 30.0f;
        ns.maxQ = 20.0f;
        ns.prominenceThresholdDb = 45.0f;
        ns.vocalGuard = {250.0f, 1100.0f, 16, 0.0f, 0.5f, -40.0f, true, 8, -55.0f};
        ns.instance = instanceNumber;
        ns.minBandwidthHz = 30.0f;
        ns.holdSeconds = 0.5f;
        ns.releaseDbPerSecond = 12.0f;
        ns.dropDepthDb = 0.25f;
        ns.sameSlotOctaves = 0.05f;
        ns.maxSlotAgeSeconds = 20.0f;
        ns.strongDepthDb = 5.0f;
        ns.strongHoldSeconds = 10.0f;
        notchController.prepare(ns);
        notchController.amount = clampOrZero(static_cast<float>(p[kFeedbackReduction] / 100.0), 0.0f, 1.0f);

        feedbackReductionMeter.exchange(0.0f);
        rideMeter.exchange(0.5f);
        bypassSleeping = false;
        capture.onReset();

        bandGainGate.reset();
        bleedPowerCoef = sr > 0.0 ? 1.0f - std::exp(-1.0f / (0.1f * srf)) : 1.0f;
        bleedPowerIn = bleedPowerOut = 0.0f;

        dsp::VocalKeyedGate::Settings ks;
        ks.sampleRate = S;
        ks.floorDb = 0.0f;
        ks.attack = 0.005f;
        ks.release = 0.12f;
        ks.openAttack = 0.002f;
        ks.openRelease = 0.5f;
        ks.hold = 0.25f;
        ks.rangeDb = 16.0f;
        ks.peakDecay = 2.0f;
        keyedGate.prepare(ks);

        limiter.prepare(S);
        voiceTracker.prepare(S, {0.15f, 0.5f, 0.15f, -96.0f});
        floorTracker.prepare(S, {0.05f, -1.0f, 0.02f, -96.0f});
        rider.prepare(S);

        dsp::SaturationStage<2>::Settings ss{srf, 0.02f, 10.0f, 0};
        saturation.prepare(ss);
        ss.mode = 1;
        topSaturation.prepare(ss);

        if (std::isfinite(p[kAirFreq]))
            levelAir.airFreqTarget = std::clamp(static_cast<float>(p[kAirFreq]), 6500.0f, 14000.0f);
        levelAir.prepare({srf, 0.02f, 0.02f, 1.0f / 6000.0f, 0.03f});

        levelTracker.prepare(S, {0.4f, 0.5f, 0.3f, -96.0f});
        vocalLevelDb.exchange(-96.0f);

        dsp::VoiceBandFilter::Settings vs;
        vs.sampleRate = srf;
        vs.highPassHz = static_cast<float>(p[kHighPass]);
        vs.lowPassHz = static_cast<float>(p[kLowPass]);
        vs.highPassMinimumHz = 20.0f;
        vs.lowPassMaximumHz = 20000.0f;
        vs.glideSeconds = 0.02f;
        vs.fadeSeconds = 0.01f;
        vs.slopeCrossfadeSeconds = 0.02f;
        vs.highPassSlope = slopeFor(p[kHighPassSlope]);
        vs.lowPassSlope = slopeFor(p[kLowPassSlope]);
        for (auto& f : voiceBandFilters) {
            f.highPassOn = p[kHighPassOn] >= 0.5;
            f.lowPassOn = p[kLowPassOn] >= 0.5;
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
        const std::size_t frames =
            std::min(static_cast<std::size_t>(std::max(1, info.maxBlockSize)), kMaxGuardFrames);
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

void AudioPath::sleepStages() {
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

bool AudioPath::channelStatesAgree() const {
    if (std::memcmp(&voiceBandFilters[0], &voiceBandFilters[1], sizeof(dsp::VoiceBandFilter)) != 0) return false;
    for (std::size_t c = 1; c < levelAir.channelCount; ++c)
        if (!levelAir.channelAgrees(c)) return false;
    for (const auto* stage : {&saturation, &topSaturation})
        for (std::size_t c = 1; c < stage->channelCount; ++c)
            if (!stage->channelAgrees(c)) return false;
    for (std::size_t c = 1; c < notchController.channelCount; ++c)
        if (std::memcmp(&notchController.banks[c], &notchController.banks[0], sizeof notchController.banks[0]) != 0)
            return false;
    return true;
}

void AudioPath::copyGuardInput(double** inputs, int nFrames, int nIn) {
    guardDryValidChannels = 0;
    guardDryBlockFrames = nFrames;
    if (!outputGuardEnabled || nFrames > guardDryFrames) return;
    guardDryValidChannels = std::min(guardDryChannels, std::max(0, nIn));
    if (guardDryValidChannels <= 0 || nFrames <= 0) return;
    for (int c = 0; c < guardDryValidChannels; ++c)
        copyChannel(guardDry.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(guardDryFrames),
                    inputs[c], nFrames);
}

void AudioPath::applyGuard(double** outputs, int nFrames, int nOut) {
    if (nFrames <= 0 || !outputGuardEnabled) return;
    const int channels = std::max(1, nOut);
    bool tripped = false;
    for (int c = 0; c < channels && !tripped; ++c)
        for (int i = 0; i < nFrames; ++i)
            if (badSample(outputs[c][i])) {
                tripped = true;
                break;
            }
    if (!tripped) return;

    const bool haveCopy = guardDryValidChannels > 0 && guardDryBlockFrames == nFrames;
    for (int c = 0; c < channels; ++c) {
        if (!haveCopy) {
            std::fill(outputs[c], outputs[c] + nFrames, 0.0);
            continue;
        }
        const int source = c < guardDryValidChannels ? c : 0;
        const double* dry = guardDry.data() + static_cast<std::size_t>(source) * static_cast<std::size_t>(guardDryFrames);
        for (int i = 0; i < nFrames; ++i) outputs[c][i] = badSample(dry[i]) ? 0.0 : dry[i];
    }
    sleepStages();
}

void AudioPath::decidePath(double** inputs, int nFrames, BlockState& b) {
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
        if (!monoPathLatched) monoPathLatched = channelStatesAgree();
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
void AudioPath::handOver(const BlockState& b) {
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

void AudioPath::mapParameters(const double* p, int nFrames, BlockState& b) {
    b.softBypass = p[kSoftBypass] >= 0.5;
    inputGainRamp.rearm(gainFromDb(p[kInput]));
    outputGainRamp.rearm(gainFromDb(p[kOutput]));
    bypassMixRamp.rearm(b.softBypass ? 1.0f : 0.0f);
    b.bleedAmount = b.softBypass ? 0.0f : static_cast<float>(p[kBleedReduction] / 100.0);
    bleedAmountRamp.rearm(bandGainGate.analysesRun >= 16 ? b.bleedAmount : 0.0f);

    const float feedback = b.softBypass ? 0.0f : static_cast<float>(p[kFeedbackReduction] / 100.0);
    notchController.amount = clampOrZero(feedback, 0.0f, 1.0f);
    // The air stage keeps its amount in double precision; only the finiteness test goes through float.
    const double air = p[kAir] / 100.0;
    levelAir.amount = b.softBypass || !finite(static_cast<float>(air)) ? 0.0 : std::clamp(air, 0.0, 1.0);
    rider.strengthDb = b.softBypass ? 0.0f : clampOrZero(static_cast<float>(p[kRideStrength]), 0.0f, 24.0f);
    const float vocalTarget = static_cast<float>(p[kVocalTarget]);
    if (finite(vocalTarget)) rider.targetDb = vocalTarget;

    // Cutoffs are taken only when finite as floats; a NaN must not become the 1 Hz floor.
    const bool highPassOn = !b.softBypass && p[kHighPassOn] >= 0.5;
    const bool lowPassOn = !b.softBypass && p[kLowPassOn] >= 0.5;
    const float highPassHz = static_cast<float>(p[kHighPass]);
    const float lowPassHz = static_cast<float>(p[kLowPass]);
    const std::int32_t highPassSlope = slopeFor(p[kHighPassSlope]);
    const std::int32_t lowPassSlope = slopeFor(p[kLowPassSlope]);
    for (std::size_t c = 0; c < b.processed; ++c) {
        auto& f = voiceBandFilters[c];
        f.highPassOn = highPassOn;
        f.lowPassOn = lowPassOn;
        if (finite(highPassHz)) f.highPassTargetHz = std::max(1.0f, highPassHz);
        if (finite(lowPassHz)) f.lowPassTargetHz = std::max(1.0f, lowPassHz);
        f.highPassSlope = highPassSlope;
        f.lowPassSlope = lowPassSlope;
        f.prepareBlock(nFrames);
    }
    const float airFreq = static_cast<float>(p[kAirFreq]);
    if (finite(airFreq)) levelAir.airFreqTarget = std::clamp(airFreq, 6500.0f, 14000.0f);
    levelAir.prepareBlock(nFrames);

    auto mapSaturation = [&](dsp::SaturationStage<2>& stage, int amountIndex, int focusIndex, int driveIndex) {
        stage.amount =
            b.softBypass ? 0.0f : clampOrZero(static_cast<float>(p[amountIndex] / 100.0), 0.0f, 1.0f);
        const float focus = static_cast<float>(p[focusIndex]);
        stage.setFocus(b.softBypass || !finite(focus) ? 20000.0f : std::clamp(focus, 200.0f, 20000.0f));
        stage.setDrive(std::pow(10.0f, static_cast<float>(p[driveIndex]) / 20.0f));
    };
    mapSaturation(saturation, kSaturation, kSaturationFocus, kSaturationDrive);
    mapSaturation(topSaturation, kTopSaturation, kTopSaturationFocus, kTopSaturationDrive);

    // Sleep flags; a stage falling asleep is reset once.
    bleedGateAsleep = !(b.bleedAmount > 0.0f) && bleedAmountRamp.remaining == 0;
    const bool feedbackSleeps = !(feedback > 0.0f);
    if (feedbackSleeps && !feedbackAsleep) notchController.reset();
    feedbackAsleep = feedbackSleeps;
    const bool airSleeps = !(levelAir.amount > 0.0) && levelAir.enable <= 0.0;
    if (airSleeps && !airAsleep) levelAir.reset();
    airAsleep = airSleeps;
    auto sleepSaturation = [](dsp::SaturationStage<2>& stage, bool& asleep) {
        const bool sleeps = !(stage.amount > 0.0f) && stage.smoothedAmount <= 0.000001f;
        if (sleeps && !asleep) stage.reset();
        asleep = sleeps;
    };
    sleepSaturation(saturation, saturationAsleep);
    sleepSaturation(topSaturation, topSaturationAsleep);

    // Voice Floor decision, then the rider's block step and its sleep.
    voiceAboveFloor = decideVoiceFloor(floorTracker, static_cast<float>(p[kVoiceFloor]), voiceAboveFloor);
    keyedGate.keyed = voiceAboveFloor;
    rider.notchesActive = readNotches(notchController.banks[0]).count > 0;
    const bool riderSleeps = rider.blockStep(voiceTracker);
    if (riderSleeps && !riderAsleep) voiceTracker.clear();
    riderAsleep = riderSleeps;
}

bool AudioPath::fullSoftBypass(double** inputs, double** outputs, int nFrames, const BlockState& b) {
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
        for (int c = static_cast<int>(b.chCount); c < std::max(1, b.nOut); ++c) copyChannel(outputs[c], outputs[0], nFrames);
        applyGuard(outputs, nFrames, b.nOut);
    }
    inputMeterSender.ProcessBlock(inputs, nFrames, kCtrlTagInputMeter, 1, 0);
    outputMeterSender.ProcessBlock(outputs, nFrames, kCtrlTagOutputMeter, 1, 0);
    return true;
}

void AudioPath::processBlock(double** inputs, double** outputs, int nFrames, const double* p, const BlockInfo& info) {
    iplug::ScopedDenormalFlush flush;

    BlockState b;
    b.nIn = std::clamp(info.nIn, 0, kMaxAudioChannels);
    b.nOut = std::clamp(info.nOut, 0, kMaxAudioChannels);
    copyGuardInput(inputs, nFrames, b.nIn);

    decidePath(inputs, nFrames, b);
    handOver(b);
    mapParameters(p, nFrames, b);

    if (fullSoftBypass(inputs, outputs, nFrames, b)) return;

    // Keyed-gate sleep and the bleed-gate restart.
    if (airAsleep) {
        const bool wasAsleep = keyedGateAsleep;
        keyedGateAsleep = riderAsleep;
        if (keyedGateAsleep && !wasAsleep) keyedGate.reset();
    } else {
        keyedGateAsleep = false;
    }
    if (bleedGateAsleep != bleedGateWasAsleep) {
        bleedGateWasAsleep = bleedGateAsleep;
        if (bleedGateAsleep) bandGainGate.reset();
    }

    if (nFrames > 0) {
        runChain(inputs, outputs, nFrames, b);
        for (int c = static_cast<int>(b.chCount); c < std::max(1, b.nOut); ++c) copyChannel(outputs[c], outputs[0], nFrames);
        applyGuard(outputs, nFrames, b.nOut);
    }

    publishTelemetry(inputs, outputs, nFrames, b, p, info);
}

void AudioPath::runChain(double** inputs, double** outputs, int nFrames, const BlockState& b) {
    const std::size_t n = b.processed;
    const float inv = 1.0f / static_cast<float>(n);
    const bool meterBuffers = nFrames <= kMeterBufferFrames;
    float x[2] = {}, h[2] = {}, g[2] = {}, l[2] = {}, a[2] = {}, v[2] = {}, r[2] = {}, s[2] = {}, t[2] = {},
          nn[2] = {}, z[2] = {};
    for (int i = 0; i < nFrames; ++i) {
        inputGainRamp.advance();
        outputGainRamp.advance();
        bypassMixRamp.advance();
        bleedAmountRamp.advance();
        bandGainGate.amount = clampOrZero(bleedAmountRamp.current, 0.0f, 1.0f);
        const float inGain = inputGainRamp.current;

        float m = 0.0f;
        for (std::size_t c = 0; c < n; ++c) {
            x[c] = static_cast<float>(inputs[c][i]) * inGain;
            if (!finite(x[c])) x[c] = 0.0f;
            h[c] = voiceBandFilters[c].processHighPass(x[c]);
            m += h[c];
        }
        m *= inv;
        if (meterBuffers) inputMeterBuffer[static_cast<std::size_t>(i)] = m;

        // Only the channels that carry samples go through the gate.
        if (bleedGateAsleep)
            for (std::size_t c = 0; c < n; ++c) g[c] = h[c];
        else
            bandGainGate.processFrame(h, g, n);
        float gm = 0.0f;
        for (std::size_t c = 0; c < n; ++c) gm += g[c];
        gm *= inv;
        levelTracker.update(m, 1.0f);
        bleedPowerIn += (m * m - bleedPowerIn) * bleedPowerCoef;
        bleedPowerOut += (gm * gm - bleedPowerOut) * bleedPowerCoef;

        float lm = 0.0f;
        for (std::size_t c = 0; c < n; ++c) {
            l[c] = voiceBandFilters[c].processLowPass(finite(g[c]) ? g[c] : 0.0f);
            lm += l[c];
        }
        lm *= inv;
        if (!keyedGateAsleep) keyedGate.processSample(lm, lm);
        const float openness = keyedGate.openness;

        a[0] = a[1] = 0.0f;
        if (!airAsleep) levelAir.processFrame(l, a, openness);
        float vm = 0.0f;
        for (std::size_t c = 0; c < n; ++c) {
            v[c] = l[c] + a[c];
            vm += v[c];
        }
        vm *= inv;
        if (!riderAsleep) voiceTracker.update(vm, openness);
        floorTracker.update(m, 1.0f);
        const float rideGain = riderAsleep ? 1.0f : rider.sampleStep(openness);
        for (std::size_t c = 0; c < n; ++c) r[c] = v[c] * rideGain;

        if (saturationAsleep) std::copy(r, r + n, s);
        else saturation.processFrame(r, s);
        if (topSaturationAsleep) std::copy(s, s + n, t);
        else topSaturation.processFrame(s, t);
        if (feedbackAsleep) std::copy(t, t + n, nn);
        else notchController.processFrame(t, nn);

        const float outGain = outputGainRamp.current;
        for (std::size_t c = 0; c < n; ++c) z[c] = nn[c] * outGain;
        limiter.process(z, n);

        const double mu = bypassMixRamp.current;
        double outSum = 0.0;
        for (std::size_t c = 0; c < n; ++c) {
            outputs[c][i] = inputs[c][i] * mu + static_cast<double>(z[c]) * (1.0 - mu);
            outSum += outputs[c][i];
        }
        // Mono path and left-only mode: the processed left channel, mixed with channel 1's own dry input.
        for (std::size_t c = n; c < b.chCount; ++c)
            outputs[c][i] = inputs[c][i] * mu + static_cast<double>(z[0]) * (1.0 - mu);
        if (meterBuffers) outputMeterBuffer[static_cast<std::size_t>(i)] = outSum / static_cast<double>(n);
    }
}

void AudioPath::publishTelemetry(double** inputs, double** outputs, int nFrames, const BlockState& b, const double* p,
                                 const BlockInfo& info) {
    if (nFrames <= kMeterBufferFrames) {
        double* in[] = {inputMeterBuffer.data()};
        double* out[] = {outputMeterBuffer.data()};
        inputMeterSender.ProcessBlock(in, nFrames, kCtrlTagInputMeter, 1, 0);
        outputMeterSender.ProcessBlock(out, nFrames, kCtrlTagOutputMeter, 1, 0);
    } else {
        inputMeterSender.ProcessBlock(inputs, nFrames, kCtrlTagInputMeter, 1, 0);
        outputMeterSender.ProcessBlock(outputs, nFrames, kCtrlTagOutputMeter, 1, 0);
    }

    float reduction = 0.0f;
    if (bleedPowerOut > 1e-9f && bleedPowerIn > 1e-9f) reduction = 10.0f * std::log10(bleedPowerOut / bleedPowerIn);
    if (!finite(reduction)) reduction = 0.0f;
    reduction = std::clamp(reduction, -24.0f, 0.0f);

    const std::optional<float> level = levelTracker.levelDb();
    vocalLevelDb.exchange(level ? *level : -96.0f);
    bleedReductionMeter.exchange(std::clamp(reduction / -24.0f, 0.0f, 1.0f));
    const NotchReading notches = readNotches(notchController.banks[0]);
    feedbackReductionMeter.exchange(std::clamp(notches.deepest / 18.0f, 0.0f, 1.0f));
    rideMeter.exchange(rider.rideMeter());
    notchCount.exchange(notches.count);
    notchFrequencyHz.exchange(notches.frequencyHz);
    logBlock(reduction, notches.deepest, nFrames, b.bleedAmount, p, info);
}

void AudioPath::logBlock(float reductionDb, float notchDepthDb, int nFrames, float bleedAmount, const double* p,
                         const BlockInfo& info) {
    if (!diagnosticLogEnabled.load(std::memory_order_relaxed) || !(sampleRate > 0.0)) return;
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

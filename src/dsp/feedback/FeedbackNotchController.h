#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "dsp/CpuFeatures.h"
#include "dsp/feedback/MinimumPhaseNotchBank.h"
#include "dsp/feedback/NarrowbandFeedbackDetector.h"

namespace brackmoore::dsp {

// The de-feedback stage: filters every channel through its notch bank, feeds
// the detector with the mean of the filtered channels (so it hears the signal
// after the cuts), admits confirmed howls into slots and, every few frames,
// re-measures, holds, releases or drops each slot.
template <std::size_t Window, std::size_t SlotCount, std::size_t MaxChannels>
class FeedbackNotchController {
    static_assert(SlotCount >= 1 && SlotCount <= NarrowbandFeedbackDetector<Window>::kExclusionRanges);
    static_assert(MaxChannels >= 1);

public:
    using Detector = NarrowbandFeedbackDetector<Window>;
    using Bank = MinimumPhaseNotchBank<SlotCount>;

    struct Settings {
        float sampleRate = 48000.0f;
        float maxDepthDb = 18.0f;
        float maxQ = 20.0f;
        float prominenceThresholdDb = 45.0f;
        typename Detector::VocalGuard vocalGuard{250.0f, 1100.0f, 16, 0.0f, 0.5f, -40.0f, true, 8, -55.0f};
        std::uint64_t instance = 0;
        float minBandwidthHz = 30.0f;
        float holdSeconds = 0.5f;
        float releaseDbPerSecond = 12.0f;
        float dropDepthDb = 0.25f;
        float sameSlotOctaves = 0.05f;
        float maxSlotAgeSeconds = 20.0f;
        float strongDepthDb = 5.0f;
        float strongHoldSeconds = 10.0f;
    };

    struct Slot {
        float frequencyHz = 0.0f;
        float depthDb = 0.0f;         // asked for, before the amount is applied
        std::uint64_t lastSeen = 0;   // clock when the depth last rose or a detection refreshed it
        std::uint64_t lastStrong = 0; // clock of the last depth above strongDepthDb
        std::uint64_t created = 0;    // clock when the slot was taken
        bool active = false;
    };

    // Never throws for bad settings: a detector that cannot be configured
    // leaves detectorReady false and the stage only filters.
    void prepare(const Settings& s) {
        settings = s;
        // A NaN or infinite rate stays as it is, so the detector refuses it.
        settings.sampleRate = std::max(s.sampleRate, 1.0f);
        settings.holdSeconds = std::max(0.0f, s.holdSeconds);
        const float sr = settings.sampleRate;

        typename Detector::Settings d{};
        d.sampleRate = sr;
        d.maxFrequencyHz = std::min(sr * 0.5f * 0.9f, 12000.0f);
        d.minFrequencyHz = std::min(d.maxFrequencyHz * 0.5f, 80.0f);
        d.hop = 512;
        d.hopPhase = (settings.instance % 16) * 32;
        d.prominenceThresholdDb = settings.prominenceThresholdDb;
        d.vocalGuard = settings.vocalGuard;
        bool ready = true;
        try {
            detector.configure(d);
        } catch (const std::invalid_argument&) {
            ready = false;
        }
        detectorReady.store(ready, std::memory_order_relaxed);

        typename Bank::Settings b{};
        b.sampleRate = sr;
        b.maxQ = std::clamp(settings.maxQ, 0.5f, 64.0f);
        b.minBandwidthHz = std::max(0.0f, settings.minBandwidthHz);
        b.maxDepthDb = std::clamp(settings.maxDepthDb, 0.0f, 48.0f);
        for (auto& bank : banks) bank.settings = b;

        holdSamples = samplesFor(settings.holdSeconds);
        strongHoldSamples = samplesFor(std::max(0.0f, settings.strongHoldSeconds));
        maxAgeSamples = samplesFor(std::max(0.0f, settings.maxSlotAgeSeconds));
        trackInterval = 32;
        trackIntervalSeconds = 32.0f / sr;
        wideBanks = chosenVectorPath() == VectorPath::avx2;
        reset();
    }

    void setChannelCount(std::size_t n) noexcept {
        const std::size_t c = n == 0 ? 1 : std::min(n, MaxChannels);
        if (c == channelCount)
            return;
        channelCount = activeChannels = c;
        monoScale = 1.0f / static_cast<float>(c);
        reset();
    }

    void reset() noexcept {
        detector.reset();
        for (auto& bank : banks) bank.reset();
        sampleClock = 0;
        trackCounter = 0;
        for (auto& slot : slots) slot = Slot{};
        for (auto& range : detector.exclusions) range = typename Detector::ExclusionRange{};
    }

    // One frame of activeChannels samples.
    void processFrame(const float* in, float* out) noexcept {
        float sum = 0.0f;
        std::size_t c = 0;
        if constexpr (MaxChannels >= 2) {
            if (activeChannels == 2) { // both banks side by side; the same results
                Bank::processPair(banks[0], banks[1], in, out);
                c = 2;
                sum = (sum + out[0]) + out[1];
            }
        }
        for (; c < activeChannels; ++c) {
            out[c] = banks[c].processSample(in[c]);
            sum += out[c];
        }
        ++sampleClock;
        if (detectorReady.load(std::memory_order_relaxed))
            listen(sum);
    }

    // frames frames, one buffer per active channel (in and out may be the
    // same): the outputs and the state of processFrame over each frame in
    // turn, bit for bit. The controller moves notches only through their
    // targets, which a bank reads at its next update, and reads a bank only
    // when it tracks its slots; so between those points the banks run ahead
    // over the stretch and the detector then hears it sample by sample.
    void processBlock(const float* const* in, float* const* out, std::size_t frames) noexcept {
        const bool ready = detectorReady.load(std::memory_order_relaxed);
        for (std::size_t at = 0; at < frames;) {
            std::size_t n = frames - at;
            for (std::size_t c = 0; c < activeChannels; ++c) n = std::min(n, banks[c].samplesBeforeUpdate());
            if (ready)
                n = std::min<std::uint64_t>(n, trackCounter + 1 >= trackInterval ? 1 : trackInterval - trackCounter);
            const float* from[MaxChannels];
            float* to[MaxChannels];
            for (std::size_t c = 0; c < activeChannels; ++c) {
                from[c] = in[c] + at;
                to[c] = out[c] + at;
            }
            std::size_t c = 0;
            if constexpr (MaxChannels >= 2) {
                if (activeChannels == 2) {
                    Bank::processPairRun(banks[0], banks[1], from, to, n, wideBanks);
                    c = 2;
                }
            }
            for (; c < activeChannels; ++c) banks[c].processRun(from[c], to[c], n);
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (std::size_t k = 0; k < activeChannels; ++k) sum += to[k][i];
                ++sampleClock;
                if (ready)
                    listen(sum);
            }
            at += n;
        }
    }

    void admit(float hz, float depthDb) noexcept {
        if (!(hz > 0.0f) || !(depthDb > 0.0f))
            return;
        std::size_t chosen = SlotCount;
        for (std::size_t i = 0; i < SlotCount && chosen == SlotCount; ++i) {
            const Slot& s = slots[i];
            if (s.active && std::fabs(std::log2(hz / std::max(1.0f, s.frequencyHz))) <= settings.sameSlotOctaves)
                chosen = i;
        }
        for (std::size_t i = 0; i < SlotCount && chosen == SlotCount; ++i)
            if (!slots[i].active)
                chosen = i;
        bool takeover = false;
        if (chosen == SlotCount) {
            chosen = 0;
            for (std::size_t i = 1; i < SlotCount; ++i)
                if (slots[i].lastSeen <= slots[chosen].lastSeen)
                    chosen = i;
            takeover = true;
        }

        Slot& slot = slots[chosen];
        if (!slot.active || takeover) {
            // A taken-over slot is a new howl: it inherits neither the old
            // depth, nor its age, nor its strong-hold time.
            slot.created = sampleClock;
            slot.depthDb = 0.0f;
            slot.lastStrong = 0;
        }
        slot.frequencyHz = hz;
        slot.lastSeen = sampleClock;
        if (depthDb > settings.strongDepthDb)
            slot.lastStrong = sampleClock;
        slot.active = true;
        slot.depthDb = std::max(slot.depthDb, depthDb);
        retarget(chosen);
        publishExclusions();
    }

    void trackSlots() noexcept {
        const float step = std::max(0.0f, settings.releaseDbPerSecond) * trackIntervalSeconds;
        for (std::size_t i = 0; i < SlotCount; ++i) {
            Slot& slot = slots[i];
            if (!slot.active)
                continue;
            if (amount <= 0.0f) {
                dropSlot(i);
                continue;
            }
            const bool expired = maxAgeSamples > 0 && sampleClock - slot.created > maxAgeSamples;
            float measured = 0.0f;
            if (detector.loud && !expired) {
                // Add back what the notch cuts now, so a howl held down by its
                // own notch still measures as strong.
                const auto& notch = banks[0].notches[i];
                const float p = detector.prominenceAtFrequency(slot.frequencyHz) + notch.mix * notch.depthDb;
                if (std::isfinite(p))
                    measured = depthFor(p);
            }
            if (measured > settings.strongDepthDb)
                slot.lastStrong = sampleClock;
            // The strong floor holds only after a strong measurement of this
            // slot's own howl (lastStrong 0 means never, not "at clock 0").
            const bool strongSinceTaken = slot.lastStrong >= slot.created && slot.lastStrong > 0;
            const float floor = !expired && strongHoldSamples > 0 && strongSinceTaken &&
                                        sampleClock - slot.lastStrong <= strongHoldSamples
                                    ? settings.strongDepthDb
                                    : 0.0f;
            if (measured >= slot.depthDb) {
                slot.depthDb = measured;
                slot.lastSeen = sampleClock;
            } else if (sampleClock - slot.lastSeen > holdSamples) {
                slot.depthDb = std::max({slot.depthDb - step, floor, measured});
            }
            if (slot.depthDb < settings.dropDepthDb)
                dropSlot(i);
            else
                retarget(i);
        }
    }

    void publishExclusions() noexcept {
        const float k = static_cast<float>(Window) / detector.settings.sampleRate;
        const float r = std::exp2(detector.settings.exclusionOctaves);
        for (std::size_t i = 0; i < SlotCount; ++i) {
            const Slot& s = slots[i];
            auto& range = detector.exclusions[i];
            if (s.active && std::isfinite(s.frequencyHz) && s.frequencyHz > 0.0f)
                range = {k * s.frequencyHz / r, k * s.frequencyHz * r};
            else
                range = typename Detector::ExclusionRange{};
        }
    }

    Settings settings{};
    Detector detector{};
    Bank banks[MaxChannels]{};
    std::size_t channelCount = 1;
    std::size_t activeChannels = 1;
    float monoScale = 1.0f;
    std::atomic<bool> detectorReady{true}; // read by the idle poll
    Slot slots[SlotCount]{};
    std::uint64_t sampleClock = 0;
    std::uint64_t holdSamples = 0;
    std::uint64_t strongHoldSamples = 0;
    std::uint64_t maxAgeSamples = 0;
    std::uint64_t trackInterval = 32;
    std::uint64_t trackCounter = 0;
    float trackIntervalSeconds = 32.0f / 48000.0f;
    float amount = 1.0f;
    bool wideBanks = false; // both banks in one AVX2 vector in processBlock (the same bits)

private:
    // The detector's share of one frame: sum is the frame's filtered channels added in order.
    void listen(float sum) noexcept {
        const bool confirmed = detector.processSample(sum * monoScale);
        if (confirmed && amount > 0.0f)
            admit(detector.candidateHz, depthFor(detector.prominenceDb));
        if (++trackCounter >= trackInterval) {
            trackCounter = 0;
            trackSlots();
        }
    }

    std::uint64_t samplesFor(float seconds) const {
        const double samples = static_cast<double>(seconds) * static_cast<double>(settings.sampleRate);
        if (!(samples >= 0.0))
            return 0; // NaN
        if (samples >= 1.8e19)
            return UINT64_MAX; // an endless time stays endless
        return static_cast<std::uint64_t>(samples);
    }

    // Depth asked for by a prominence p: 0.8 dB per dB above the threshold.
    float depthFor(float p) const noexcept {
        if (!std::isfinite(p))
            return 0.0f;
        const float d = (p - detector.settings.prominenceThresholdDb) * detector.settings.depthPerDb;
        return std::min(std::max(d, 0.0f), settings.maxDepthDb);
    }

    // Aims notch i of every bank at slot i, scaled by the amount; frequencies
    // outside a bank's range keep the slot but get no cut.
    void retarget(std::size_t i) noexcept {
        const float hz = slots[i].frequencyHz;
        const float target = slots[i].depthDb * amount;
        const bool usable = !std::isinf(hz) && std::isfinite(target) && target > 0.0f;
        for (auto& bank : banks) {
            auto& notch = bank.notches[i];
            const auto& b = bank.settings;
            if (!usable) {
                notch.targetDepthDb = 0.0f;
            } else if (b.minFrequencyHz <= hz && hz <= b.maxFrequencyHz && hz < b.sampleRate * 0.5f) {
                const float cap = hz < b.lowRegionHz ? std::min(b.lowRegionMaxDepthDb, b.maxDepthDb) : b.maxDepthDb;
                notch.targetHz = hz;
                notch.targetDepthDb = std::min(cap, target);
            } else {
                notch.targetDepthDb = 0.0f;
            }
        }
    }

    void dropSlot(std::size_t i) noexcept {
        slots[i] = Slot{};
        for (auto& bank : banks) bank.notches[i].targetDepthDb = 0.0f;
        publishExclusions();
    }
};

} // namespace brackmoore::dsp

#pragma once
// Meter sender: the audio thread measures each block's peak and average
// level and queues one small record per block; the main thread transmits the
// queued records to the editor control with the record's tag.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "iplug/IEditorDelegate.h"

namespace iplug {

// Lock-free single-producer single-consumer queue of plain records.
template <typename T, int N>
class ISPSCQueue {
public:
    bool push(const T& item) noexcept {
        const auto w = mWrite.load(std::memory_order_relaxed);
        const auto next = (w + 1) % (N + 1);
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mItems[w] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    bool pop(T& item) noexcept {
        const auto r = mRead.load(std::memory_order_relaxed);
        if (r == mWrite.load(std::memory_order_acquire))
            return false;
        item = mItems[r];
        mRead.store((r + 1) % (N + 1), std::memory_order_release);
        return true;
    }

private:
    std::array<T, N + 1> mItems{};
    std::atomic<int> mWrite{0};
    std::atomic<int> mRead{0};
};

// The record: control tag, channel count, channel offset, then per channel
// the peak and the average amplitude (20 bytes for one channel).
template <int MAXNC>
struct ISenderData {
    int32_t ctrlTag = -1;
    int32_t nChans = MAXNC;
    int32_t chanOffset = 0;
    float vals[MAXNC * 2] = {};
};

enum class EPeakAvgMode { kRMS, kMeanAbs };

template <int MAXNC = 1, int QUEUE_SIZE = 64>
class IPeakAvgSender {
public:
    using Data = ISenderData<MAXNC>;
    static_assert(sizeof(ISenderData<1>) == 20, "one-channel meter record is 20 bytes");

    IPeakAvgSender(double minThresholdDb = -90.0, EPeakAvgMode mode = EPeakAvgMode::kRMS, float windowSizeMs = 5.f,
                   float attackTimeMs = 1.f, float decayTimeMs = 100.f, float peakHoldTimeMs = 500.f)
        : mThreshold(static_cast<float>(std::pow(10.0, minThresholdDb / 20.0))), mMode(mode), mWindowMs(windowSizeMs),
          mAttackMs(attackTimeMs), mDecayMs(decayTimeMs), mHoldMs(peakHoldTimeMs) {}

    // Main thread, never while ProcessBlock runs: times to samples, window cleared.
    // The new window exists before its length is recorded, so a failed
    // allocation leaves the sender as it was.
    void Reset(double sampleRate) {
        const double sr = std::isfinite(sampleRate) ? std::clamp(sampleRate, 1.0, 1e7) : 1.0;
        const int windowSamples = std::max(1, static_cast<int>(mWindowMs * 0.001 * sr));
        std::vector<float> window(static_cast<size_t>(windowSamples) * MAXNC, 0.f);
        mWindow.swap(window);
        mWindowSamples = windowSamples;
        mAttackCoef = coefficient(mAttackMs, sr);
        mDecayCoef = coefficient(mDecayMs, sr);
        mHoldSamples = static_cast<int>(mHoldMs * 0.001 * sr);
        mChannels = {};
    }

    // Audio thread: measures one block and queues its record.
    template <typename SampleType>
    void ProcessBlock(SampleType** inputs, int nFrames, int ctrlTag, int nChans = MAXNC, int chanOffset = 0) noexcept {
        if (mWindow.empty() || nFrames <= 0)
            return;
        Data d;
        d.ctrlTag = ctrlTag;
        d.nChans = std::clamp(nChans, 1, MAXNC);
        d.chanOffset = chanOffset;
        bool audible = false;
        for (int c = 0; c < d.nChans; ++c) {
            Channel& ch = mChannels[c];
            float* window = mWindow.data() + static_cast<size_t>(c) * mWindowSamples;
            const SampleType* in = inputs[chanOffset + c];
            for (int i = 0; i < nFrames; ++i) {
                float x = static_cast<float>(in[i]);
                if (!std::isfinite(x))
                    x = 0.f;
                const float a = std::fabs(x);
                const float contribution = mMode == EPeakAvgMode::kRMS ? a * a : a;
                ch.windowSum += contribution - window[ch.windowPos];
                window[ch.windowPos] = contribution;
                if (++ch.windowPos >= mWindowSamples)
                    ch.windowPos = 0;
                const float mean = std::max(0.f, ch.windowSum / mWindowSamples);
                const float avg = mMode == EPeakAvgMode::kRMS ? std::sqrt(mean) : mean;
                ch.average += (avg - ch.average) * (avg > ch.average ? mAttackCoef : mDecayCoef);
                if (a >= ch.peak) {
                    ch.peak = a;
                    ch.holdLeft = mHoldSamples;
                } else if (ch.holdLeft > 0) {
                    --ch.holdLeft;
                } else {
                    ch.peak += (a - ch.peak) * mDecayCoef;
                }
            }
            d.vals[c * 2] = ch.peak;
            d.vals[c * 2 + 1] = ch.average;
            audible = audible || ch.peak > mThreshold || ch.average > mThreshold;
        }
        // Below the threshold one last record lets the meter fall; then nothing.
        if (audible || mWasAudible)
            mQueue.push(d);
        mWasAudible = audible;
    }

    // Main thread: every queued record as control message 0 to its own tag.
    void TransmitData(IEditorDelegate& dlg) {
        Data d;
        while (mQueue.pop(d)) dlg.SendControlMsgFromDelegate(d.ctrlTag, kUpdateMessage, sizeof(Data), &d);
    }

    static constexpr int kUpdateMessage = 0;

private:
    struct Channel {
        float windowSum = 0.f;
        int windowPos = 0;
        float average = 0.f;
        float peak = 0.f;
        int holdLeft = 0;
    };
    static float coefficient(float ms, double sr) {
        return static_cast<float>(1.0 - std::exp(-1.0 / std::max(1.0, ms * 0.001 * sr)));
    }

    float mThreshold;
    EPeakAvgMode mMode;
    float mWindowMs, mAttackMs, mDecayMs, mHoldMs;
    int mWindowSamples = 0;
    float mAttackCoef = 1.f, mDecayCoef = 1.f;
    int mHoldSamples = 0;
    std::vector<float> mWindow;
    std::array<Channel, MAXNC> mChannels{};
    bool mWasAudible = false;
    ISPSCQueue<Data, QUEUE_SIZE> mQueue;
};

} // namespace iplug

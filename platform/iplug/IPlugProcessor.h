#pragma once
// The audio half of the framework: processing values the wrapper keeps up to
// date, and the two audio hooks.

namespace iplug {

using sample = double;

enum ERoute { kInput = 0, kOutput = 1 };

struct ITimeInfo {
    double mSamplePos = 0.; // host project position in samples
    double mTempo = 120.;
    double mPPQPos = 0.;
    int mNumerator = 4;
    int mDenominator = 4;
    bool mTransportIsRunning = false;
    bool mTransportLoopEnabled = false;
};

class IPlugProcessor {
public:
    static constexpr int kMaxChannels = 2;

    IPlugProcessor() = default;
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;
    virtual ~IPlugProcessor() = default;

    // Audio thread. One 64-bit array per channel (kMaxChannels of them; the
    // unconnected ones are zeros in and scratch out); nFrames may be 0.
    // The default passes the input through. Overrides are noexcept: a throw
    // terminates here rather than unwinding into the host.
    virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames) noexcept;
    // Main thread, never during ProcessBlock: after setup-processing and when
    // processing is switched off.
    virtual void OnReset() {}

    double GetSampleRate() const noexcept { return mSampleRate; }
    int GetBlockSize() const noexcept { return mBlockSize; }
    int NChannelsConnected(ERoute route) const noexcept { return mConnected[route]; }
    bool IsChannelConnected(ERoute route, int channel) const noexcept {
        return channel >= 0 && channel < mConnected[route];
    }
    // Channels the framework holds buffers for.
    int MaxNChannels(ERoute) const noexcept { return kMaxChannels; }
    int GetLatency() const noexcept { return mLatency; }
    bool GetRealtime() const noexcept { return mRealtime; }
    const ITimeInfo& GetTimeInfo() const noexcept { return mTimeInfo; }
    double GetSamplePos() const noexcept { return mTimeInfo.mSamplePos; }
    bool GetTransportIsRunning() const noexcept { return mTimeInfo.mTransportIsRunning; }

protected:
    double mSampleRate = 0.;
    int mBlockSize = 0;
    int mConnected[2] = {0, 0};
    int mLatency = 0;
    bool mRealtime = true;
    ITimeInfo mTimeInfo;
};

} // namespace iplug

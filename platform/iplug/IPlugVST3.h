#pragma once
// The VST3 wrapper: one object that is at once the component, the audio
// processor and the edit controller of a single-component effect, and the
// editor's delegate.
//
// Parameter IDs equal parameter indices; the wrapper adds its own host-side
// "Bypass" parameter (kBypassParamID, flagged kIsBypass) that passes audio
// through without calling ProcessBlock. The state is SerializeState followed
// by a little-endian int32 bypass word (1 = on).
//
// Main-thread idle: OnIdle runs from a 20 ms timer on the host's
// Linux::IRunLoop, taken from the host context given to initialize or, when
// that has none, from the first editor window's plug frame. Without a run
// loop nothing calls OnIdle.

#include <atomic>
#include <memory>
#include <vector>

#include "iplug/IPlugProcessor.h"
#include "iplug/IPluginBase.h"
#include "vst3/attributes.h"
#include "vst3/channelcontext.h"
#include "vst3/component.h"
#include "vst3/controller.h"
#include "vst3/processor.h"
#include "vst3/runloop.h"

namespace iplug {

namespace detail {

// IComponent and IEditController share the names setState/getState for two
// different states; these adapters give each its own name.
class ComponentSide : public Steinberg::Vst::IComponent {
public:
    Steinberg::tresult setState(Steinberg::IBStream* state) final { return setProcessorState(state); }
    Steinberg::tresult getState(Steinberg::IBStream* state) final { return getProcessorState(state); }

protected:
    virtual Steinberg::tresult setProcessorState(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult getProcessorState(Steinberg::IBStream* state) = 0;
};

class ControllerSide : public Steinberg::Vst::IEditController {
public:
    Steinberg::tresult setState(Steinberg::IBStream* state) final { return setControllerState(state); }
    Steinberg::tresult getState(Steinberg::IBStream* state) final { return getControllerState(state); }

protected:
    virtual Steinberg::tresult setControllerState(Steinberg::IBStream* state) = 0;
    virtual Steinberg::tresult getControllerState(Steinberg::IBStream* state) = 0;
};

class IdleTimer;

} // namespace detail

class IPlugVST3 : public IPluginBase,
                  public IPlugProcessor,
                  public detail::ComponentSide,
                  public Steinberg::Vst::IAudioProcessor,
                  public detail::ControllerSide,
                  public Steinberg::Vst::ChannelContext::IInfoListener,
                  public Steinberg::Vst::IProcessContextRequirements,
                  public Steinberg::Vst::IConnectionPoint {
public:
    // 'bpas'; outside the plug-in's own 0..NParams()-1.
    static constexpr Steinberg::Vst::ParamID kBypassParamID = 0x62706173;
    static constexpr int kIdleIntervalMs = 20;

    IPlugVST3(const InstanceInfo& info, const Config& config);
    ~IPlugVST3() override;

    // The instance as the generic interface createInstance hands out
    // (its IAudioProcessor).
    Steinberg::FUnknown* GetUnknown() { return static_cast<Steinberg::Vst::IAudioProcessor*>(this); }

    // FUnknown
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // IPluginBase (both the component's and the controller's)
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult terminate() override;

    // IComponent
    Steinberg::tresult getControllerClassId(Steinberg::TUID classId) override;
    Steinberg::tresult setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                  Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                      Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                   Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult setActive(Steinberg::TBool state) override;

    // IAudioProcessor
    Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    Steinberg::tresult getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                         Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 getLatencySamples() override;
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // Realtime or main thread, by the host's choice.
    Steinberg::tresult setProcessing(Steinberg::TBool state) noexcept override;
    // Audio thread: automation, then the transport, then the audio.
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) noexcept override;
    Steinberg::uint32 getTailSamples() override;

    // IEditController
    Steinberg::tresult setComponentState(Steinberg::IBStream* state) override;
    Steinberg::int32 getParameterCount() override;
    Steinberg::tresult getParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                             Steinberg::Vst::String128 string) override;
    Steinberg::tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    // ChannelContext::IInfoListener
    Steinberg::tresult setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

    // IProcessContextRequirements
    Steinberg::uint32 getProcessContextRequirements() override;

    // IConnectionPoint: messages from the host (or a peer) reach OnHostMessage.
    Steinberg::tresult connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult notify(Steinberg::Vst::IMessage* message) override;

    // Main thread: a message sent to the connection point. The answer may be
    // written into the message's attributes. Default: kNotImplemented.
    virtual Steinberg::tresult OnHostMessage(Steinberg::Vst::IMessage* message) { return Steinberg::kNotImplemented; }

    // Editor delegate: host gestures. Main thread.
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool PopupHostContextMenuForParam(int paramIdx, float x, float y) override;
    void* OpenWindow(void* parentWindow, Steinberg::Linux::IRunLoop* runLoop) override;

    // Host gestures outside the editor. Nested begins reach the host once;
    // an end without a begin does nothing.
    void BeginInformHostOfParamChange(int paramIdx);
    void InformHostOfParamChange(int paramIdx, double normalizedValue);
    void EndInformHostOfParamChange(int paramIdx);

    // The host's component handler (null until the host sets one).
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const { return mComponentHandler; }
    // The host context given to initialize (null outside initialize/terminate).
    Steinberg::FUnknown* GetHostContext() const { return mHostContext; }
    Steinberg::Linux::IRunLoop* GetRunLoop() const { return mRunLoop; }

    bool GetBypassed() const noexcept { return mBypassed.load(std::memory_order_relaxed); }

    // Instances alive in this process (a leak check for tests and hosts).
    static int LiveInstances() { return sLiveInstances.load(); }

    // The host's channel (track) information, as last given.
    const WDL_String& GetChannelContextName() const { return mChannelName; }
    int GetChannelContextIndex() const { return mChannelIndex; }
    // 0xAARRGGBB; 0 when the host gave none.
    Steinberg::uint32 GetChannelContextColor() const { return mChannelColor; }

    // The run loop's timer: hands automation seen by the processor to the
    // editor and OnParamChangeUI, then calls OnIdle.
    void OnTimer();

protected:
    Steinberg::tresult setProcessorState(Steinberg::IBStream* state) override;
    Steinberg::tresult getProcessorState(Steinberg::IBStream* state) override;
    Steinberg::tresult setControllerState(Steinberg::IBStream* state) override;
    Steinberg::tresult getControllerState(Steinberg::IBStream* state) override;

private:
    // The parameter a host's id names; null for the bypass id and anything else out of range.
    IParam* paramById(Steinberg::Vst::ParamID id) {
        return id < static_cast<Steinberg::Vst::ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
    }

    struct ParamUpdate {
        int index;
        double normalized;
    };
    // Audio thread -> main thread, single producer, single consumer.
    class UpdateQueue {
    public:
        static constexpr int kCapacity = 1024;
        bool push(const ParamUpdate& u) noexcept;
        bool pop(ParamUpdate& u) noexcept;

    private:
        ParamUpdate mItems[kCapacity] = {};
        std::atomic<unsigned> mHead{0}, mTail{0};
    };

    void attachRunLoop(Steinberg::Linux::IRunLoop* runLoop);
    void detachRunLoop();
    void releaseHostObjects();
    void allocateBuffers(int frames);
    bool isAllowedIO(int nIn, int nOut) const;

    // The three steps of process, audio thread.
    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes) noexcept;
    void readProcessContext(const Steinberg::Vst::ProcessContext* ctx) noexcept;
    void processAudio(Steinberg::Vst::ProcessData& data) noexcept;

    static inline std::atomic<int> sLiveInstances{0};
    std::atomic<Steinberg::uint32> mRefCount{1};
    int mInitCount = 0;
    Steinberg::FUnknown* mHostContext = nullptr;
    Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    detail::IdleTimer* mIdleTimer = nullptr;

    std::vector<std::pair<int, int>> mAllowedIO;
    int mBusChannels = 2;
    bool mActive = false;
    bool mProcessing = false;
    std::atomic<bool> mBypassed{false};
    std::vector<int> mGestureDepth;

    int mBufferFrames = 0;
    std::vector<sample> mBufferStore;
    sample* mInPtrs[kMaxChannels] = {};
    sample* mOutPtrs[kMaxChannels] = {};
    Steinberg::int64 mFallbackSamplePos = 0;
    UpdateQueue mFromProcessor;

    WDL_String mChannelName;
    int mChannelIndex = 0;
    Steinberg::uint32 mChannelColor = 0;
};

} // namespace iplug

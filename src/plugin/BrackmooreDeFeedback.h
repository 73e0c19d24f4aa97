#pragma once
// The plug-in: one object per host instance, at once the VST3 component,
// its audio processor and its edit controller.

#include <atomic>
#include <cstdint>
#include <functional>

#include "iplug/IPlugVST3.h"
#include "plugin/EParams.h"

class BrackmooreDeFeedback : public iplug::IPlugVST3 {
public:
    explicit BrackmooreDeFeedback(const iplug::InstanceInfo& info);
    ~BrackmooreDeFeedback() override;

    void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

    // Binds the editor's saturation knob and its readout to the parameter the
    // "BEEF Knob" selects. Nothing while no editor is open.
    void bindBeefKnobToSelection();

    // Test seam: run by the constructor once the parameters are declared; a
    // throw from it fails the construction as any constructor step would.
    static inline std::function<void()> constructionProbe;

    // The process-wide counter instances take their analysis slot from.
    static inline std::atomic<uint32_t> gAnalysisSlots{0};

    // Accent colour index 0..5 (5 follows the host's track colour).
    std::atomic<int32_t> accent{5};
    std::atomic<bool> accentChanged{false};
    const uint64_t instanceNumber;
    bool applyingFactoryPreset = false;
    // The editor width in points the state reader last took from a chunk; 0 = none.
    int32_t storedEditorWidth = 0;
    // The last platform window scale seen while an editor existed.
    float cachedPlatformScale = 1.0f;
    // 0 automatic channel handling, 1 left input channel only.
    std::atomic<int32_t> inputMode{0};
};

#pragma once
// The plug-in: one object per host instance, at once the VST3 component,
// its audio processor and its edit controller.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "iplug/IPlugVST3.h"
#include "plugin/EParams.h"
#include "presets/PresetFormat.h"

class BrackmooreDeFeedback : public iplug::IPlugVST3 {
public:
    explicit BrackmooreDeFeedback(const iplug::InstanceInfo& info);
    ~BrackmooreDeFeedback() override;

    void OnParentWindowResize(int width, int height) override;
    void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
    bool ConstrainEditorResize(int& width, int& height) const override;
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

    // Editor size and scale (main thread).
    float editorScale() const;
    float platformScale() const;
    void applyEditorScale(float scale);
    // A size in points from a state chunk becomes the size the editor opens at.
    void applyStoredEditorSize(int width, int height);
    iplug::igraphics::IGraphics* makeEditorGraphics();

    // Applies the parameter values stored between start and end; returns
    // start plus 8 times the number of values taken.
    int unserializeParameters(const iplug::IByteChunk& chunk, int start, int end);

    // Binds the editor's saturation knob and its readout to the parameter the
    // "BEEF Knob" selects. Nothing while no editor is open.
    void bindBeefKnobToSelection();

    // Current preset (main thread): the preset bar's operations.
    std::vector<std::string> presetNames() const;
    void savePresetAs(const std::string& name);
    void loadPresetNamed(const std::string& name);
    void applyPreset(const brackmoore::presets::SavedPreset& preset, bool factory);
    void loadFactoryPresetNamed(const std::string& name);
    void deletePresetNamed(const std::string& name);
    void takePresetSnapshot();
    void notePresetDrift();
    std::vector<double> parameterValues() const;
    // Preset operations a host reaches through the connection point.
    Steinberg::tresult OnHostMessage(Steinberg::Vst::IMessage* message) override;

    std::string presetName;
    bool presetIsFactory = false;
    std::vector<double> presetSnapshot;
    bool presetModified = false;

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

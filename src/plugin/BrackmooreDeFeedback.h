#pragma once
// The plug-in: one object per host instance, at once the VST3 component,
// its audio processor and its edit controller.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "igraphics/IGraphicsStructs.h"
#include "iplug/IPlugVST3.h"
#include "iplug/WDL_String.h"
#include "log/DetectionLog.h"
#include "params/EParams.h"
#include "plugin/host/HostGlue.h"
#include "presets/Preferences.h"
#include "presets/PresetFormat.h"

namespace brackmoore::plugin {
class AudioPath;

// What the status line is built from, read once per idle tick.
struct StatusInputs {
    std::int32_t notchCount = 0;
    float notchFrequencyHz = 0.0f;
    bool prepareFailed = false;
    bool detectorReady = true;
    std::string modelStatus;
    std::int32_t channelPathMode = 0;
};

// The editor's status line for those values.
std::string statusLineText(const StatusInputs& in);
} // namespace brackmoore::plugin

namespace brackmoore::updates {
class UpdateCheck;
class UpdateWorker;
} // namespace brackmoore::updates

namespace brackmoore::editor {
struct EditorBindings;
} // namespace brackmoore::editor

class BrackmooreDeFeedback : public iplug::IPlugVST3 {
public:
    explicit BrackmooreDeFeedback(const iplug::InstanceInfo& info);
    ~BrackmooreDeFeedback() override;

    void OnParentWindowResize(int width, int height) override;
    void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
    bool ConstrainEditorResize(int& width, int& height) const override;
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
    void OnIdle() override;
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    void OnReset() override;
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) noexcept override;

    // Editor size and scale (main thread).
    float editorScale() const;
    float platformScale() const;
    void applyEditorScale(float scale);
    // A size in points from a state chunk becomes the size the editor opens at.
    void applyStoredEditorSize(int width, int height);
    iplug::igraphics::IGraphics* makeEditorGraphics();
    // Builds the editor on a context without controls (the toolkit's layout
    // function, and the idle poll's rebuild after an accent change).
    void layoutEditor(iplug::igraphics::IGraphics& ui);
    // What one build reads from this object, and the editor's hooks into it.
    brackmoore::editor::EditorBindings editorBindings();

    // Applies the parameter values stored between start and end; returns
    // start plus 8 times the number of values taken.
    int unserializeParameters(const iplug::IByteChunk& chunk, int start, int end);

    // Binds the editor's saturation knob and its readout to the parameter the
    // "BEEF Knob" selects. Nothing while no editor is open.
    void bindBeefKnobToSelection();

    // Host glue (main thread).
    void trackLabel(WDL_String& out) const;
    bool trackColour(int& red, int& green, int& blue) const;
    iplug::igraphics::IColor resolvedAccent(int alpha) const;
    int accentIndex() const { return accent.load(); }
    void setAccentIndex(int index);
    void setInputMode(int mode);
    void markProjectModified();

    // Reads the DE-BLEED model from the bundle; construction only.
    void loadBandGainWeights();
    // The preferences file into `preferences` and the log switch, and back.
    void loadPreferences();
    void savePreferences();

    // Current preset (main thread): the preset bar's operations.
    std::vector<std::string> presetNames() const;
    void savePresetAs(const std::string& name);
    void loadPresetNamed(const std::string& name);
    void applyPreset(const brackmoore::presets::SavedPreset& preset, bool factory);
    void loadFactoryPresetNamed(const std::string& name);
    // False when no user preset of that name was there to delete, or it could not be.
    bool deletePresetNamed(const std::string& name);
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
    // The host track colour last followed, 0xRRGGBB; -1 = none.
    int32_t dawColour = -1;
    const uint64_t instanceNumber;
    // REAPER's extension and its track functions, bound by initialize.
    brackmoore::plugin::HostGlue hostGlue;
    WDL_String lastTrackLabel;
    bool applyingFactoryPreset = false;
    // The editor width in points the state reader last took from a chunk; 0 = none.
    int32_t storedEditorWidth = 0;
    // The last platform window scale seen while an editor existed.
    float cachedPlatformScale = 1.0f;
    // Declared before the check so that it is released after it: its hook
    // holds its own reference, so the check outlives a run in progress.
    std::unique_ptr<brackmoore::updates::UpdateWorker> updateWorker;
    std::shared_ptr<brackmoore::updates::UpdateCheck> updateCheck;
    // The title's full rectangle, saved by every build for the title-clipping hook.
    iplug::igraphics::IRECT titleRect;
    std::atomic<bool> diagnosticLogEnabled{false};
    std::string modelStatus = "no model loaded";
    brackmoore::plugin::Preferences preferences;
    WDL_String lastStatusText;
    // 0 automatic channel handling, 1 left input channel only.
    std::atomic<int32_t> inputMode{0};
    // Closed after the audio path that pushes into it is gone.
    brackmoore::plugin::DetectionLog detectionLog;
    // Every DSP stage, ramp, meter sender and telemetry value of the audio
    // thread; on the heap, the stages are large.
    std::unique_ptr<brackmoore::plugin::AudioPath> audio;

private:
    void rebuildEditor(iplug::igraphics::IGraphics& ui);
    void snapshotParameters(double* values) const noexcept;
};

#include "plugin/BrackmooreDeFeedback.h"

#include <algorithm>

#include "editor/ControlTags.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "os/AppSupportPath.h"
#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"
#include "plugin/audio/AudioPath.h"
#include "plugin/audio/BleedModelLoading.h"
#include "presets/SupportFolder.h"
#include "updates/UpdateCheck.h"
#include "updates/UpdateWorker.h"

using namespace brackmoore::plugin;
namespace updates = brackmoore::updates;

namespace {

// The first update check waits this long (plus the worker's random spread),
// so that opening a project never waits for the network.
constexpr std::int64_t kFirstUpdateCheckDelayMs = 4000;

updates::Config updateConfig() {
    updates::Config config;
    config.product = "tamberly";
    config.version = kVersionText;
    config.directory = updates::updatesDirectory(iplug::AppSupportPath());
    config.url = updates::kFeedUrl;
    return config;
}

} // namespace

BrackmooreDeFeedback::BrackmooreDeFeedback(const iplug::InstanceInfo& info)
    : iplug::IPlugVST3(info, makeConfig()), instanceNumber(gAnalysisSlots.fetch_add(1)),
      audio(std::make_unique<AudioPath>(instanceNumber, outputGuardFromEnvironment(), detectionLog,
                                        diagnosticLogEnabled, inputMode)) {
    // The idle poll hands the meter records to these controls.
    audio->meterTags = {kCtrlTagInputMeter, kCtrlTagOutputMeter};
    updateCheck = std::make_shared<updates::UpdateCheck>(updateConfig());
    updateWorker = std::make_unique<updates::UpdateWorker>(kFirstUpdateCheckDelayMs, updates::updateHook(updateCheck));
    declareParameters(*this);
    if (constructionProbe)
        constructionProbe();
    loadBandGainWeights();
    loadPreferences();
    mMakeGraphicsFunc = [this] { return makeEditorGraphics(); };
    mLayoutFunc = [this](iplug::igraphics::IGraphics* ui) { layoutEditor(*ui); };
}

// Members go in reverse order: the audio path, then the log (its file is
// closed), then the check and the worker, which is stopped and joined.
// An editor the host never closed goes first: its controls hold hooks into
// the members below.
BrackmooreDeFeedback::~BrackmooreDeFeedback() { CloseWindow(); }

void BrackmooreDeFeedback::loadBandGainWeights() {
    BleedModelLoad load = loadBundledBleedModel(GetBundleID());
    modelStatus = std::move(load.status);
    // A failed read leaves whatever the gate had (nothing, at construction).
    if (load.weights)
        audio->installBleedWeights(std::move(load.weights));
}

void BrackmooreDeFeedback::loadPreferences() {
    preferences.load(brackmoore::files::preferencesFile());
    diagnosticLogEnabled.store(preferences.logging);
}

void BrackmooreDeFeedback::savePreferences() {
    preferences.logging = diagnosticLogEnabled.load();
    preferences.save(brackmoore::files::preferencesFile());
}

void BrackmooreDeFeedback::OnParamChangeUI(int paramIdx, iplug::EParamSource) {
    if (paramIdx == kBeefKnob)
        bindBeefKnobToSelection();
}

void BrackmooreDeFeedback::bindBeefKnobToSelection() {
    iplug::igraphics::IGraphics* ui = GetUI();
    if (!ui)
        return;
    const int selected = GetParam(kBeefKnob)->Int() == 1 ? kTopSaturation : kSaturation;
    const double normalized = std::clamp(GetParam(selected)->GetNormalized(), 0., 1.);
    for (int tag : {kCtrlTagSaturationKnob, kCtrlTagSaturationValue}) {
        if (auto* control = ui->GetControlWithTag(tag)) {
            control->SetParamIdx(selected, 0);
            control->SetValueFromDelegate(normalized, 0);
            control->SetDirty(false);
        }
    }
}

void BrackmooreDeFeedback::snapshotParameters(double* values) const noexcept {
    for (int i = 0; i < kNumParams; ++i) values[i] = GetParam(i)->Value();
}

void BrackmooreDeFeedback::OnReset() {
    double params[kNumParams];
    snapshotParameters(params);
    PrepareInfo prepare;
    prepare.sampleRate = GetSampleRate();
    prepare.maxBlockSize = GetBlockSize();
    prepare.heldInputChannels = MaxNChannels(iplug::kInput);
    audio->prepare(params, prepare);
}

void BrackmooreDeFeedback::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) noexcept {
    // One reading of every parameter per block: the chain sees one consistent set.
    double params[kNumParams];
    snapshotParameters(params);
    BlockInfo block;
    block.nIn = NChannelsConnected(iplug::kInput);
    block.nOut = NChannelsConnected(iplug::kOutput);
    block.samplePosition = GetSamplePos();
    block.transportRunning = GetTransportIsRunning();
    audio->processBlock(inputs, outputs, nFrames, params, block);
}

// The main thread's 20 ms look at the running plug-in: window scale, preset
// drift, track colour and title, meters and telemetry for the editor, the
// diagnostic log's writes and the status line. Reads the audio thread only
// through atomics and lock-free queues.

#include <algorithm>

#include "editor/ControlTags.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IStockControls.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/audio/AudioPath.h"
#include "editor/Accents.h"
#include "editor/EditorLayout.h"
#include "presets/SupportFolder.h"

using namespace brackmoore::plugin;
using iplug::igraphics::IGraphics;
using iplug::igraphics::ITextControl;

namespace {

constexpr int kStatusTextLimit = 64;

ITextControl* textControl(IGraphics* ui, int tag) {
    return ui ? dynamic_cast<ITextControl*>(ui->GetControlWithTag(tag)) : nullptr;
}

const char* pathSuffix(std::int32_t mode) {
    switch (mode) {
    case 1: return " \xC2\xB7 stereo";
    case 2: return " \xC2\xB7 mono path";
    case 3: return " \xC2\xB7 left channel only";
    default: return "";
    }
}

} // namespace

std::string brackmoore::plugin::statusLineText(const StatusInputs& in) {
    WDL_String text;
    const float hz = in.notchFrequencyHz;
    if (in.notchCount > 0 && (hz >= 1000.0f || (hz > 0.0f && hz < 1000.0f))) {
        if (hz >= 1000.0f)
            text.SetFormatted(kStatusTextLimit, "notching %.2f kHz", static_cast<double>(hz) / 1000.0);
        else
            text.SetFormatted(kStatusTextLimit, "notching %.0f Hz", static_cast<double>(hz));
        if (in.notchCount >= 2)
            text.AppendFormatted(kStatusTextLimit, " and %d more", static_cast<int>(in.notchCount - 1));
    } else if (in.prepareFailed || !in.detectorReady) {
        text.Set("SAMPLE RATE TOO LOW FOR FEEDBACK DETECTION: de-feedback inactive", kStatusTextLimit);
    } else {
        text.Set(in.modelStatus.c_str());
        text.Append(pathSuffix(in.channelPathMode));
    }
    return text.Str();
}

void BrackmooreDeFeedback::OnIdle() {
    IGraphics* ui = GetUI();
    if (ui)
        cachedPlatformScale = ui->GetPlatformWindowScale();

    notePresetDrift();

    if (accent.load() == kDawColourAccent) {
        const std::int32_t colour = hostGlue.trackColourPacked(channelContextOf(*this));
        if (colour != dawColour) {
            dawColour = colour;
            accentChanged.store(true);
        }
    }

    if (accentChanged.exchange(false) && ui)
        rebuildEditor(*ui);

    WDL_String label;
    trackLabel(label);
    if (!(label == lastTrackLabel)) {
        lastTrackLabel = label;
        if (ITextControl* title = textControl(ui, kCtrlTagTitle))
            title->SetStr(label.Empty() ? brackmoore::editor::kProductTitle : label.Get());
    }

    // Without an editor these sends go nowhere; the meter queues still drain.
    audio->inputMeterSender.TransmitData(*this);
    audio->outputMeterSender.TransmitData(*this);
    SendControlValueFromDelegate(kCtrlTagBleedReduction, static_cast<double>(audio->bleedReductionMeter.load()));
    SendControlValueFromDelegate(kCtrlTagFeedbackReduction, static_cast<double>(audio->feedbackReductionMeter.load()));
    SendControlValueFromDelegate(kCtrlTagRideMeter, static_cast<double>(audio->rideMeter.load()));
    const float vocalLevel = audio->vocalLevelDb.load();
    SendControlMsgFromDelegate(kCtrlTagInputMeter, kMsgVocalLevel, static_cast<int>(sizeof vocalLevel), &vocalLevel);

    // While logging is off the ring keeps its events for a later switch-on.
    if (diagnosticLogEnabled.load())
        detectionLog.drainTo(brackmoore::files::logsDirectory());

    if (ITextControl* status = textControl(ui, kCtrlTagStatusLine)) {
        StatusInputs in;
        in.notchCount = audio->notchCount.load();
        in.notchFrequencyHz = audio->notchFrequencyHz.load();
        in.prepareFailed = audio->dspPrepareFailed.load();
        in.detectorReady = audio->notchController.detectorReady.load(std::memory_order_relaxed);
        in.modelStatus = modelStatus;
        in.channelPathMode = audio->channelPathMode.load(std::memory_order_relaxed);
        const std::string text = statusLineText(in);
        if (text != lastStatusText.Str()) {
            lastStatusText.Set(text.c_str());
            status->SetStr(text.c_str());
        }
    }
}

// After an accent change: the whole editor again, in the new colour, showing
// the current parameter values.
void BrackmooreDeFeedback::rebuildEditor(IGraphics& ui) {
    ui.RemoveAllControls();
    LayoutUI(&ui);
    for (int i = 0; i < NParams(); ++i)
        SendParameterValueFromDelegate(i, std::clamp(GetParam(i)->GetNormalized(), 0., 1.), true);
    ui.SetAllControlsDirty();
}

#include "plugin/BrackmooreDeFeedback.h"

#include <algorithm>

#include "editor/ControlTags.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"
#include "plugin/Parameters.h"
#include "plugin/PluginIdentity.h"

using namespace brackmoore::plugin;

BrackmooreDeFeedback::BrackmooreDeFeedback(const iplug::InstanceInfo& info)
    : iplug::IPlugVST3(info, makeConfig()), instanceNumber(gAnalysisSlots.fetch_add(1)) {
    declareParameters(*this);
    if (constructionProbe)
        constructionProbe();
    mMakeGraphicsFunc = [this] { return makeEditorGraphics(); };
}

BrackmooreDeFeedback::~BrackmooreDeFeedback() = default;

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

void BrackmooreDeFeedback::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs,
                                        int nFrames) {
    // Pass-through until the processing chain is wired in.
    for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
        if (nFrames > 0 && inputs[c] != outputs[c])
            std::copy(inputs[c], inputs[c] + nFrames, outputs[c]);
}

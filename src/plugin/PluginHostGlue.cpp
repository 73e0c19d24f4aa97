// The plug-in's side of the host glue: REAPER's extension bound at
// initialisation, track label and colour, accent, input mode, dirty mark.

#include "plugin/BrackmooreDeFeedback.h"
#include "editor/Accents.h"

using namespace brackmoore::plugin;

Steinberg::tresult BrackmooreDeFeedback::initialize(Steinberg::FUnknown* context) {
    hostGlue.bind(context);
    return iplug::IPlugVST3::initialize(context);
}

void BrackmooreDeFeedback::trackLabel(WDL_String& out) const {
    out.Set(hostGlue.trackLabel(channelContextOf(*this)).c_str());
}

bool BrackmooreDeFeedback::trackColour(int& red, int& green, int& blue) const {
    return hostGlue.trackColour(channelContextOf(*this), red, green, blue);
}

iplug::igraphics::IColor BrackmooreDeFeedback::resolvedAccent(int alpha) const {
    const int index = accent.load();
    int red = 0, green = 0, blue = 0;
    const bool hasColour = index == kDawColourAccent && trackColour(red, green, blue);
    return resolveAccent(index, alpha, hasColour, red, green, blue);
}

void BrackmooreDeFeedback::setAccentIndex(int index) { storeAccentIndex(accent, accentChanged, index); }

void BrackmooreDeFeedback::setInputMode(int mode) { inputMode.store(inputModeFor(mode), std::memory_order_relaxed); }

void BrackmooreDeFeedback::markProjectModified() { brackmoore::plugin::markProjectModified(GetComponentHandler()); }

#include "plugin/BrackmooreDeFeedback.h"

Steinberg::tresult BrackmooreDeFeedback::OnHostMessage(Steinberg::Vst::IMessage*) { return Steinberg::kNotImplemented; }

#include "plugin/BrackmooreDeFeedback.h"

std::vector<std::string> BrackmooreDeFeedback::presetNames() const { return {}; }
void BrackmooreDeFeedback::savePresetAs(const std::string&) {}
void BrackmooreDeFeedback::loadPresetNamed(const std::string&) {}
void BrackmooreDeFeedback::applyPreset(const brackmoore::presets::SavedPreset&, bool) {}
void BrackmooreDeFeedback::loadFactoryPresetNamed(const std::string&) {}
void BrackmooreDeFeedback::deletePresetNamed(const std::string&) {}
void BrackmooreDeFeedback::takePresetSnapshot() {}
void BrackmooreDeFeedback::notePresetDrift() {}
std::vector<double> BrackmooreDeFeedback::parameterValues() const { return {}; }

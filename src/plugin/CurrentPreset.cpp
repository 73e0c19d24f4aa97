// The current preset: which preset the preset bar shows, whether it is a
// factory preset, and whether a parameter has moved since it was saved or
// applied. Main thread only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "editor/EditorSize.h"
#include "igraphics/IGraphics.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/StateChunk.h"
#include "presets/FactoryPresets.h"
#include "presets/Files.h"
#include "presets/PresetStore.h"
#include "presets/SupportFolder.h"

using namespace brackmoore;
using brackmoore::offline::kPresetFormat;

namespace {

// Editor scales closer than this count as the same size, so applying a
// preset never nudges the window by a rounding step.
constexpr float kPresetScaleTolerance = 0.01f;

int32_t intAt(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + pos, sizeof v);
    return v;
}

// Only a chunk with our magic and a header version the reader knows is
// applied: anything else would let the reader's fallbacks reset the accent
// or read foreign bytes as parameter values.
bool isApplicableState(const std::vector<std::uint8_t>& state) {
    if (state.size() < 12 || intAt(state, 0) != plugin::kStateMagic)
        return false;
    const int32_t version = intAt(state, 4);
    return version >= 1 && version <= plugin::kStateVersion;
}

} // namespace

std::vector<std::string> BrackmooreDeFeedback::presetNames() const {
    std::vector<std::string> names;
    for (auto& preset : presets::listPresets(kPresetFormat, files::presetsDirectory()))
        names.push_back(std::move(preset.name));
    return names;
}

void BrackmooreDeFeedback::savePresetAs(const std::string& requestedName) {
    // The file stores line breaks as spaces; the current name must be the
    // one a later search by name finds.
    const std::string name = presets::storedPresetName(requestedName);
    const std::string previousName = presetName;
    const bool previousFactory = presetIsFactory;
    presetName = name;
    presetIsFactory = false;

    iplug::IByteChunk chunk;
    std::string error;
    if (!SerializeState(chunk) ||
        !presets::writePreset(kPresetFormat, files::presetsDirectory(), name, chunk.Bytes(), error)) {
        presetName = previousName;
        presetIsFactory = previousFactory;
        return;
    }
    takePresetSnapshot();
}

void BrackmooreDeFeedback::loadPresetNamed(const std::string& name) {
    const auto path = presets::presetPathForName(kPresetFormat, files::presetsDirectory(), name);
    if (path.empty())
        return;
    presets::SavedPreset preset;
    std::string error;
    if (!presets::readPreset(kPresetFormat, path, preset, error))
        return;
    applyPreset(preset, false);
}

void BrackmooreDeFeedback::loadFactoryPresetNamed(const std::string& name) {
    for (const auto& entry : offline::factoryPresets()) {
        if (entry.name == name) {
            applyPreset(entry, true);
            return;
        }
    }
}

void BrackmooreDeFeedback::applyPreset(const presets::SavedPreset& preset, bool factory) {
    if (!isApplicableState(preset.state))
        return;
    iplug::IByteChunk chunk;
    chunk.PutBytes(preset.state.data(), static_cast<int>(preset.state.size()));

    // A preset never changes the input mode: it belongs to the session, not
    // to the sound.
    const int32_t mode = inputMode.load(std::memory_order_relaxed);
    applyingFactoryPreset = factory;
    const int end = UnserializeState(chunk, 0);
    applyingFactoryPreset = false;
    inputMode.store(mode, std::memory_order_relaxed);
    if (end < 0)
        return;

    // Every begin before any value, every value before any end, then the
    // editor: hosts group the whole recall into one undo step that way.
    const int n = NParams();
    std::vector<double> normalized(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) normalized[i] = std::clamp(GetParam(i)->GetNormalized(), 0., 1.);
    for (int i = 0; i < n; ++i) BeginInformHostOfParamChange(i);
    for (int i = 0; i < n; ++i) SendParameterValueFromUI(i, normalized[i]);
    for (int i = 0; i < n; ++i) EndInformHostOfParamChange(i);
    for (int i = 0; i < n; ++i) SendParameterValueFromDelegate(i, normalized[i], true);

    if (!factory && storedEditorWidth > 0 && GetUI()) {
        const float target = static_cast<float>(storedEditorWidth) / editor::kCanvasWidth;
        if (std::fabs(target - editorScale()) > kPresetScaleTolerance)
            applyEditorScale(target);
    }

    presetName = preset.name;
    presetIsFactory = factory;
    takePresetSnapshot();
    if (auto* ui = GetUI())
        ui->SetAllControlsDirty();
}

bool BrackmooreDeFeedback::deletePresetNamed(const std::string& name) {
    const auto path = presets::presetPathForName(kPresetFormat, files::presetsDirectory(), name);
    if (path.empty())
        return false;
    std::string error;
    if (!files::deleteNamedFile(path, error))
        return false;
    if (name == presetName && !presetIsFactory) {
        presetName.clear();
        presetSnapshot.clear();
        presetModified = false;
    }
    return true;
}

void BrackmooreDeFeedback::takePresetSnapshot() {
    presetSnapshot = parameterValues();
    presetModified = false;
}

void BrackmooreDeFeedback::notePresetDrift() {
    if (presetName.empty() || presetModified)
        return;
    const std::vector<double> values = parameterValues();
    if (values.empty() || presetSnapshot.empty() || values.size() != presetSnapshot.size())
        return;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Relative above 1, absolute below: text entry and host round trips
        // move values by far less than this.
        const double tolerance = std::max(std::fabs(values[i]), 1.) * 1e-6;
        if (std::fabs(values[i] - presetSnapshot[i]) > tolerance) {
            presetModified = true;
            if (auto* ui = GetUI())
                ui->SetAllControlsDirty();
            return;
        }
    }
}

std::vector<double> BrackmooreDeFeedback::parameterValues() const {
    std::vector<double> values(static_cast<std::size_t>(NParams()));
    for (int i = 0; i < NParams(); ++i) values[i] = GetParam(i)->Value();
    return values;
}

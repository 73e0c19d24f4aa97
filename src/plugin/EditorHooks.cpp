// The plug-in's side of the editor: what each build reads from the plug-in
// and the hooks through which the settings menu and the preset bar reach it.
// Every hook captures this object, which outlives its editor. Main thread.

#include "editor/EditorLayout.h"
#include "igraphics/IGraphics.h"
#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/PluginIdentity.h"
#include "presets/FactoryPresets.h"

using brackmoore::editor::EditorBindings;

void BrackmooreDeFeedback::layoutEditor(iplug::igraphics::IGraphics& ui) {
    // A new status control starts with the model status; forgetting the text
    // last sent makes the next idle tick fill it, even when it is unchanged.
    lastStatusText.Set("");
    brackmoore::editor::layoutEditor(ui, editorBindings());
}

EditorBindings BrackmooreDeFeedback::editorBindings() {
    EditorBindings b;
    b.accent = resolvedAccent(255);
    b.trackLabel = lastTrackLabel.Get();
    b.modelStatus = modelStatus;
    b.updateCheck = updateCheck.get();
    b.titleRect = &titleRect;
    b.version = brackmoore::plugin::kVersionText;

    b.logGet = [this] { return diagnosticLogEnabled.load(); };
    b.logSet = [this](bool on) {
        diagnosticLogEnabled.store(on);
        savePreferences();
    };
    b.scaleGet = [this] { return editorScale(); };
    b.scaleSet = [this](float scale) { applyEditorScale(scale); };
    b.accentGet = [this] { return accentIndex(); };
    b.accentSet = [this](int index) {
        const int before = accentIndex();
        setAccentIndex(index);
        if (accentIndex() != before)
            markProjectModified();
    };
    b.inputGet = [this] { return inputMode.load(std::memory_order_relaxed); };
    b.inputSet = [this](int mode) {
        const int before = inputMode.load(std::memory_order_relaxed);
        setInputMode(mode);
        if (inputMode.load(std::memory_order_relaxed) != before)
            markProjectModified();
    };

    b.presets.names = [this] { return presetNames(); };
    b.presets.current = [this] { return presetName; };
    b.presets.load = [this](const std::string& name) { loadPresetNamed(name); };
    b.presets.saveAs = [this](const std::string& name) { savePresetAs(name); };
    b.presets.remove = [this](const std::string& name) { deletePresetNamed(name); };
    b.presets.modified = [this] { return presetModified; };
    b.presets.factoryNames = [] {
        std::vector<std::string> names;
        for (const auto& preset : brackmoore::offline::factoryPresets()) names.push_back(preset.name);
        return names;
    };
    b.presets.loadFactory = [this](const std::string& name) { loadFactoryPresetNamed(name); };
    b.presets.currentIsFactory = [this] { return presetIsFactory; };

    b.bindBeefKnob = [this] { bindBeefKnobToSelection(); };
    return b;
}

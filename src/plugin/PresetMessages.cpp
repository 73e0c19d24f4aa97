// User presets for a host without our editor: the messages of
// plugin/PresetMessageIds.h, answered by the component's connection point.

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "plugin/BrackmooreDeFeedback.h"
#include "plugin/PresetMessageIds.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetStore.h"
#include "presets/SupportFolder.h"
#include "vst3/attributes.h"
#include "vst3/strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using brackmoore::offline::kPresetFormat;
namespace presetmsg = brackmoore::plugin::presetmsg;

namespace {

// Longest name taken from a message, in UTF-16 units; far above any name a
// preset file can usefully carry.
constexpr int kMaxNameUnits = 4096;

bool stringAttribute(IAttributeList& attrs, const char* key, std::string& out) {
    std::vector<char16> buffer(kMaxNameUnits + 1, 0);
    if (attrs.getString(key, buffer.data(), static_cast<uint32>(buffer.size() * sizeof(char16))) != kResultOk)
        return false;
    buffer.back() = 0;
    out = strings::toUtf8(buffer.data(), static_cast<int>(buffer.size()));
    return true;
}

void setStringAttribute(IAttributeList& attrs, const char* key, const std::string& text) {
    std::vector<char16> text16(text.size() + 1, 0);
    strings::toUtf16(text, text16.data(), static_cast<int>(text16.size()));
    attrs.setString(key, text16.data());
}

tresult fail(IAttributeList& attrs, const std::string& why) {
    setStringAttribute(attrs, presetmsg::kError, why);
    return kResultFalse;
}

// The preset methods report nothing; whether one made a preset current is
// seen by starting from no current preset. Everything runs on the main
// thread, so no one sees the cleared name in between, and a failure puts
// the current preset back exactly as it was.
class CurrentPresetProbe {
public:
    explicit CurrentPresetProbe(BrackmooreDeFeedback& plug)
        : mPlug(plug), mName(plug.presetName), mFactory(plug.presetIsFactory), mSnapshot(plug.presetSnapshot),
          mModified(plug.presetModified) {
        mPlug.presetName.clear();
    }
    bool madeCurrent() const { return !mPlug.presetName.empty(); }
    void restore() {
        mPlug.presetName = mName;
        mPlug.presetIsFactory = mFactory;
        mPlug.presetSnapshot = mSnapshot;
        mPlug.presetModified = mModified;
    }

private:
    BrackmooreDeFeedback& mPlug;
    std::string mName;
    bool mFactory;
    std::vector<double> mSnapshot;
    bool mModified;
};

bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string whySaveFailed(const std::string& name) {
    const auto folder = brackmoore::files::presetsDirectory();
    if (folder.empty())
        return "no per-user data folder (set HOME or XDG_DATA_HOME)";
    const auto path =
        brackmoore::presets::presetPathForName(kPresetFormat, folder, brackmoore::presets::storedPresetName(name));
    if (path.empty())
        return "every file name for this preset is taken by other presets";
    return "could not write " + path.string();
}

std::string whyLoadFailed(const std::string& name) {
    const auto folder = brackmoore::files::presetsDirectory();
    const auto path = brackmoore::presets::presetPathForName(kPresetFormat, folder, name);
    if (!somethingAt(path))
        return "no preset of that name";
    brackmoore::presets::SavedPreset preset;
    std::string error;
    if (!brackmoore::presets::readPreset(kPresetFormat, path, preset, error))
        return error;
    return "the preset holds no state this plug-in can read";
}

} // namespace

tresult BrackmooreDeFeedback::OnHostMessage(IMessage* message) {
    if (!message || !message->getMessageID())
        return kInvalidArgument;
    const char* id = message->getMessageID();
    const bool save = std::strcmp(id, presetmsg::kSave) == 0;
    const bool load = std::strcmp(id, presetmsg::kLoad) == 0;
    const bool list = std::strcmp(id, presetmsg::kList) == 0;
    const bool remove = std::strcmp(id, presetmsg::kDelete) == 0;
    if (!save && !load && !list && !remove)
        return kNotImplemented;
    IAttributeList* attrs = message->getAttributes();
    if (!attrs)
        return kInvalidArgument;

    if (list) {
        const std::vector<std::string> names = presetNames();
        attrs->setInt(presetmsg::kCount, static_cast<int64>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i)
            setStringAttribute(*attrs, (presetmsg::kListItemPrefix + std::to_string(i)).c_str(), names[i]);
        const auto& factory = brackmoore::offline::factoryPresets();
        attrs->setInt(presetmsg::kFactoryCount, static_cast<int64>(factory.size()));
        for (std::size_t i = 0; i < factory.size(); ++i)
            setStringAttribute(*attrs, (presetmsg::kFactoryItemPrefix + std::to_string(i)).c_str(), factory[i].name);
        return kResultOk;
    }

    std::string name;
    if (!stringAttribute(*attrs, presetmsg::kName, name) || name.empty())
        return fail(*attrs, "the message names no preset");

    if (remove) {
        const auto path =
            brackmoore::presets::presetPathForName(kPresetFormat, brackmoore::files::presetsDirectory(), name);
        if (!somethingAt(path))
            return fail(*attrs, brackmoore::offline::findFactoryPreset(name) ? "factory presets cannot be deleted"
                                                                             : "no user preset of that name");
        if (!deletePresetNamed(name))
            return fail(*attrs, "could not delete " + path.string());
        return kResultOk;
    }

    if (save) {
        int64 replace = 1;
        if (attrs->getInt(presetmsg::kReplace, replace) == kResultOk && replace == 0 &&
            somethingAt(brackmoore::presets::presetPathForName(kPresetFormat, brackmoore::files::presetsDirectory(),
                                                               brackmoore::presets::storedPresetName(name))))
            return fail(*attrs, "a user preset of that name exists");
    }

    CurrentPresetProbe probe(*this);
    if (save) {
        savePresetAs(name);
        if (probe.madeCurrent())
            return kResultOk;
        probe.restore();
        return fail(*attrs, whySaveFailed(name));
    }
    loadPresetNamed(name);
    if (!probe.madeCurrent())
        loadFactoryPresetNamed(name);
    if (probe.madeCurrent()) {
        attrs->setInt(presetmsg::kFactory, presetIsFactory ? 1 : 0);
        return kResultOk;
    }
    probe.restore();
    return fail(*attrs, whyLoadFailed(name));
}

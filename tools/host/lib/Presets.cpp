#include "Presets.h"

#include "HostError.h"
#include "Message.h"

#include "plugin/PresetMessageIds.h"
#include "vst3/strings.h"

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace presetmsg = brackmoore::plugin::presetmsg;

namespace {

std::string stringAttribute(IAttributeList* attrs, const std::string& key) {
    std::vector<char16> buffer(4097, 0);
    if (attrs->getString(key.c_str(), buffer.data(), static_cast<uint32>(buffer.size() * sizeof(char16))) != kResultOk)
        return {};
    return strings::toUtf8(buffer.data(), static_cast<int>(buffer.size()));
}

std::vector<std::string> names(IAttributeList* attrs, const char* countKey, const char* prefix) {
    int64 count = 0;
    attrs->getInt(countKey, count);
    std::vector<std::string> out;
    for (int64 i = 0; i < count; ++i) out.push_back(stringAttribute(attrs, prefix + std::to_string(i)));
    return out;
}

// Sends one preset message; returns it (its attributes hold the answer).
// `doing` names the operation for the message of a refusal ("could not save").
IPtr<IMessage> send(PluginInstance& plugin, const char* id, const std::string& name, const std::string& doing,
                    int64 replace = -1) {
    auto point = IPtr<IConnectionPoint>::query(plugin.component());
    if (!point)
        throw HostError("preset: the plug-in offers no presets to the host (it has no connection point)");
    auto message = IPtr<IMessage>::adopt(new Message);
    message->setMessageID(id);
    if (!name.empty()) {
        std::vector<char16> name16(name.size() + 1, 0);
        strings::toUtf16(name, name16.data(), static_cast<int>(name16.size()));
        message->getAttributes()->setString(presetmsg::kName, name16.data());
    }
    if (replace >= 0)
        message->getAttributes()->setInt(presetmsg::kReplace, replace);
    const tresult r = point->notify(message.get());
    if (r == kResultOk)
        return message;
    if (r == kNotImplemented || r == kNoInterface || r == kInvalidArgument)
        throw HostError("preset: the plug-in offers no presets to the host");
    const std::string why = stringAttribute(message->getAttributes(), presetmsg::kError);
    throw HostError("preset: " + doing + " '" + name + "'" + (why.empty() ? "" : ": " + why));
}

} // namespace

PresetNames listPresets(PluginInstance& plugin) {
    auto message = send(plugin, presetmsg::kList, {}, "could not list");
    PresetNames list;
    list.user = names(message->getAttributes(), presetmsg::kCount, presetmsg::kListItemPrefix);
    list.factory = names(message->getAttributes(), presetmsg::kFactoryCount, presetmsg::kFactoryItemPrefix);
    return list;
}

bool loadPreset(PluginInstance& plugin, const std::string& name) {
    auto message = send(plugin, presetmsg::kLoad, name, "could not load");
    int64 factory = 0;
    message->getAttributes()->getInt(presetmsg::kFactory, factory);
    return factory == 1;
}

void savePreset(PluginInstance& plugin, const std::string& name, bool replace) {
    send(plugin, presetmsg::kSave, name, "could not save", replace ? 1 : 0);
}

void deletePreset(PluginInstance& plugin, const std::string& name) {
    send(plugin, presetmsg::kDelete, name, "could not delete");
}


} // namespace tamberly::host

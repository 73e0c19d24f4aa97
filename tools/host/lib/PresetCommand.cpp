#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "MemoryStream.h"
#include "Message.h"
#include "Session.h"

#include "plugin/PresetMessageIds.h"
#include "vst3/strings.h"

#include <cmath>
#include <cstdio>

namespace tamberly::host {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace presetmsg = brackmoore::plugin::presetmsg;

namespace {

std::string stringAttribute(IAttributeList* attrs, const char* key)
{
    std::vector<char16> buffer(4097, 0);
    if (attrs->getString(key, buffer.data(), static_cast<uint32>(buffer.size() * sizeof(char16))) != kResultOk)
        return {};
    return strings::toUtf8(buffer.data(), static_cast<int>(buffer.size()));
}

// Sends one preset message; returns the message (its attributes hold the answer).
IPtr<IMessage> sendPresetMessage(PluginInstance& plugin, const char* id, const std::string& name)
{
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
    tresult r = point->notify(message.get());
    if (r == kResultOk)
        return message;
    if (r == kNotImplemented || r == kNoInterface || r == kInvalidArgument)
        throw HostError("preset: the plug-in offers no presets to the host");
    std::string why = stringAttribute(message->getAttributes(), presetmsg::kError);
    throw HostError("preset: " + std::string(id == presetmsg::kSave ? "could not save" : "could not load") + " '" +
                    name + "'" + (why.empty() ? "" : ": " + why));
}

} // namespace

int runPreset(const std::vector<std::string>& argv)
{
    auto args = parseArgs(argv, {{"state-in"}, {"state-out"}, {"bundle"}}, 1, 2, "preset");
    const std::string action = args.positionals[0];
    const std::string name = args.positionals.size() > 1 ? args.positionals[1] : std::string();
    if (action != "save" && action != "load" && action != "list")
        throw UsageError("preset: expected save NAME, load NAME or list, got '" + action + "'");
    if (action == "list" && !name.empty())
        throw UsageError("preset: list takes no name");
    if (action != "list" && name.empty())
        throw UsageError("preset " + action + ": missing NAME");
    if (args.has("state-in") && action != "save")
        throw UsageError("preset " + action + ": --state-in belongs to 'preset save'");
    if (args.has("state-out") && action != "load")
        throw UsageError("preset " + action + ": --state-out belongs to 'preset load'");

    std::vector<char> stateIn;
    if (args.has("state-in"))
        stateIn = readBinaryFile(args.get("state-in"));

    Session session(args.get("bundle", defaultBundlePath()));
    PluginInstance& plugin = *session.plugin;

    if (action == "list") {
        auto message = sendPresetMessage(plugin, presetmsg::kList, {});
        int64 count = 0;
        message->getAttributes()->getInt(presetmsg::kCount, count);
        for (int64 i = 0; i < count; ++i)
            std::printf("%s\n", stringAttribute(message->getAttributes(), (presetmsg::kListItemPrefix + std::to_string(i)).c_str()).c_str());
        return 0;
    }
    if (action == "save") {
        if (args.has("state-in"))
            applyStateFile(plugin, args.get("state-in"), stateIn);
        sendPresetMessage(plugin, presetmsg::kSave, name);
        std::printf("saved preset '%s'\n", name.c_str());
        return 0;
    }
    sendPresetMessage(plugin, presetmsg::kLoad, name);
    if (args.has("state-out"))
        writeBinaryFile(args.get("state-out"), plugin.getState());
    std::printf("loaded preset '%s'\n", name.c_str());
    for (const auto& p : plugin.parameters()) {
        double value = plugin.controller()->getParamNormalized(p.id);
        if (std::abs(value - p.defaultNormalized) > 1e-9)
            std::printf("  %s = %s%s%s\n", p.title.c_str(), plugin.valueText(p.id, value).c_str(),
                        p.units.empty() ? "" : " ", p.units.c_str());
    }
    return 0;
}

} // namespace tamberly::host

#include "Args.h"
#include "Commands.h"
#include "HostError.h"
#include "MemoryStream.h"
#include "ParamValues.h"
#include "Paths.h"
#include "Presets.h"
#include "Session.h"
#include "presets/PresetFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamberly::host {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

int runPreset(const std::vector<std::string>& argv) {
    auto args = parseArgs(argv, {{"state-in"}, {"state-out"}, {"force", false}, {"bundle"}},
                          {"ACTION (list, save, load or delete)"}, {"NAME"}, "preset");
    const std::string action = args.positionals[0];
    const std::string name = args.positionals.size() > 1 ? args.positionals[1] : std::string();
    if (action != "save" && action != "load" && action != "list" && action != "delete")
        throw UsageError("preset: expected list, save NAME, load NAME or delete NAME, got '" + action + "'");
    if (action == "list" && !name.empty())
        throw UsageError("preset list: takes no name, got '" + name + "'");
    if (action != "list" && name.empty())
        throw UsageError("preset " + action + ": missing argument NAME (the preset's name)");
    if (args.has("state-in") && action != "save")
        throw UsageError("preset " + action + ": --state-in belongs to 'preset save'");
    if (args.has("force") && action != "save")
        throw UsageError("preset " + action + ": --force belongs to 'preset save'");
    if (args.has("state-out") && action != "load")
        throw UsageError("preset " + action + ": --state-out belongs to 'preset load'");
    if (args.has("state-out"))
        requireWritableFolder(args.get("state-out"));

    std::vector<char> stateIn;
    if (args.has("state-in"))
        stateIn = readBinaryFile(args.get("state-in"));

    Session session(args.get("bundle", defaultBundlePath()));
    PluginInstance& plugin = *session.plugin;

    if (action == "list") {
        const PresetNames names = listPresets(plugin);
        for (const auto& n : names.factory) std::printf("factory  %s\n", n.c_str());
        for (const auto& n : names.user) std::printf("user     %s\n", n.c_str());
        return 0;
    }
    if (action == "save") {
        const std::string stored = brackmoore::presets::storedPresetName(name);
        const PresetNames names = listPresets(plugin);
        if (contains(names.factory, stored))
            throw HostError("preset save: '" + stored + "' is a factory preset; choose another name");
        const bool exists = contains(names.user, stored);
        if (exists && !args.has("force"))
            throw HostError("preset save: a user preset '" + stored + "' exists; add --force to replace it");
        if (args.has("state-in"))
            applyStateFile(plugin, args.get("state-in"), stateIn);
        savePreset(plugin, name, args.has("force"));
        std::printf("%s user preset '%s'\n", exists ? "replaced" : "saved", stored.c_str());
        return 0;
    }
    if (action == "delete") {
        deletePreset(plugin, name);
        std::printf("deleted user preset '%s'\n", name.c_str());
        return 0;
    }
    const bool factory = loadPreset(plugin, name);
    std::printf("%s preset '%s' sets (the parameters not listed at their defaults):\n", factory ? "factory" : "user",
                name.c_str());
    printChangedSettings(plugin);
    if (args.has("state-out")) {
        writeBinaryFile(args.get("state-out"), plugin.getState());
        std::printf("wrote its state to %s\n", args.get("state-out").c_str());
    } else {
        std::printf("nothing was kept: add --state-out FILE for its state, or render with --preset NAME\n");
    }
    return 0;
}

} // namespace tamberly::host

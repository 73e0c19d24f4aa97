#pragma once
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "Module.h"
#include "Plugin.h"
#include "Wav.h"

#include <functional>
#include <memory>
#include <string>

namespace tamberly::host {

// Everything one command needs: the host objects, the loaded module and one
// instance of its (first) audio-effect class. Members are destroyed in reverse:
// the instance, then the module (ModuleExit, dlclose), then the host objects.
struct Session {
    explicit Session(const std::string& bundleDir);
    ~Session();

    HostApplication host;
    ComponentHandler handler;
    std::unique_ptr<PluginModule> module;
    ClassDescription cls;
    std::unique_ptr<PluginInstance> plugin;
};

// Hands the plug-in the state read from the file `path`. An empty file, or a
// state the plug-in refuses (set-state fails: it is no state of this plug-in,
// or it is damaged), stops the command with HostError.
void applyStateFile(PluginInstance& plugin, const std::string& path, const std::vector<char>& bytes);

struct RenderOptions {
    int blockSize = 512;
    // Called now and then with the frames done so far.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // Called after each block, once the run loop has caught up with it.
    std::function<void()> afterBlock;
};

// Runs audio through an instance already configured for its channel count and
// rate and switched on, block by block, with a playing transport, advancing the
// host's run loop by each block's duration. The result has the input's length,
// shifted back by the latency the plug-in reports.
Audio renderThrough(PluginInstance& plugin, RunLoop& runLoop, const Audio& input, const RenderOptions& options);

} // namespace tamberly::host

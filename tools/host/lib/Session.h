#pragma once
#include "ComponentHandler.h"
#include "HostApplication.h"
#include "Module.h"
#include "Plugin.h"
#include "Wav.h"

#include <cstdint>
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
    // The input's length in frames, for progress; 0 when not known.
    std::uint64_t totalFrames = 0;
    // Called after every block with the input frames done so far.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Called after each block, once the run loop has caught up with it.
    std::function<void()> afterBlock;
};

// Where a render takes its audio from and gives it to, a block at a time:
// pull fills up to `frames` frames of each channel and returns how many
// (0 at the end); push takes the rendered frames in order.
struct AudioStream {
    std::function<std::size_t(float* const* channels, std::size_t frames)> pull;
    std::function<void(const float* const* channels, std::size_t frames)> push;
};

// Runs audio through an instance already configured for its channel count and
// rate and switched on, block by block, with a playing transport, advancing the
// host's run loop by each block's duration. What is pushed has the input's
// length, shifted back by the latency the plug-in reports (the input is
// followed by that much silence). Returns the input frames rendered.
std::uint64_t renderStream(PluginInstance& plugin, RunLoop& runLoop, int channels, double sampleRate,
                           const AudioStream& stream, const RenderOptions& options);

// The same for audio held in memory.
Audio renderThrough(PluginInstance& plugin, RunLoop& runLoop, const Audio& input, const RenderOptions& options);

} // namespace tamberly::host

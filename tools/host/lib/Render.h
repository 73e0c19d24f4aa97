#pragma once
#include "ParamValues.h"
#include "Session.h"
#include "SoundFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamberly::host {

struct RenderRequest {
    std::string input, output;       // "-": standard input / output
    std::vector<std::string> params; // "NAME=VALUE"
    int blockSize = 512;
    std::string stateIn, stateOut;
    std::string preset; // applied after the state, before the params
    std::string bits;   // "16", "24", "32f"; empty for the format's default
    std::string bundle;
    bool quiet = false;           // no progress at all
    bool progress = false;        // progress even when stderr is no terminal
    bool doublePrecision = false; // hand the plug-in 64-bit buffers
    // Called once the state, the preset and the params are applied, before the first block.
    std::function<void(PluginInstance&)> onReady;
};

struct RenderResult {
    std::vector<ParamSetting> settings;
    std::uint64_t frames = 0;         // input frames rendered
    std::uint64_t promisedFrames = 0; // what a cut-short input's header promised, else 0
    std::uint64_t timerCalls = 0;
};

// Streams the input through a fresh instance into the output, a block at a
// time (and writes the state, when asked). Refuses to write over the input.
RenderResult renderFile(const RenderRequest& request);

} // namespace tamberly::host

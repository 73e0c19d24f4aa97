#pragma once
#include "ParamValues.h"
#include "Session.h"
#include "Wav.h"

#include <string>
#include <vector>

namespace tamberly::host {

struct RenderRequest {
    std::string input, output;
    std::vector<std::string> params; // "NAME=VALUE"
    int blockSize = 512;
    std::string stateIn, stateOut;
    std::string bundle;
    bool showProgress = true;
    bool doublePrecision = false; // hand the plug-in 64-bit buffers
};

struct RenderResult {
    Audio input, output;
    std::vector<ParamSetting> settings;
    std::uint64_t timerCalls = 0;
};

// Reads the input, renders it through a fresh instance and writes the output
// (and the state, when asked). Refuses to write over the input.
RenderResult renderFile(const RenderRequest& request);

} // namespace tamberly::host

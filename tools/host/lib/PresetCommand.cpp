#include "Args.h"
#include "Commands.h"
#include "HostError.h"

namespace tamberly::host {

int runPreset(const std::vector<std::string>& argv)
{
    parseArgs(argv, {{"state-in"}, {"state-out"}, {"bundle"}}, 1, 2, "preset");
    throw HostError("preset: the plug-in offers no presets to the host yet");
}

} // namespace tamberly::host

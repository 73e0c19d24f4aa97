#include "Args.h"
#include "Commands.h"
#include "HostError.h"

namespace tamberly::host {

int runEditor(const std::vector<std::string>& argv)
{
    parseArgs(argv, {{"png"}, {"scale"}, {"param", true, true}, {"click", true, true}, {"drag", true, true},
                     {"type", true, true}, {"bundle"}},
              0, 0, "editor");
    throw HostError("editor: the plug-in's view offers no headless rendering yet");
}

} // namespace tamberly::host

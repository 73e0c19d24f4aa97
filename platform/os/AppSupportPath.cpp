#include "os/AppSupportPath.h"

#include <cstdlib>

namespace iplug {

namespace {

bool isAbsolute(const char* text) { return text != nullptr && text[0] == '/'; }

} // namespace

std::string AppSupportPath() {
    // The XDG rules say a relative $XDG_DATA_HOME is invalid and is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(dataHome))
        return dataHome;

    const char* home = std::getenv("HOME");
    if (!isAbsolute(home))
        return {};
    std::string path = home;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/")
        return "/.local/share";
    return path + "/.local/share";
}

} // namespace iplug

#include "Paths.h"

#include "HostError.h"
#include "Text.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace tamberly::host {

namespace fs = std::filesystem;

bool samePath(const std::string& a, const std::string& b) {
    if (isStdStream(a) || isStdStream(b))
        return false;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec))
        return true;
    return fs::weakly_canonical(fs::absolute(a, ec), ec) == fs::weakly_canonical(fs::absolute(b, ec), ec);
}

void requireWritableFolder(const std::string& path) {
    if (isStdStream(path))
        return;
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw HostError("cannot write '" + path + "': the folder " + folder.string() + " does not exist");
    if (::access(folder.c_str(), W_OK) != 0)
        throw HostError("cannot write '" + path + "': the folder " + folder.string() + " is not writable");
}

std::string plainError(int errnum) { return lowerFirstLetter(std::strerror(errnum)); }

} // namespace tamberly::host

#pragma once
#include <string>

namespace tamberly::host {

// "-" stands for standard input or output.
inline bool isStdStream(const std::string& path) { return path == "-"; }

// A file as messages name it: "'path'", or "standard input" / "standard
// output" for "-", by which of the two it would be.
enum class StdStream { Input, Output };
inline std::string displayName(const std::string& path, StdStream which) {
    if (!isStdStream(path))
        return "'" + path + "'";
    return which == StdStream::Input ? "standard input" : "standard output";
}

// True when a and b name the same file, or would once the first is written.
bool samePath(const std::string& a, const std::string& b);

// Fails early, before a long render, when a file could not be written later.
void requireWritableFolder(const std::string& path);

// A system error number in plain words ("no such file or directory").
std::string plainError(int errnum);

} // namespace tamberly::host

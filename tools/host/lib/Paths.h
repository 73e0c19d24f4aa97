#pragma once
#include <string>

namespace tamberly::host {

// "-" stands for standard input or output.
inline bool isStdStream(const std::string& path) { return path == "-"; }

// True when a and b name the same file, or would once the first is written.
bool samePath(const std::string& a, const std::string& b);

// Fails early, before a long render, when a file could not be written later.
void requireWritableFolder(const std::string& path);

// A system error number in plain words ("no such file or directory").
std::string plainError(int errnum);

} // namespace tamberly::host

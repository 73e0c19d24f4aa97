#pragma once
#include <string>

namespace iplug {

// The user's per-user application data folder: on Linux the XDG data home,
// $XDG_DATA_HOME when it is set and absolute, else $HOME/.local/share.
// Empty when neither gives an absolute folder, so that callers never fall
// back to the process's current folder.
std::string AppSupportPath();

} // namespace iplug

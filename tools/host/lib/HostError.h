#pragma once
#include <stdexcept>
#include <string>

namespace tamberly::host {

// A failure the user can act on: the message is printed as is and the tool
// exits non-zero. UsageError means the command line itself was wrong.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UsageError : HostError {
    using HostError::HostError;
};

} // namespace tamberly::host

#pragma once
#include <cstdint>
#include <string>

namespace brackmoore::updates {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    bool valid = false;
};

// Exactly three numbers of 1 to 4 ASCII digits separated by single points.
Version parseVersion(const std::string& text);

// Whether `a` is a strictly later release than `b` (both valid).
bool isNewer(const Version& a, const Version& b);

} // namespace brackmoore::updates

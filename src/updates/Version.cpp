#include "updates/Version.h"

#include <tuple>

namespace brackmoore::updates {

Version parseVersion(const std::string& text) {
    Version version;
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t position = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (position >= text.size() || text[position] != '.')
                return {};
            ++position;
        }
        int digits = 0;
        std::uint32_t value = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            if (++digits > 4)
                return {};
            value = value * 10 + static_cast<std::uint32_t>(text[position] - '0');
            ++position;
        }
        if (digits == 0)
            return {};
        parts[i] = value;
    }
    if (position != text.size())
        return {};
    version.major = parts[0];
    version.minor = parts[1];
    version.patch = parts[2];
    version.valid = true;
    return version;
}

bool isNewer(const Version& a, const Version& b) {
    return std::tie(a.major, a.minor, a.patch) > std::tie(b.major, b.minor, b.patch);
}

} // namespace brackmoore::updates

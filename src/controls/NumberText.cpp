#include "controls/NumberText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace brackmoore::controls {

namespace {
// Made once, never freed: the process keeps it for its whole life.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
} // namespace

std::optional<double> readNumber(const char* text) {
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    const locale_t c = cLocale();
    const double v = c ? strtod_l(text, &end, c) : std::strtod(text, &end);
    if (end == text)
        return std::nullopt;
    return v;
}

std::string formatFixed(double value, int decimals, bool withSign) {
    // Wide enough for the largest double written out in full.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string out(buf, r.ec == std::errc() ? r.ptr : buf);
    if (withSign && (out.empty() || out.front() != '-'))
        out.insert(out.begin(), '+');
    return out;
}

} // namespace brackmoore::controls

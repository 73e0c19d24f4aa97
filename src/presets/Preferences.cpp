#include "presets/Preferences.h"

#include "presets/Files.h"

#include <cstdlib>
#include <string>

namespace brackmoore::plugin {

namespace {

// The written file is 79 bytes; anything far larger is not ours.
constexpr std::size_t kMaxPreferencesBytes = 64 * 1024;

} // namespace

std::string preferencesText(const Preferences& preferences) {
    std::string text = "# Tamberly preferences. Belongs to this machine, not to any project.\n";
    text += "logging=";
    text += preferences.logging ? "1" : "0";
    text += "\n";
    return text;
}

void Preferences::load(const std::filesystem::path& path) {
    try {
        const auto text = files::readRegularFile(path, kMaxPreferencesBytes);
        if (!text)
            return;
        std::size_t start = 0;
        while (start < text->size()) {
            std::size_t end = text->find('\n', start);
            if (end == std::string::npos)
                end = text->size();
            const std::string line = text->substr(start, end - start);
            start = end + 1;
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            if (line.compare(0, eq, "logging") == 0 && eq == 7)
                logging = std::strtol(line.c_str() + eq + 1, nullptr, 10) != 0;
        }
    } catch (...) {
        // Whatever was read before the failure stays.
    }
}

void Preferences::save(const std::filesystem::path& path) const {
    try {
        std::string error;
        files::replaceFile(path, preferencesText(*this), error);
    } catch (...) {}
}

} // namespace brackmoore::plugin

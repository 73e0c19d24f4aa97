#include "presets/PresetFormat.h"

#include "presets/Files.h"
#include "presets/PresetStore.h"

namespace fs = std::filesystem;

namespace brackmoore::presets {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

std::string presetText(const Format& format, const std::string& name, const std::vector<std::uint8_t>& state) {
    std::string text = format.header;
    text += "\nname=";
    text += storedPresetName(name);
    text += "\nstate=";
    text += toBase64(state);
    text += "\n";
    return text;
}

bool writePreset(const Format& format, const fs::path& folder, const std::string& name,
                 const std::vector<std::uint8_t>& state, std::string& error) {
    const std::string stored = storedPresetName(name);
    const fs::path path = presetPathForName(format, folder, stored);
    if (path.empty()) {
        // No usable folder, or every file name for this name is taken by
        // other presets: never fall back to one of their files.
        error = "could not write " + files::pathForName(folder, stored, format.extension, "Preset").string();
        return false;
    }
    return files::replaceFile(path, presetText(format, stored, state), error);
}

bool parsePreset(const Format& format, std::istream& in, SavedPreset& preset, std::string& error,
                 const std::string& label) {
    std::string line;
    if (!readLine(in, line) || line != format.header) {
        error = std::string("not an ") + format.product + " preset: " + label;
        return false;
    }

    preset.name.clear();
    preset.state.clear();
    preset.path.clear();
    bool stateFound = false;
    while (readLine(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        if (key == "name") {
            preset.name = line.substr(eq + 1);
        } else if (key == "state") {
            stateFound = fromBase64(line.substr(eq + 1), preset.state) && !preset.state.empty();
        }
    }
    if (stateFound)
        return true;
    error = "the preset has no readable state: " + label;
    return false;
}

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = bytes[i] << 16;
        if (rest == 2)
            v |= bytes[i + 1] << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

bool fromBase64(const std::string& text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t q = 0; q < text.size(); q += 4) {
        const bool last = q + 4 == text.size();
        int pads = 0;
        if (last && text[q + 3] == '=')
            pads = text[q + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int j = 0; j < 4; ++j) {
            int s = 0;
            if (j < 4 - pads) {
                s = sextet(text[q + static_cast<std::size_t>(j)]);
                if (s < 0)
                    return false;
            }
            v = (v << 6) | static_cast<std::uint32_t>(s);
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pads < 2)
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pads < 1)
            bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

} // namespace brackmoore::presets

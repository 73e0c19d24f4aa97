#pragma once
// The user preset file: a fixed first line, "name=" and "state=" lines, the
// plug-in state chunk in base64. Writing, parsing and base64 live here; the
// folder search and listing are in PresetStore.h.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace brackmoore::presets {

// A kind of preset file. The program has one: brackmoore::offline::kPresetFormat.
struct Format {
    const char* extension; // with its dot
    const char* header;    // the exact first line
    const char* product;   // the product word of the "not an " error text
};

// One preset in memory.
struct SavedPreset {
    std::string name;                // display name, UTF-8
    std::vector<std::uint8_t> state; // the plug-in state chunk
    std::filesystem::path path;      // the file it came from; empty for a factory preset
};

// The name as a preset stores it: every line feed and carriage return
// becomes a space. Saving applies it once, first, so the name written, the
// name searched and the name shown as current all agree.
// Header-only, so the command-line host applies the same rule without
// linking the preset code.
inline std::string storedPresetName(const std::string& name) {
    std::string stored = name;
    for (char& c : stored)
        if (c == '\n' || c == '\r')
            c = ' ';
    return stored;
}

// Writes the preset file for name into folder (replacing the file of the
// preset that bears that name, else taking a free file name).
// On failure: error = "could not write " + the path.
bool writePreset(const Format& format, const std::filesystem::path& folder, const std::string& name,
                 const std::vector<std::uint8_t>& state, std::string& error);

// The file text writePreset stores.
std::string presetText(const Format& format, const std::string& name, const std::vector<std::uint8_t>& state);

// Parses preset text. On success preset holds the name (possibly empty),
// the state (never empty) and an empty path. On failure error is
// "not an <product> preset: <label>" or
// "the preset has no readable state: <label>".
bool parsePreset(const Format& format, std::istream& in, SavedPreset& preset, std::string& error,
                 const std::string& label);

// RFC 4648 base64, standard alphabet, '=' padding, no line breaks.
std::string toBase64(const std::vector<std::uint8_t>& bytes);
bool fromBase64(const std::string& text, std::vector<std::uint8_t>& bytes);

} // namespace brackmoore::presets

#pragma once
#include <string>

namespace tamberly::host {

// ASCII letters lowered; every other byte (UTF-8 included) kept.
inline std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A system's or a library's message made to go on after a colon: its first
// letter lowered, unless the word starts with two capitals (an acronym).
inline std::string lowerFirstLetter(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace tamberly::host

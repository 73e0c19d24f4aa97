#pragma once
#include <string>

namespace tamberly::test {

// Turns a table case's text into a piece of a parameterised test's name: runs of
// letters and digits joined by single underscores, cut to 24 characters, "none"
// when nothing is left. The names ctest lists are built from this, so changing
// it renames those tests.
inline std::string nameWords(const std::string& s) {
    std::string w;
    for (char ch : s) {
        const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (keep)
            w += ch;
        else if (!w.empty() && w.back() != '_')
            w += '_';
    }
    while (!w.empty() && w.back() == '_') w.pop_back();
    return w.empty() ? std::string("none") : w.substr(0, 24);
}

} // namespace tamberly::test

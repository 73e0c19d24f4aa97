#pragma once
// UTF-8 <-> UTF-16 helpers for the VST3 string fields (String128 and friends).

#include <string>
#include <string_view>

#include "vst3/base.h"

namespace Steinberg::strings {

// Copies UTF-8 text into a zero-terminated UTF-16 buffer of `capacity` units,
// cutting it short (never inside a surrogate pair) when it does not fit.
inline void toUtf16(std::string_view utf8, char16* out, int capacity) {
    if (!out || capacity <= 0)
        return;
    int n = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) | (utf8[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            if (n + 2 >= capacity)
                break;
            cp -= 0x10000;
            out[n++] = static_cast<char16>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
        } else {
            if (n + 1 >= capacity)
                break;
            out[n++] = static_cast<char16>(cp);
        }
    }
    out[n] = 0;
}

// Reads a zero-terminated UTF-16 text of at most `capacity` units as UTF-8.
inline std::string toUtf8(const char16* in, int capacity = 1 << 20) {
    std::string s;
    if (!in)
        return s;
    for (int i = 0; i < capacity && in[i]; ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < capacity && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

// Copies a zero-terminated 8-bit text into a fixed field, always terminated.
inline void copyAscii(std::string_view text, char8* out, int capacity) {
    if (!out || capacity <= 0)
        return;
    size_t n = text.size() < static_cast<size_t>(capacity - 1) ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace Steinberg::strings

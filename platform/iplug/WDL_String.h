#pragma once
// A small growable text in the style the plug-in code expects. Lengths are in
// bytes and do not count the terminating zero: a maximum length of 64 keeps a
// 64-byte text whole.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

class WDL_String {
public:
    WDL_String() = default;
    explicit WDL_String(const char* text, int maxLength = 0) { Set(text, maxLength); }

    const char* Get() const { return mText.c_str(); }
    int GetLength() const { return static_cast<int>(mText.size()); }
    bool Empty() const { return mText.empty(); }
    const std::string& Str() const { return mText; }

    // maxLength > 0 keeps at most that many bytes of `text`.
    void Set(const char* text, int maxLength = 0) { mText.assign(text ? text : "", clip(text, maxLength)); }
    void Append(const char* text, int maxLength = 0) { mText.append(text ? text : "", clip(text, maxLength)); }
    void Clear() { mText.clear(); }

    // printf-style; the result is cut to at most maxLength bytes (<= 0: no limit).
    __attribute__((format(printf, 3, 4))) void SetFormatted(int maxLength, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        mText = format(maxLength, fmt, args);
        va_end(args);
    }
    // printf-style; at most maxLength bytes are appended (<= 0: no limit).
    __attribute__((format(printf, 3, 4))) void AppendFormatted(int maxLength, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        mText += format(maxLength, fmt, args);
        va_end(args);
    }

    bool operator==(const WDL_String& other) const { return mText == other.mText; }

private:
    static size_t clip(const char* text, int maxLength) {
        if (!text)
            return 0;
        size_t n = std::strlen(text);
        return (maxLength > 0 && n > static_cast<size_t>(maxLength)) ? maxLength : n;
    }
    static std::string format(int maxLength, const char* fmt, va_list args) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(nullptr, 0, fmt, copy);
        va_end(copy);
        if (n <= 0)
            return {};
        std::string s(static_cast<size_t>(n), '\0');
        std::vsnprintf(s.data(), s.size() + 1, fmt, args);
        if (maxLength > 0 && n > maxLength)
            s.resize(maxLength);
        return s;
    }

    std::string mText;
};

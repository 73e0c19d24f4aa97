// Pasting into the open text entry: unlike typing, control characters stay.

#include "igraphics/IGraphicsOverlay.h"

#include <algorithm>

namespace iplug::igraphics {

namespace {

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t NextCharBoundary(const std::string& s, size_t i) {
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && IsContinuationByte(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

int CharCount(const std::string& s) {
    return static_cast<int>(
        std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuationByte(static_cast<unsigned char>(c)); }));
}

} // namespace

void IGraphics::PasteText(const char* utf8) {
    if (!mEntry || !utf8)
        return;
    TextEntry& e = *mEntry;
    const size_t a = std::min(e.anchor, e.caret), b = std::max(e.anchor, e.caret);
    e.text.erase(a, b - a);
    e.caret = a;
    const std::string in(utf8);
    int count = CharCount(e.text);
    for (size_t i = 0; i < in.size() && count < e.maxChars; ++count) {
        const size_t next = NextCharBoundary(in, i);
        e.text.insert(e.caret, in, i, next - i);
        e.caret += next - i;
        i = next;
    }
    e.anchor = e.caret;
    MarkOverlayDirty(e.rect.GetPadded(1.f));
}

} // namespace iplug::igraphics

#include "updates/Json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace brackmoore::json {

std::optional<std::string> Value::string(const std::string& key) const {
    const Value* found = member(key);
    if (found == nullptr || found->kind != Kind::string)
        return std::nullopt;
    return found->text;
}

const Value* Value::member(const std::string& key) const {
    if (kind != Kind::object)
        return nullptr;
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

namespace detail {
namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the leading significant digit of a number the grammar
// accepted; decides whether an out-of-range value overflowed or underflowed.
// Saturates instead of overflowing on absurd exponents.
long long magnitudeOf(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    long long magnitude = 0;
    bool found = false;
    long long integerDigits = 0;
    while (p != last && isDigit(static_cast<unsigned char>(*p))) {
        if (!found && *p != '0') {
            found = true;
            integerDigits = 0;
        }
        if (found)
            ++integerDigits;
        ++p;
    }
    if (found)
        magnitude = integerDigits - 1;
    if (p != last && *p == '.') {
        ++p;
        long long index = 0;
        while (p != last && isDigit(static_cast<unsigned char>(*p))) {
            if (!found && *p != '0') {
                found = true;
                magnitude = -(index + 1);
            }
            ++index;
            ++p;
        }
    }
    if (!found)
        return std::numeric_limits<long long>::min() / 4; // zero
    long long exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        constexpr long long cap = 1'000'000'000'000LL;
        while (p != last && isDigit(static_cast<unsigned char>(*p))) {
            if (exponent < cap)
                exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent;
}

} // namespace

void Reader::skipWhitespace() {
    while (!atEnd()) {
        const unsigned char c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++position;
    }
}

std::optional<Value> Reader::document() {
    if (text == nullptr)
        return std::nullopt;
    Value root;
    if (!parse(root, 0))
        return std::nullopt;
    skipWhitespace();
    if (!atEnd())
        return std::nullopt;
    return root;
}

bool Reader::literal(const char* word) {
    const std::size_t length = std::strlen(word);
    if (text->size() - position < length)
        return false;
    if (text->compare(position, length, word) != 0)
        return false;
    position += length;
    return true;
}

bool Reader::parse(Value& out, int depth) {
    if (depth > kMaxDepth)
        return false;
    skipWhitespace();
    if (atEnd())
        return false;

    switch (peek()) {
    case '[': {
        out.kind = Value::Kind::array;
        ++position;
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++position;
            return true;
        }
        for (;;) {
            Value element;
            if (!parse(element, depth + 1))
                return false;
            out.items.push_back(std::move(element));
            skipWhitespace();
            if (atEnd())
                return false;
            const unsigned char c = peek();
            ++position;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }
    case '{': {
        out.kind = Value::Kind::object;
        ++position;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++position;
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (atEnd() || peek() != '"')
                return false;
            std::string key;
            if (!string(key))
                return false;
            skipWhitespace();
            if (atEnd() || peek() != ':')
                return false;
            ++position;
            Value member;
            if (!parse(member, depth + 1))
                return false;
            out.members.emplace_back(std::move(key), std::move(member));
            skipWhitespace();
            if (atEnd())
                return false;
            const unsigned char c = peek();
            ++position;
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
    }
    case '"': out.kind = Value::Kind::string; return string(out.text);
    case 't':
        out.kind = Value::Kind::boolean;
        out.flag = true;
        return literal("true");
    case 'f': out.kind = Value::Kind::boolean; return literal("false");
    case 'n': return literal("null");
    default: return number(out);
    }
}

bool Reader::number(Value& out) {
    const std::size_t start = position;
    auto digitAt = [this] { return !atEnd() && isDigit(peek()); };

    if (!atEnd() && peek() == '-')
        ++position;
    if (!digitAt())
        return false;
    if (peek() == '0') {
        ++position;
    } else {
        while (digitAt()) ++position;
    }
    if (!atEnd() && peek() == '.') {
        ++position;
        if (!digitAt())
            return false;
        while (digitAt()) ++position;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
        ++position;
        if (!atEnd() && (peek() == '+' || peek() == '-'))
            ++position;
        if (!digitAt())
            return false;
        while (digitAt()) ++position;
    }

    // from_chars is locale-independent: the point is always the separator.
    const char* first = text->data() + start;
    const char* last = text->data() + position;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: what the C library's
        // conversion gives, an infinity or a zero of the right sign.
        const bool negative = *first == '-';
        const double magnitude = magnitudeOf(first, last) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -magnitude : magnitude;
    } else if (result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    out.kind = Value::Kind::number;
    out.number = value;
    return true;
}

bool Reader::hex4(unsigned& out) {
    if (text->size() - position < 4)
        return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = peek();
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + digit;
        ++position;
    }
    out = value;
    return true;
}

void Reader::appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Reader::string(std::string& out) {
    if (atEnd() || peek() != '"')
        return false;
    ++position;
    for (;;) {
        if (atEnd())
            return false;
        const unsigned char b = peek();
        ++position;
        if (b == '"')
            return true;
        if (b < 0x20)
            return false;
        if (b != '\\') {
            out.push_back(static_cast<char>(b));
            continue;
        }
        if (atEnd())
            return false;
        const unsigned char e = peek();
        ++position;
        switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\x08'); break;
        case 'f': out.push_back('\x0C'); break;
        case 'n': out.push_back('\x0A'); break;
        case 'r': out.push_back('\x0D'); break;
        case 't': out.push_back('\x09'); break;
        case 'u': {
            unsigned cp = 0;
            if (!hex4(cp))
                return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return false; // lone low surrogate
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (text->size() - position < 2 || (*text)[position] != '\\' || (*text)[position + 1] != 'u')
                    return false;
                position += 2;
                unsigned low = 0;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                cp = 0x10000 + (cp - 0xD800) * 0x400 + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
        }
        default: return false;
        }
    }
}

} // namespace detail

std::optional<Value> parseDocument(const std::string& text) {
    detail::Reader reader{&text, 0};
    return reader.document();
}

std::string quote(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out.push_back(digits[b >> 4]);
                out.push_back(digits[b & 0x0F]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
    return out;
}

} // namespace brackmoore::json

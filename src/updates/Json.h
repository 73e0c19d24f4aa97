#pragma once
// A small strict JSON reader for the version feed and its cache file, and
// the quoting that writes a text back as a JSON string. Bad input never
// throws: it gives an empty result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brackmoore::json {

struct Value {
    enum class Kind : std::int32_t { null = 0, boolean = 1, number = 2, string = 3, array = 4, object = 5 };

    Kind kind = Kind::null;
    bool flag = false;
    double number = 0.0;
    std::string text;
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members; // document order, duplicates kept

    // The text of the first member named `key`, when that member is a string.
    std::optional<std::string> string(const std::string& key) const;
    // The first member named `key`, or null when there is none.
    const Value* member(const std::string& key) const;
};

namespace detail {

struct Reader {
    const std::string* text = nullptr;
    std::size_t position = 0;

    std::optional<Value> document();
    bool parse(Value& out, int depth);
    bool string(std::string& out);
    bool hex4(unsigned& out);
    static void appendUtf8(std::string& out, unsigned codePoint);

private:
    bool atEnd() const { return position >= text->size(); }
    unsigned char peek() const { return static_cast<unsigned char>((*text)[position]); }
    void skipWhitespace();
    bool literal(const char* word);
    bool number(Value& out);
};

} // namespace detail

// Nesting allowed below the root.
inline constexpr int kMaxDepth = 8;

// One complete document: a value followed by nothing but whitespace.
std::optional<Value> parseDocument(const std::string& text);

// The JSON string literal of `text`, quotes included.
std::string quote(const std::string& text);

} // namespace brackmoore::json

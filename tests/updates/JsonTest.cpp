#include "updates/Json.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using brackmoore::json::parseDocument;
using brackmoore::json::quote;
using brackmoore::json::Value;
using tamberly::test::nameWords;

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct DocumentCase {
    std::string text;
    bool valid;
};

class JsonDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(JsonDocument, AcceptsOnlyWellFormedDocuments) {
    const DocumentCase& c = GetParam();
    EXPECT_EQ(parseDocument(c.text).has_value(), c.valid) << "document: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonDocument,
    testing::Values(DocumentCase{"  {}\n", true}, DocumentCase{"[]", true}, DocumentCase{"0", true},
                    DocumentCase{" \t\r\n[1, 2.5, -3e2, true, false, null, \"x\", {\"a\": {}}] ", true},
                    DocumentCase{"", false}, DocumentCase{"   ", false}, DocumentCase{"{} {}", false},
                    DocumentCase{"{}x", false}, DocumentCase{"[1,]", false}, DocumentCase{"{\"a\":1,}", false},
                    DocumentCase{"{\"a\" 1}", false}, DocumentCase{"{a:1}", false}, DocumentCase{"[1 2]", false},
                    DocumentCase{"[", false}, DocumentCase{"{\"a\":1", false}, DocumentCase{"\"open", false},
                    // numbers
                    DocumentCase{"01", false}, DocumentCase{"1.", false}, DocumentCase{".5", false},
                    DocumentCase{"-", false}, DocumentCase{"1e", false}, DocumentCase{"1e+", false},
                    DocumentCase{"+1", false}, DocumentCase{"-01", false}, DocumentCase{"0x10", false},
                    DocumentCase{"1.5E-3", true}, DocumentCase{"-0", true}, DocumentCase{"1e400", true},
                    DocumentCase{"NaN", false}, DocumentCase{"Infinity", false}, DocumentCase{"1,5", false},
                    // literals
                    DocumentCase{"tru", false}, DocumentCase{"nul", false}, DocumentCase{"truex", false},
                    DocumentCase{"True", false},
                    // depth: eight levels below the root
                    DocumentCase{nested(9), true}, DocumentCase{nested(10), false},
                    DocumentCase{"{\"a\":" + nested(8) + "}", true}, DocumentCase{"{\"a\":" + nested(9) + "}", false},
                    // a scalar inside the innermost container is a level of its own
                    DocumentCase{"[[[[[[[[0]]]]]]]]", true}, DocumentCase{"[[[[[[[[[0]]]]]]]]]", false},
                    // only space, tab, line feed and carriage return may surround the value
                    DocumentCase{"{}\f", false}, DocumentCase{"{}\v", false}, DocumentCase{"\f{}", false},
                    DocumentCase{std::string("{}\0", 3), false}, DocumentCase{"{}\xc2\xa0", false},
                    // strings
                    DocumentCase{"\"a\tb\"", false}, DocumentCase{"\"a\nb\"", false},
                    DocumentCase{"\"a\\tb\\n\"", true}, DocumentCase{"\"\\x\"", false},
                    DocumentCase{"\"\\u12\"", false}, DocumentCase{"\"\\u12G4\"", false},
                    DocumentCase{"\"\\uDE00\"", false}, DocumentCase{"\"\\uD83D\"", false},
                    DocumentCase{"\"\\uD83Dx\"", false}, DocumentCase{"\"\\uD83D\\u0041\"", false},
                    DocumentCase{"\"\\uD83D\\uDE00\"", true}, DocumentCase{"\"\\", false},
                    DocumentCase{"\"\xff\xfe\"", true}),
    [](const testing::TestParamInfo<DocumentCase>& info) {
        return (info.param.valid ? "valid_" : "invalid_") + nameWords(info.param.text) + "_" +
               std::to_string(info.index);
    });

TEST(Json, NumbersConvertWithThePointAsSeparator) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"0", 0.0}, Case{"-12", -12.0}, Case{"1.5", 1.5}, Case{"2.5e3", 2500.0},
                          Case{"1E-2", 0.01}, Case{"123456789012", 123456789012.0}, Case{"1e-400", 0.0}}) {
        const auto value = parseDocument(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->kind, Value::Kind::number);
        EXPECT_EQ(value->number, c.value) << c.text;
    }
    EXPECT_TRUE(std::signbit(parseDocument("-0")->number));
    EXPECT_EQ(parseDocument("1e400")->number, HUGE_VAL);
    EXPECT_EQ(parseDocument("-1e400")->number, -HUGE_VAL);
    EXPECT_EQ(parseDocument("0.0000000001e400")->number, HUGE_VAL);
    EXPECT_EQ(parseDocument("1000000000e-400")->number, 0.0);
}

TEST(Json, EscapesDecodeToUtf8) {
    const auto value = parseDocument(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\uD83D\uDE00\u0000")");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->kind, Value::Kind::string);
    const std::string expected = std::string("\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") + '\0';
    EXPECT_EQ(value->text, expected);
}

TEST(Json, ObjectsKeepMembersInOrderWithDuplicates) {
    const auto value = parseDocument(R"({"b":1,"a":"first","a":"second","n":2})");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->members.size(), 4u);
    EXPECT_EQ(value->members[0].first, "b");
    EXPECT_EQ(value->members[2].second.text, "second");
    EXPECT_EQ(value->string("a"), "first");
    EXPECT_EQ(value->string("n"), std::nullopt);
    EXPECT_EQ(value->string("missing"), std::nullopt);

    // Only the first member of a name counts, even when it is not a string.
    EXPECT_EQ(parseDocument(R"({"a":1,"a":"x"})")->string("a"), std::nullopt);
    EXPECT_EQ(parseDocument(R"(["a"])")->string("a"), std::nullopt);
}

TEST(Json, ArraysKeepTheirElements) {
    const auto value = parseDocument(R"([true, false, null, [], {}])");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->items.size(), 5u);
    EXPECT_TRUE(value->items[0].flag);
    EXPECT_EQ(value->items[1].kind, Value::Kind::boolean);
    EXPECT_FALSE(value->items[1].flag);
    EXPECT_EQ(value->items[2].kind, Value::Kind::null);
    EXPECT_EQ(value->items[3].kind, Value::Kind::array);
    EXPECT_EQ(value->items[4].kind, Value::Kind::object);
}

TEST(Json, QuoteEscapesOnlyWhatItMust) {
    EXPECT_EQ(quote(std::string("a\n\x01")), "\"a\\n\\u0001\"");
    EXPECT_EQ(quote("/"), "\"/\"");
    EXPECT_EQ(quote("\"\\\r\t\b\f\x1f\x7f"), "\"\\\"\\\\\\r\\t\\u0008\\u000c\\u001f\x7f\"");
    EXPECT_EQ(quote(""), "\"\"");
}

TEST(Json, QuoteRoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (const std::string& text : {all, std::string("{\"feed\":\"x\"}\n"), std::string("\xF0\x9F\x98\x80 plain")}) {
        const auto value = parseDocument(quote(text));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->kind, Value::Kind::string);
        EXPECT_EQ(value->text, text);
    }
}

} // namespace

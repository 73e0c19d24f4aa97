// Numbers in the controls' texts: read as strtod reads them in the "C"
// locale, written as printf writes them there, whatever locale is set.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ControlsTestSupport1.h"
#include "controls/NumberText.h"

using brackmoore::controls::formatFixed;
using brackmoore::controls::readNumber;
using tamberly::test::controls_rig::CommaLocale;

namespace {

const char* const kTexts[] = {
    "-18 dB", "  \t-18.5", "+3",  "-2e1", "1e3x", "1e",        "1e+",        "1E-2dB",  ".5",      "5.",
    "-.e1",   "0x1p3",     "0x",  "0x.8", "inf",  "-Infinity", "nan",        "NaN(12)", "",        "   ",
    "abc",    "x12",       "- 5", "--5",  "+-5",  "1,5",       "\n\v\f\r 7", "1e999",   "-1e-999", "00012.50",
};

// strtod in the process's own locale, which must be "C" here.
std::optional<double> strtodReads(const char* text) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return std::nullopt;
    return v;
}

void expectSameAsStrtod(const std::optional<double>& ours, const std::optional<double>& reference, const char* text) {
    ASSERT_EQ(ours.has_value(), reference.has_value()) << '"' << text << '"';
    if (!ours)
        return;
    if (std::isnan(*reference))
        EXPECT_TRUE(std::isnan(*ours)) << '"' << text << '"';
    else
        EXPECT_EQ(*ours, *reference) << '"' << text << '"';
}

TEST(ReadNumber, ReadsWhatStrtodReadsInTheCLocale) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    for (const char* text : kTexts) expectSameAsStrtod(readNumber(text), strtodReads(text), text);
    EXPECT_FALSE(readNumber(nullptr));
}

TEST(ReadNumber, KeepsThePointUnderADecimalCommaLocale) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::vector<std::optional<double>> reference;
    for (const char* text : kTexts) reference.push_back(strtodReads(text));
    CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale installed";
    // The fault this guards against: the host's locale reads "-18.5" as -18.
    ASSERT_EQ(std::strtod("-18.5", nullptr), -18.0);
    for (size_t i = 0; i < std::size(kTexts); ++i) expectSameAsStrtod(readNumber(kTexts[i]), reference[i], kTexts[i]);
}

TEST(FormatFixed, WritesWhatPrintfWritesInTheCLocale) {
    struct Case {
        double value;
        int decimals;
        bool sign;
        const char* format;
    };
    const Case cases[] = {
        {-18.5, 1, false, "%.1f"},     {-20.0, 1, false, "%.1f"}, {0.25, 1, false, "%.1f"},  {-0.04, 1, false, "%.1f"},
        {-53.44999, 1, false, "%.1f"}, {-49.5, 0, false, "%.0f"}, {-80.0, 3, false, "%.3f"}, {6.0, 1, true, "%+.1f"},
        {0.0, 1, true, "%+.1f"},       {-12.0, 1, true, "%+.1f"}, {-0.0, 1, true, "%+.1f"},  {1e20, 1, false, "%.1f"},
    };
    auto printfWrites = [](const Case& c) {
        char buf[64];
        std::snprintf(buf, sizeof buf, c.format, c.value);
        return std::string(buf);
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals, c.sign), printfWrites(c)) << c.format << " " << c.value;
    CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_EQ(formatFixed(-18.5, 1), "-18.5");
    EXPECT_EQ(formatFixed(6.0, 1, true), "+6.0");
}

} // namespace

#include "Settings/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using Settings::ParseFloatText;
using Settings::ParseIntText;

struct IntCase {
    std::string text;
    std::optional<std::int32_t> expected;
};

TEST(SettingsNumberText, IntTexts) {
    const IntCase cases[] = {
        {"30ms", 30},
        {" 7", 7},
        {"\t\n\v\f\r 5", 5},
        {"0x10", 0},
        {"-1", -1},
        {"+12", 12},
        {"00012", 12},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"\xC2\xA0"
         "5",
         std::nullopt}, // only ASCII white space is skipped
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(ParseIntText(c.text), c.expected) << '"' << c.text << '"';
    }
}

struct FloatCase {
    std::string text;
    std::optional<std::uint32_t> bits; // nothing: the text cannot be parsed
};

constexpr std::uint32_t inf = 0x7F800000u;
constexpr std::uint32_t negative = 0x80000000u;

TEST(SettingsNumberText, FloatTexts) {
    const FloatCase cases[] = {
        {"0.1", 0x3DCCCCCDu},
        {"1.05", 0x3F866666u},
        {"  -2.5e-1xyz", 0xBE800000u},
        {"1,5", 0x3F800000u}, // the comma ends the number whatever the locale
        {".5", 0x3F000000u},
        {"5.", 0x40A00000u},
        {"1e", 0x3F800000u},
        {"1e+", 0x3F800000u},
        {"0", 0u},
        {"-0", negative},
        {"0e999999999", 0u},
        {"0.000000000000000000000000000000000000000000000000000000000000001e63", 0x3F800000u},
        {"1" + std::string(250, '0') + "e-250", 0x3F800000u},
        // Ties go to even; a non-zero digit far beyond the kept ones still breaks the tie.
        {"16777217", 0x4B800000u},
        {"16777219", 0x4B800002u},
        {"16777217." + std::string(250, '0') + "1", 0x4B800001u},
        // The longest prefix holds however many digits stand before a long exponent.
        {"0." + std::string(100001, '0') + "1e100050", std::nullopt}, // 1e48
        {"0." + std::string(100001, '0') + "1e100010", 0x4CBEBC20u}, // 1e8
        // Hexadecimal forms.
        {"0x1.8p1", 0x40400000u},
        {"0X1P-1", 0x3F000000u},
        {"0x.8", 0x3F000000u},
        {"0x", 0u},    // only the 0 counts
        {"0x.p1", 0u}, // likewise
        {"0x1p", 0x3F800000u},
        {"0x1.fffffep127", 0x7F7FFFFFu},
        {"0x1p-140", 0x00000200u}, // an exact subnormal is no range error
        // Words, any letter case; the longest one wins and the rest is ignored.
        {"inf", inf},
        {"INF", inf},
        {"-Infinity", inf | negative},
        {"infinit", inf},
        // Range: overflow, and results below the normal range that are not exact.
        {"3.4028235e38", 0x7F7FFFFFu},
        {"3.4028236e38", std::nullopt},
        {"1e40", std::nullopt},
        {"0x1.ffffffp127", std::nullopt},
        {"-1e40", std::nullopt},
        {"1.17549435e-38", 0x00800000u}, // rounds up to the smallest normal: not tiny
        // Below the smallest normal number at 24 bits, though rounded up to it at the subnormal step.
        {"1.17549431e-38", std::nullopt},
        {"1.17549432e-38", 0x00800000u},
        {"0x1.fffffep-127", std::nullopt},
        {"0x1.ffffffp-127", 0x00800000u}, // halfway: the tie goes to the smallest normal
        {"1.1754942e-38", std::nullopt},
        {"1e-40", std::nullopt},
        {"1e-50", std::nullopt},
        {"0x1.000001p-150", std::nullopt},
        {"1."
         "401298464324817070923729583289916131280261941876515771757068283889791082685860601486638188362121582"
         "03125e-"
         "45",
         0x00000001u}, // 2^-149 written out exactly
        // No number at all.
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"+.e1", std::nullopt},
        {"abc", std::nullopt},
        {"in", std::nullopt},
        // One sign only, and none after the hexadecimal prefix.
        {"--1", std::nullopt},
        {"-+1", std::nullopt},
        {"0x-1", 0u},
        {"0xinf", 0u},
    };
    for (const FloatCase& c : cases) {
        const std::optional<float> parsed = ParseFloatText(c.text);
        ASSERT_EQ(parsed.has_value(), c.bits.has_value()) << '"' << c.text << '"';
        if (parsed) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*parsed), *c.bits) << '"' << c.text << '"';
        }
    }
}

TEST(SettingsNumberText, NanKeepsItsSign) {
    for (const char* text : {"nan", "NaN", "nan(123)", "-nan"}) {
        const std::optional<float> parsed = ParseFloatText(text);
        ASSERT_TRUE(parsed && std::isnan(*parsed)) << text;
        EXPECT_EQ(std::signbit(*parsed), text[0] == '-') << text;
    }
}

TEST(SettingsNumberText, LocaleDoesNotMatter) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German"}) {
        if ((found = std::setlocale(LC_ALL, name)) != nullptr) {
            break;
        }
    }
    if (!found || std::localeconv()->decimal_point[0] != ',') {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const std::optional<float> parsed = ParseFloatText("1.5");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(parsed, 1.5f);
}

} // namespace

// The replacements Settings/Charconv.h falls back on where the C++ library lacks floating-point
// from_chars/to_chars (the web build's libc++) give the library's own answers: here, where the
// library has them, both are asked the same texts.
#include "Settings/Charconv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Settings::Charconv::BitCast;
using Settings::Charconv::Format;

std::vector<std::string> TableTexts() {
    std::vector<std::string> texts;
    // Binary mode keeps the table's bytes as stored. A table that cannot be opened yields no texts
    // and no error here, which is why the reading test asserts that the list is not empty.
    std::ifstream table(std::string(ZEPHYRUN_SOURCE_DIR) + "/web/tests/number-texts.txt", std::ios::binary);
    for (std::string line; std::getline(table, line);) {
        texts.push_back(line); // escapes stay as they are: texts with a backslash are texts too
    }
    return texts;
}

// Texts around every kind of float: subnormal, near the normal range's edge, near the largest.
std::vector<std::string> GeneratedTexts() {
    std::vector<std::string> texts;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 3000; ++i) {
        // The first thousand keep 24 bits, so the exponent field is 0 or 1: subnormals and the
        // smallest normals, all positive. The second thousand take any pattern, negatives,
        // infinities and NaNs included. The last fix the exponent field at 254, the highest a
        // finite float has.
        const std::uint32_t pattern = i < 1000 ? bits(random) & 0x00FFFFFF : i < 2000 ? bits(random) : 0x7F000000 | (bits(random) & 0x7FFFFF);
        const double value = BitCast<float>(pattern);
        char text[128];
        for (const char* format : {"%.6g", "%.9g", "%.12e", "%a", "%.40e"}) {
            std::snprintf(text, sizeof text, format, value);
            texts.emplace_back(text);
        }
        // Hexadecimal as std::from_chars reads it, without "0x".
        std::snprintf(text, sizeof text, "%a", value);
        // Exactly the prefix goes only for finite values without a sign: "0x1.8p+0" becomes
        // "1.8p+0", but "-0x1p+0" becomes "x1p+0", a text both readers must treat alike.
        texts.emplace_back(text + 2);
        // Halfway to the next float up: a tie, or just past one.
        const double next = BitCast<float>(pattern + 1);
        // The sum of two neighbouring floats is exact in double, so this is the true midpoint.
        // Where its decimal expansion runs past 61 digits, the printed text is rounded and lies
        // just beside the tie.
        std::snprintf(text, sizeof text, "%.60e", (value + next) / 2);
        texts.emplace_back(text);
    }
    return texts;
}

// Comparing bits instead of values lets a NaN equal itself and keeps -0 apart from 0. The float
// 1.5 read from "1.5" gives "1069547520 took 3 error 0".
template <class T> std::string Answer(std::from_chars_result read, T value, const char* first) {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    return std::to_string(BitCast<Bits>(value)) + " took " + std::to_string(read.ptr - first) + " error " +
           std::to_string(static_cast<int>(read.ec));
}

TEST(SettingsCharconv, FallbackReadsEveryTextAsTheLibraryDoes) {
    if (!Settings::Charconv::standardFloatText) {
        GTEST_SKIP() << "this library has no floating-point from_chars to compare with";
    }
    std::vector<std::string> texts = TableTexts();
    ASSERT_FALSE(texts.empty()) << "web/tests/number-texts.txt not read";
    for (std::string& text : GeneratedTexts()) {
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) {
        const char* first = text.data();
        const char* last = first + text.size();
        // Every text is read in both formats, whichever it was written for: "1e5" is 100000 in
        // general format and the digits 1E5, or 485, in hexadecimal.
        for (const Format format : {Format::General, Format::Hex}) {
            float narrow = -1.0f;
            float narrowFallback = -1.0f;
            const auto chars = format == Format::Hex ? std::chars_format::hex : std::chars_format::general;
            EXPECT_EQ(Answer(Settings::Charconv::FromCharsFallback(first, last, narrowFallback, format), narrowFallback, first),
                      Answer(std::from_chars(first, last, narrow, chars), narrow, first))
                << "float, " << (format == Format::Hex ? "hex" : "general") << ": \"" << text << "\"";
            double wide = -1.0;
            double wideFallback = -1.0;
            EXPECT_EQ(Answer(Settings::Charconv::FromCharsFallback(first, last, wideFallback, format), wideFallback, first),
                      Answer(std::from_chars(first, last, wide, chars), wide, first))
                << "double, " << (format == Format::Hex ? "hex" : "general") << ": \"" << text << "\"";
        }
    }
}

TEST(SettingsCharconv, FallbackWritesExactDigitsAsTheLibraryDoes) {
    if (!Settings::Charconv::standardFloatText) {
        GTEST_SKIP() << "this library has no floating-point to_chars to compare with";
    }
    std::mt19937 random(7);
    // 0x7F7FFFFF is the largest finite float, so the patterns run from zero up to it, without
    // signs, infinities or NaNs.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = BitCast<float>(bits(random));
        for (const Format format : {Format::Hex, Format::Scientific}) {
            char library[200];
            char fallback[200];
            const auto a = Settings::Charconv::ToChars(library, std::end(library), magnitude, format, 160);
            // No float needs more than 112 significant decimal digits, so 160 places show the
            // whole value followed by zeros, and 200 characters leave room for the exponent.
            const auto b = Settings::Charconv::ToCharsFallback(fallback, std::end(fallback), magnitude, format, 160);
            EXPECT_EQ(std::string(fallback, b.ptr), std::string(library, a.ptr)) << magnitude;
        }
    }
}

} // namespace

#pragma once
// Number texts of the settings file, read the way strtol (base 10) and strtof read them in the
// "C" locale, but through std::from_chars: the C library's answer would depend on the locale the
// game sets and on which run-time library the build links.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Settings {

// Leading white space, an optional sign, decimal digits; the rest is ignored. Nothing when no digit
// is found or the number lies outside the 32-bit range.
std::optional<std::int32_t> ParseIntText(std::string_view text);

// Leading white space, then the longest prefix that forms a decimal or hexadecimal floating-point
// number, or inf, infinity or nan in any letter case; the rest is ignored. Correctly rounded to single
// precision. Nothing when no number is found or on a range error: overflow, or a result below the
// normal range that is not exact (IEEE underflow, tininess after rounding).
std::optional<float> ParseFloatText(std::string_view text);

// Whether a text the reader above refuses holds a number all the same, one that does not fit: a
// whole number outside the 32-bit range; a float beyond single precision or too near 0 to be held.
bool IntTextDoesNotFit(std::string_view text);
bool FloatTextDoesNotFit(std::string_view text);

} // namespace Settings

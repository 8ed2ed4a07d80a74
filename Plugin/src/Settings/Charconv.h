#pragma once
// The standard conversions the settings code uses, where the C++ library has them, and otherwise
// (an older libc++, as the web build's) replacements that give the same answers on every text: the
// reader's results must not depend on the library a build links.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>
#if __has_include(<version>)
#include <version>
#endif
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace Settings::Charconv {

enum class Format { General, Hex, Scientific };

// std::from_chars of a float or double (General: decimal, or inf, infinity and nan with an optional
// (chars); Hex: hexadecimal digits without "0x", and the same words): no leading white space or
// plus sign; on a range error (overflow, or a nonzero text rounded to zero) the value is left as it
// was. Built on the C library's correctly rounding strtof/strtod, with the range decided here: the
// C library's range error is also raised for results below the normal range, which std::from_chars
// returns.
std::from_chars_result FromCharsFallback(const char* first, const char* last, float& value, Format format);
std::from_chars_result FromCharsFallback(const char* first, const char* last, double& value, Format format);
// std::to_chars of a double in hexadecimal without "0x", or in scientific notation with that many
// digits after the point (the C library's printf, exact for every double).
std::to_chars_result ToCharsFallback(char* first, char* last, double value, Format format, int precision);

#if defined(__cpp_lib_to_chars)
inline constexpr bool standardFloatText = true;
#else
inline constexpr bool standardFloatText = false;
#endif

template <class T> std::from_chars_result FromChars(const char* first, const char* last, T& value, Format format = Format::General) {
    if constexpr (std::is_integral_v<T>) {
        return std::from_chars(first, last, value);
    } else {
#if defined(__cpp_lib_to_chars)
        return std::from_chars(first, last, value, format == Format::Hex ? std::chars_format::hex : std::chars_format::general);
#else
        return FromCharsFallback(first, last, value, format);
#endif
    }
}

// Hex: shortest hexadecimal; Scientific: with `precision` digits after the point.
inline std::to_chars_result ToChars(char* first, char* last, double value, Format format, int precision = 0) {
#if defined(__cpp_lib_to_chars)
    return format == Format::Hex ? std::to_chars(first, last, value, std::chars_format::hex)
                                 : std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    return ToCharsFallback(first, last, value, format, precision);
#endif
}

template <class To, class From> To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

} // namespace Settings::Charconv

/*
 * Reads and writes floating-point numbers with the results of std::from_chars and std::to_chars,
 * but on top of strtof, strtod and snprintf. For reading, Scan first settles how far the number
 * reaches, then Read hands exactly that stretch to the C library and turns the outcome into an
 * error code. On an error the caller's value stays untouched. Writing formats into a local buffer
 * and copies to the caller only what fits.
 */
#include "Settings/Charconv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace Settings::Charconv {

namespace {

// Plain ASCII ranges: unlike isdigit, this depends on no locale and accepts negative chars.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The word at `at`, in any letter case.
bool StartsWith(const char* at, const char* last, const char* word) {
    // The word must be given in lower case, as only the text is lowered. The end is checked before
    // each character is read, so "in" does not match "inf".
    for (; *word; ++word, ++at) {
        if (at == last || Lower(*at) != *word) {
            return false;
        }
    }
    return true;
}

// What std::from_chars takes of the text: the end of the number's pattern (`first` when there is
// none), whether it is a word (inf, nan) and whether any digit of it is not 0.
struct Pattern {
    const char* end = nullptr;
    bool word = false;
    // Lets Read tell a true zero from an underflow. Digits of the exponent do not count, so "0e5"
    // is still zero.
    bool nonzero = false;
};

Pattern Scan(const char* first, const char* last, Format format) {
    Pattern pattern{first};
    const char* at = first;
    if (StartsWith(at, last, "inf")) {
        // A partly written "infinit" yields only its first three characters.
        pattern.end = at + (StartsWith(at, last, "infinity") ? 8 : 3);
        pattern.word = true;
        return pattern;
    }
    if (StartsWith(at, last, "nan")) {
        pattern.end = at + 3;
        pattern.word = true;
        // The parenthesis belongs to the number only when it is closed: "nan(ab)" is taken whole,
        // "nan(ab" ends after "nan".
        if (pattern.end != last && *pattern.end == '(') {
            const char* close = pattern.end + 1;
            while (close != last && (IsDigit(*close) || (Lower(*close) >= 'a' && Lower(*close) <= 'z') || *close == '_')) {
                ++close;
            }
            if (close != last && *close == ')') {
                pattern.end = close + 1;
            }
        }
        return pattern;
    }
    const bool hex = format == Format::Hex;
    const auto digit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    bool anyDigit = false;
    for (; at != last && digit(*at); ++at) {
        anyDigit = true;
        pattern.nonzero = pattern.nonzero || *at != '0';
    }
    if (at != last && *at == '.') {
        ++at;
        for (; at != last && digit(*at); ++at) {
            anyDigit = true;
            pattern.nonzero = pattern.nonzero || *at != '0';
        }
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass while a lone "." is no
    // number.
    if (!anyDigit) {
        return {first};
    }
    // The number ends here unless a complete exponent follows: "1e+" reads as 1 and leaves "e+"
    // behind. Hexadecimal uses 'p' because 'e' is one of its digits, yet the exponent itself is
    // decimal in both.
    pattern.end = at;
    if (at != last && Lower(*at) == (hex ? 'p' : 'e')) {
        const char* exponent = at + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        if (exponent != last && IsDigit(*exponent)) {
            while (exponent != last && IsDigit(*exponent)) {
                ++exponent;
            }
            pattern.end = exponent;
        }
    }
    return pattern;
}

// Only a minus is accepted as a sign; "+1" matches nothing. When nothing matches, the returned
// pointer is `first`, before any minus.
template <class T> std::from_chars_result Read(const char* first, const char* last, T& value, Format format) {
    const bool negative = first != last && *first == '-';
    const char* start = first + (negative ? 1 : 0);
    const Pattern pattern = Scan(start, last, format);
    if (pattern.end == start) {
        return {first, std::errc::invalid_argument};
    }
    // The C library reads hexadecimal after its "0x"; the pattern alone, so nothing after it counts.
    std::string text = format == Format::Hex && !pattern.word ? "0x" : "";
    // The copy supplies the terminator that the C functions need and the caller's range may lack.
    text.append(start, pattern.end);
    T read;
    // strtof rounds once to float; going through double would round twice.
    if constexpr (std::is_same_v<T, float>) {
        read = std::strtof(text.c_str(), nullptr);
    } else {
        read = std::strtod(text.c_str(), nullptr);
    }
    // "1e400" comes back infinite and "1e-400" as zero with a nonzero digit; both are out of range
    // for a double. A written "inf" is let through.
    if (!pattern.word && (std::isinf(read) || (read == 0 && pattern.nonzero))) {
        return {pattern.end, std::errc::result_out_of_range};
    }
    if (format == Format::Hex && std::isnan(read)) {
        // libstdc++'s hexadecimal reader makes its NaN of the quiet bit and the lowest one, unsigned.
        if constexpr (std::is_same_v<T, float>) {
            value = BitCast<float>(std::uint32_t{0x7FC00001});
        } else {
            value = BitCast<double>(std::uint64_t{0x7FF8000000000001});
        }
        return {pattern.end, std::errc{}};
    }
    if (std::isnan(read)) {
        // The plain quiet NaN whatever the (chars) say: a C library may take them as its payload.
        read = std::numeric_limits<T>::quiet_NaN();
    }
    // The sign was left out of the text, so it is applied here; negating also keeps "-0" a
    // negative zero.
    value = negative ? -read : read;
    return {pattern.end, std::errc{}};
}

} // namespace

std::from_chars_result FromCharsFallback(const char* first, const char* last, float& value, Format format) {
    return Read(first, last, value, format);
}

std::from_chars_result FromCharsFallback(const char* first, const char* last, double& value, Format format) {
    return Read(first, last, value, format);
}

// The precision counts only outside Hex: 1.5 with precision 3 gives "1.500e+00". As with
// std::to_chars, no terminator is written.
std::to_chars_result ToCharsFallback(char* first, char* last, double value, Format format, int precision) {
    char text[512];
    const int length = format == Format::Hex ? std::snprintf(text, sizeof text, "%a", value)
                                             : std::snprintf(text, sizeof text, "%.*e", precision, value);
    std::string_view written(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (format == Format::Hex) {
        const bool negative = !written.empty() && written.front() == '-';
        // The sign stands before the prefix, so "-0x1.8p+1" loses three characters and gets its
        // minus back: "-1.8p+1".
        std::string_view digits = written.substr(negative ? 3 : 2); // past "0x"
        std::string result = (negative ? "-" : "") + std::string(digits);
        written = {};
        if (static_cast<std::ptrdiff_t>(result.size()) > last - first) {
            return {last, std::errc::value_too_large};
        }
        std::memcpy(first, result.data(), result.size());
        return {first + result.size(), std::errc{}};
    }
    // Checked before the copy, so a range that is too short is left unwritten.
    if (static_cast<std::ptrdiff_t>(written.size()) > last - first) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, written.data(), written.size());
    return {first + written.size(), std::errc{}};
}

} // namespace Settings::Charconv

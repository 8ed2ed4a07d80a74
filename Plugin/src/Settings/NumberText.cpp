#include "Settings/NumberText.h"

#include "Settings/Charconv.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Settings {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string_view SkipSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// A number's exact value as 0.digits × base^exponent, the digits in base 10, or in base 2 for
// hexadecimal texts, without leading or trailing zeros (none at all for zero).
struct Exact {
    std::string digits;
    std::int64_t exponent = 0;
};

// The text is what std::from_chars took: digits, an optional point, an optional exponent.
Exact ExactValue(std::string_view number, bool hex) {
    Exact exact;
    bool fraction = false;
    std::size_t i = 0;
    const auto take = [&](char digit) {
        if (exact.digits.empty() && digit == '0') {
            exact.exponent -= fraction ? 1 : 0;
        } else {
            exact.digits.push_back(digit);
            exact.exponent += fraction ? 0 : 1;
        }
    };
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            fraction = true;
        } else if (hex && HexValue(c) >= 0) {
            for (int bit = 3; bit >= 0; --bit) {
                take((HexValue(c) >> bit & 1) != 0 ? '1' : '0');
            }
        } else if (!hex && IsDigit(c)) {
            take(c);
        } else {
            break;
        }
    }
    if (i + 1 < number.size()) { // e, E, p or P, then the exponent's digits
        const char* first = number.data() + i + 1 + (number[i + 1] == '+' ? 1 : 0);
        std::int64_t written = 0;
        if (std::from_chars(first, number.data() + number.size(), written).ec != std::errc{}) {
            written = *first == '-' ? -(std::int64_t{1} << 60) : std::int64_t{1} << 60;
        }
        exact.exponent += written;
    }
    while (!exact.digits.empty() && exact.digits.back() == '0') {
        exact.digits.pop_back();
    }
    if (exact.digits.empty()) {
        exact.exponent = 0;
    }
    return exact;
}

Exact ExactValue(double magnitude, bool hex) {
    char text[200]; // a float below the normal range has at most 112 significant decimal digits
    const auto written =
        hex ? Charconv::ToChars(std::begin(text), std::end(text), magnitude, Charconv::Format::Hex)
            : Charconv::ToChars(std::begin(text), std::end(text), magnitude, Charconv::Format::Scientific, 160);
    return ExactValue(std::string_view(text, static_cast<std::size_t>(written.ptr - text)), hex);
}

int Compare(const Exact& a, const Exact& b) {
    if (a.digits.empty() || b.digits.empty()) {
        return (a.digits.empty() ? 0 : 1) - (b.digits.empty() ? 0 : 1);
    }
    if (a.exponent != b.exponent) {
        return a.exponent < b.exponent ? -1 : 1;
    }
    const int order = a.digits.compare(b.digits);
    return (order > 0) - (order < 0);
}

// IEEE underflow, with tininess decided after rounding as glibc and the x86 hardware decide it.
// std::from_chars reports only results rounded to zero; a result below the normal range is a range
// error too unless the text is exact, and so is the smallest normal number itself when the text,
// rounded to 24 bits without a lower exponent bound, would lie below it.
bool Underflows(std::string_view number, bool hex, float result) {
    const double magnitude = std::fabs(result);
    const double smallestNormal = std::numeric_limits<float>::min();
    if (magnitude > smallestNormal) {
        return false;
    }
    const Exact text = ExactValue(number, hex);
    if (Compare(text, ExactValue(magnitude, hex)) == 0) {
        return false;
    }
    if (magnitude < smallestNormal) {
        return true;
    }
    // Halfway between the smallest normal number and the 24-bit number below it; a tie goes up.
    return Compare(text, ExactValue(smallestNormal - 0x1p-151, hex)) < 0;
}

// A reader's answer: the number, or why there is none.
template <class T> struct Read {
    std::optional<T> value;
    bool doesNotFit = false;
};

Read<std::int32_t> ReadInt(std::string_view text) {
    text = SkipSpace(text);
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() <= sign || !IsDigit(text[sign])) {
        return {};
    }
    if (text[0] == '+') {
        text.remove_prefix(1); // std::from_chars takes a minus sign only
    }
    std::int32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
        return {std::nullopt, true}; // outside the 32-bit range
    }
    return {value};
}

Read<float> ReadFloat(std::string_view text) {
    text = SkipSpace(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') {
        return {};
    }
    // std::from_chars reads hexadecimal without its prefix; "0x" with no hexadecimal number after it
    // is the decimal 0.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
               (HexValue(text[2]) >= 0 || text[2] == '.');
    std::string_view number = text;
    float value = 0.0f;
    std::from_chars_result read{};
    if (hex) {
        number = text.substr(2);
        read = Charconv::FromChars(number.data(), number.data() + number.size(), value, Charconv::Format::Hex);
        hex = read.ec != std::errc::invalid_argument;
    }
    if (!hex) {
        number = text;
        read = Charconv::FromChars(number.data(), number.data() + number.size(), value);
    }
    if (read.ec != std::errc{}) {
        return {std::nullopt, read.ec == std::errc::result_out_of_range}; // no number, or beyond single precision
    }
    number = number.substr(0, static_cast<std::size_t>(read.ptr - number.data()));
    if (std::isfinite(value) && Underflows(number, hex, value)) {
        return {std::nullopt, true};
    }
    return {negative ? -value : value};
}

} // namespace

std::optional<std::int32_t> ParseIntText(std::string_view text) {
    return ReadInt(text).value;
}

std::optional<float> ParseFloatText(std::string_view text) {
    return ReadFloat(text).value;
}

bool IntTextDoesNotFit(std::string_view text) {
    return ReadInt(text).doesNotFit;
}

bool FloatTextDoesNotFit(std::string_view text) {
    return ReadFloat(text).doesNotFit;
}

} // namespace Settings

#include "Settings/NumberText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

std::string_view SkipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    return text.substr(i);
}

// Unsigned integer of any size, just enough arithmetic for exact decimal-to-binary conversion.
class BigInt {
  public:
    explicit BigInt(std::uint32_t value) {
        if (value != 0) {
            limbs_.push_back(value);
        }
    }

    bool IsZero() const { return limbs_.empty(); }

    void MulAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (auto& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
    }

    void MulPow10(std::int64_t exponent) {
        for (; exponent >= 9; exponent -= 9) {
            MulAdd(1000000000u, 0);
        }
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) {
            rest *= 10;
        }
        MulAdd(rest, 0);
    }

    void ShiftLeft(std::int64_t bits) {
        if (IsZero() || bits <= 0) {
            return;
        }
        const auto whole = static_cast<std::size_t>(bits / 32);
        const auto part = static_cast<unsigned>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (auto& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) {
                limbs_.push_back(carry);
            }
        }
        limbs_.insert(limbs_.begin(), whole, 0u);
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0u;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        Trim();
    }

    std::int64_t BitLength() const {
        if (IsZero()) {
            return 0;
        }
        return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    }

    // Requires *this >= other.
    void Subtract(const BigInt& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t difference =
                std::int64_t{limbs_[i]} - (i < other.limbs_.size() ? other.limbs_[i] : 0u) - borrow;
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        Trim();
    }

    friend int Compare(const BigInt& a, const BigInt& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

  private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_; // least significant first, no zero limb on top
};

struct Rounded {
    std::uint64_t value;
    bool inexact;
};

// m / 2^drop rounded to nearest, ties to even; sticky stands for further non-zero bits below m.
Rounded RoundAt(std::uint64_t m, bool sticky, std::int64_t drop) {
    if (drop <= 0) {
        return {m << -drop, sticky};
    }
    const std::uint64_t kept = drop >= 64 ? 0 : m >> drop;
    const bool half = drop - 1 < 64 && ((m >> (drop - 1)) & 1u) != 0;
    const bool below =
        sticky || (drop - 1 >= 64 ? m != 0 : (m & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0);
    const bool up = half && (below || (kept & 1u) != 0);
    return {kept + (up ? 1u : 0u), half || below};
}

enum class Outcome { NoNumber, RangeError, Number };

struct Result {
    Outcome outcome;
    float value = 0.0f;
};

float WithSign(float magnitude, bool negative) {
    return negative ? -magnitude : magnitude;
}

// The float nearest m * 2^x (m non-zero), sticky marking further non-zero bits below m.
Result FromBinary(std::uint64_t m, std::int64_t x, bool sticky, bool negative) {
    const std::int64_t length = std::bit_width(m);
    const std::int64_t exponent = length - 1 + x; // of the leading bit
    // Far outside the float range either way; keeps the shifts below small.
    if (exponent > 200) {
        return {Outcome::RangeError};
    }
    if (exponent < -200) {
        return {Outcome::RangeError};
    }

    // Rounded to 24 bits as if the exponent had no lower bound: whether the result is tiny is
    // decided after rounding, as the x86 hardware and glibc decide it.
    Rounded wide = RoundAt(m, sticky, length - 24);
    std::int64_t wideExponent = exponent;
    if (wide.value == std::uint64_t{1} << 24) {
        wide.value >>= 1;
        ++wideExponent;
    }

    std::uint32_t bits = 0;
    if (exponent >= -126) {
        if (wideExponent > 127) {
            return {Outcome::RangeError};
        }
        bits = static_cast<std::uint32_t>(wideExponent + 127) << 23 |
               static_cast<std::uint32_t>(wide.value & 0x7FFFFF);
    } else {
        // Subnormal: the last bit is worth 2^-149. Reaching 2^23 yields the smallest normal number.
        const Rounded narrow = RoundAt(m, sticky, -149 - x);
        if (wideExponent < -126 && narrow.inexact) {
            return {Outcome::RangeError};
        }
        bits = static_cast<std::uint32_t>(narrow.value);
    }
    return {Outcome::Number, WithSign(std::bit_cast<float>(bits), negative)};
}

// Exponent digits beyond this change nothing but the outcome's range error.
constexpr std::int64_t exponentCap = 100000;

std::int64_t ReadExponent(std::string_view text, std::size_t& at) {
    std::size_t i = at + 1;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) {
        return 0; // no exponent after all; the letter is left unread
    }
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = std::min(value * 10 + (text[i] - '0'), exponentCap);
    }
    at = i;
    return negative ? -value : value;
}

// Significant digits beyond this only mark the value as lying between two longer decimals. No
// rounding boundary of single precision has more than about 115 significant digits.
constexpr std::size_t maxDigits = 200;

Result ParseDecimal(std::string_view text, bool negative) {
    std::string digits; // significant digits, without leading zeros
    bool sticky = false;
    std::int64_t pointExponent = 0; // value = 0.digits * 10^pointExponent
    bool any = false;
    std::size_t i = 0;
    const auto take = [&](char c, bool fraction) {
        any = true;
        if (digits.empty() && c == '0') {
            pointExponent -= fraction ? 1 : 0;
        } else {
            if (digits.size() < maxDigits) {
                digits.push_back(c);
            } else {
                sticky = sticky || c != '0';
            }
            pointExponent += fraction ? 0 : 1;
        }
    };
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        take(text[i], false);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            take(text[i], true);
        }
    }
    if (!any) {
        return {Outcome::NoNumber};
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        pointExponent += ReadExponent(text, i);
    }
    if (digits.empty()) {
        return {Outcome::Number, WithSign(0.0f, negative)};
    }
    // At or above 10^39, beyond the largest float; below 10^-46, nearer zero than the smallest float.
    if (pointExponent >= 40 || pointExponent <= -46) {
        return {Outcome::RangeError};
    }
    if (sticky) {
        digits.push_back('1');
    }

    BigInt numerator(0);
    for (char c : digits) {
        numerator.MulAdd(10, static_cast<std::uint32_t>(c - '0'));
    }
    BigInt denominator(1);
    const std::int64_t exponent10 = pointExponent - static_cast<std::int64_t>(digits.size());
    if (exponent10 >= 0) {
        numerator.MulPow10(exponent10);
    } else {
        denominator.MulPow10(-exponent10);
    }

    // Scale so that the quotient has 40 or 41 bits, then divide bit by bit.
    const std::int64_t shift = 40 - (numerator.BitLength() - denominator.BitLength());
    numerator.ShiftLeft(shift);
    denominator.ShiftLeft(std::max<std::int64_t>(-shift, 0) + 41);
    std::uint64_t quotient = 0;
    for (int bit = 41; bit >= 0; --bit) {
        if (Compare(numerator, denominator) >= 0) {
            numerator.Subtract(denominator);
            quotient |= std::uint64_t{1} << bit;
        }
        denominator.ShiftRightOne();
    }
    return FromBinary(quotient, -shift, !numerator.IsZero(), negative);
}

// Text after "0x". NoNumber when no hexadecimal digit follows: then only the 0 counts.
Result ParseHex(std::string_view text, bool negative) {
    std::uint64_t mantissa = 0;
    int kept = 0;
    bool sticky = false;
    bool any = false;
    std::int64_t exponent = 0; // value = mantissa * 2^exponent
    std::size_t i = 0;
    const auto take = [&](int digit, bool fraction) {
        any = true;
        if (mantissa == 0 && digit == 0) {
            exponent -= fraction ? 4 : 0;
        } else if (kept < 16) {
            mantissa = mantissa << 4 | static_cast<std::uint64_t>(digit);
            ++kept;
            exponent -= fraction ? 4 : 0;
        } else {
            sticky = sticky || digit != 0;
            exponent += fraction ? 0 : 4;
        }
        exponent = std::clamp(exponent, -8 * exponentCap, 8 * exponentCap);
    };
    for (; i < text.size() && HexValue(text[i]) >= 0; ++i) {
        take(HexValue(text[i]), false);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && HexValue(text[i]) >= 0; ++i) {
            take(HexValue(text[i]), true);
        }
    }
    if (!any) {
        return {Outcome::NoNumber};
    }
    if (i < text.size() && (text[i] == 'p' || text[i] == 'P')) {
        exponent += ReadExponent(text, i);
    }
    if (mantissa == 0) {
        return {Outcome::Number, WithSign(0.0f, negative)};
    }
    return FromBinary(mantissa, exponent, sticky, negative);
}

} // namespace

std::optional<std::int32_t> ParseIntText(std::string_view text) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit + 1);
    }
    if (i == 0) {
        return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<float> ParseFloatText(std::string_view text) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (StartsWithNoCase(text, "inf")) {
        return WithSign(std::numeric_limits<float>::infinity(), negative);
    }
    if (StartsWithNoCase(text, "nan")) {
        return WithSign(std::numeric_limits<float>::quiet_NaN(), negative);
    }
    Result result{Outcome::NoNumber};
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        result = ParseHex(text.substr(2), negative);
    }
    if (result.outcome == Outcome::NoNumber) {
        result = ParseDecimal(text, negative);
    }
    if (result.outcome != Outcome::Number) {
        return std::nullopt;
    }
    return result.value;
}

} // namespace Settings

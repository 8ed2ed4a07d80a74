#pragma once
// What a value of the settings file must be before it is stored: the rules the table of settings
// gives each key, chosen key by key. A number outside its rule, or a console text of another form,
// keeps the value in force and is logged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace Settings {

// A number is stored when low <= value <= high; NaN never is, and finite bounds refuse infinities.
struct NumberRule {
    double low = 0.0;
    double high = 0.0;
    std::string_view refusal;    // what the refusal line says the number must be
    std::string_view documented; // how the README and the default file say it; empty: nothing to say
};

constexpr bool Accepts(const NumberRule& rule, double value) {
    return value >= rule.low && value <= rule.high;
}

// A rule for the rows of one number type: a float row takes no rule for whole numbers (whose words
// would say no range of the float's), nor a whole-number row a float's. A row given the other type's
// rule does not compile.
struct IntRule {
    NumberRule number;
};
struct FloatRule {
    NumberRule number;
};

// A text is stored when it has at most maxLength bytes, each of them allowed (any, without a test).
struct TextRule {
    bool (*allowed)(char) = nullptr;
    std::size_t maxLength = 0;
    std::string_view documented;
};

constexpr bool Accepts(const TextRule& rule, std::string_view text) {
    return text.size() <= rule.maxLength && (!rule.allowed || std::all_of(text.begin(), text.end(), rule.allowed));
}

namespace Rules {

// Ranges of the numbers the speed manager computes with, so that every value it writes to the game
// is a finite float and every speed-up ends soon after landing (the README says why each bound is
// where it is):
// - in the air the bonus is held at the cap or grows by the up rate, at most to cap x upRate:
//   1e6 x 10 = 1e7; a negative rate would flip the bonus' sign at every step, and the game would
//   get a negative SPEEDMULT;
// - on the ground it shrinks by the down rate each pass and drops to 0 once below the minimum:
//   from 1e7 down to 0.01 at 0.98 takes 1026 passes, and two more end the speed-up, under a
//   minute at the default 50 ms a pass;
// - a negative first-step ratio would grow without bound in the air, away from the cap;
// - the jump multiplier is the first-jump multiplier, times the crouch ratio while sneaking.
// Bounds are floats, as the values read are: the text "0.98" is the float nearest to 0.98, slightly
// above the double 0.98.
inline constexpr double largest = std::numeric_limits<double>::max();
inline constexpr double minThreshold = 0.01f;
inline constexpr double maxCap = 1e6f;
inline constexpr double maxUpRate = 10.0f;
inline constexpr double maxDownRate = 0.98f;
inline constexpr double maxJumpFactor = 1e18f;
// A reload acts at the next pass: a player waits at most this long for it, and the plugin's
// rates, which count passes, still make sense.
inline constexpr double maxTimePerFrame = 1000;

inline constexpr FloatRule threshold{
    {minThreshold, largest, "a finite number, 0.01 or more", "0.01 or more"}};
inline constexpr FloatRule downRate{{0.0, maxDownRate, "from 0 to 0.98", "0 to 0.98"}};
inline constexpr FloatRule cap{{0.0, maxCap, "from 0 to 1e6", "0 to 1e6"}};
inline constexpr FloatRule upRate{{0.0, maxUpRate, "from 0 to 10", "0 to 10"}};
inline constexpr FloatRule notNegative{{0.0, largest, "a finite number, 0 or more", "0 or more"}};
inline constexpr FloatRule jumpFactor{{-maxJumpFactor, maxJumpFactor, "from -1e18 to 1e18", "-1e18 to 1e18"}};
// Negative values are replaced by the frame loop itself.
inline constexpr IntRule frameTime{{-largest, maxTimePerFrame, "at most 1000", "at most 1000"}};
// Every 32-bit number the reader takes: what the value does at any size is harmless.
inline constexpr IntRule anyWholeNumber{{std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), "a whole number", ""}};

// Texts that go into console commands, accepted only in the forms the commands are made for: the
// console splits a line at ";" and line breaks, a quote would end a quoted argument early, and any
// other character (a Unicode line separator, a look-alike, a dot) could make another command of it.
constexpr bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool IsSoundNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '.' || c == '-';
}
// A form ID is 32 bits; a sound event name longer than this is no event of the game.
inline constexpr TextRule formID{IsHexDigit, 8, "1 to 8 hexadecimal digits"};
inline constexpr TextRule soundName{IsSoundNameCharacter, 128,
                                    "up to 128 ASCII letters, digits, \"_\", \".\" and \"-\""};
// Texts the plugin only compares with names (keys, buttons): any text is safe.
inline constexpr TextRule anyText{nullptr, std::numeric_limits<std::size_t>::max(), ""};

} // namespace Rules

} // namespace Settings

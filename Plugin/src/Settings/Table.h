#pragma once
// The table of settings: every key the plugin knows, with its section, type, default and the rule
// a file value must meet. The store (one value per row), its defaults, the load (row by row), the
// loader's rules and the key constants are made from it; the default Zephyrun.ini the plugin writes,
// the README's settings table and the defaults the preview shows are held against it by tests.
// Adding a setting is one row here (README "For developers" says the rest).

#include "Settings/Rules.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace Settings {

// The order in which a load reads them, and the TOML table names of the settings file.
inline constexpr std::array<std::string_view, 3> settingSections{"GeneralMajor", "GeneralMinor", "Debug"};

enum class Type { Bool, String, Int, Float };

struct Setting {
    std::string_view section;
    std::string_view key;
    Type type = Type::Bool;
    std::string_view defaultText; // as the default file writes it; the store reads it at double precision
    NumberRule number;            // Int and Float
    TextRule text;                // String
};

// A row of each type; a number cannot be made without its rule.
constexpr Setting BoolSetting(std::string_view section, std::string_view key, std::string_view defaultText) {
    return {section, key, Type::Bool, defaultText, {}, {}};
}
constexpr Setting StringSetting(std::string_view section, std::string_view key, std::string_view defaultText,
                                const TextRule& rule) {
    return {section, key, Type::String, defaultText, {}, rule};
}
constexpr Setting IntSetting(std::string_view section, std::string_view key, std::string_view defaultText,
                             const IntRule& rule) {
    return {section, key, Type::Int, defaultText, rule.number, {}};
}
constexpr Setting FloatSetting(std::string_view section, std::string_view key, std::string_view defaultText,
                               const FloatRule& rule) {
    return {section, key, Type::Float, defaultText, rule.number, {}};
}

inline constexpr std::string_view majorSection = settingSections[0];
inline constexpr std::string_view minorSection = settingSections[1];
inline constexpr std::string_view debugSection = settingSections[2];

// A load reads each section's rows by type (bools, texts, whole numbers, floats), and the rows of
// one type in the order they stand here: moving a row moves its log lines. (The rows keep the
// order in which earlier versions happened to read them, so that the log reads as it did; the
// README and the default file list them as a player reads them.)
inline constexpr Setting settingsTable[] = {
    BoolSetting(majorSection, "EsmNotLoadCheckOn", "false"),
    BoolSetting(majorSection, "EffectShaderForSpeedupOn", "true"),
    StringSetting(majorSection, "EffectShaderFormIDForSpeedUp", "000ef400", Rules::formID),
    StringSetting(majorSection, "SpeedManagerKey2", "T", Rules::anyText),
    StringSetting(majorSection, "ControllerButton", "RB", Rules::anyText),
    StringSetting(majorSection, "SpeedManagerKey1", "T", Rules::anyText),
    IntSetting(majorSection, "SlidingBonusCount", "20", Rules::anyWholeNumber),
    FloatSetting(majorSection, "SprintPowerRatio", "0.7", Rules::notNegative),
    FloatSetting(majorSection, "CrouchPowerRatio", "2.0", Rules::jumpFactor),
    FloatSetting(majorSection, "FallspeedMultiplierUpRate", "1.05", Rules::upRate),
    FloatSetting(majorSection, "FirstJumpMultiplier", "3.0", Rules::jumpFactor),
    FloatSetting(majorSection, "FallspeedMultiplierDownRate", "0.9", Rules::downRate),
    FloatSetting(majorSection, "FallspeedMultiplierMaxThreshold", "75.0", Rules::cap),
    FloatSetting(majorSection, "FallspeedMultiplierMinThreshold", "0.1", Rules::threshold),
    FloatSetting(majorSection, "MultiplierUpRate", "1.05", Rules::upRate),
    FloatSetting(majorSection, "MultiplierDownRate", "0.8", Rules::downRate),
    FloatSetting(majorSection, "MultiplierMaxThreshold", "400.0", Rules::cap),
    FloatSetting(majorSection, "MultiplierMinThreshold", "0.1", Rules::threshold),
    BoolSetting(minorSection, "SettingsNoticeOn", "true"),
    BoolSetting(minorSection, "FxWwiseEffectOn", "true"),
    StringSetting(minorSection, "FxWwiseEffectID", "OBJ_MQ104B_Computer_Repair", Rules::soundName),
    IntSetting(minorSection, "TimePerFrame", "50", Rules::frameTime),
    IntSetting(debugSection, "LogLevel", "0", Rules::anyWholeNumber),
};

// How many rows have the type: the store keeps one value of that type for each.
constexpr std::size_t CountOf(Type type) {
    std::size_t count = 0;
    for (const Setting& row : settingsTable) {
        count += row.type == type ? 1 : 0;
    }
    return count;
}

// Where the store keeps each row's value: its place among the rows of its type.
inline constexpr auto rowSlots = [] {
    std::array<std::size_t, std::size(settingsTable)> slots{};
    std::array<std::size_t, 4> next{};
    for (std::size_t row = 0; row < std::size(settingsTable); ++row) {
        slots[row] = next[static_cast<std::size_t>(settingsTable[row].type)]++;
    }
    return slots;
}();

// The row of a key, or null; sections and keys are compared exactly.
constexpr const Setting* FindSetting(std::string_view section, std::string_view key) {
    for (const Setting& row : settingsTable) {
        if (row.section == section && row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

namespace TableCheck {
constexpr bool IsNumber(Type type) {
    return type == Type::Int || type == Type::Float;
}
constexpr bool EveryRowIsWhole() {
    for (const Setting& row : settingsTable) {
        const bool knownSection = row.section == majorSection || row.section == minorSection || row.section == debugSection;
        // A chosen rule names itself; a number row built without one has no words.
        // A float's rule states its range for people; a whole number's may be any whole number.
        const bool chosenRule = IsNumber(row.type)
                                    ? !row.number.refusal.empty() && row.number.low <= row.number.high &&
                                          (row.type == Type::Int || !row.number.documented.empty())
                                    : row.type != Type::String || row.text.maxLength > 0;
        if (!knownSection || row.key.empty() || row.defaultText.empty() || !chosenRule) {
            return false;
        }
    }
    return true;
}
// No key stands in two tables, nor twice in one.
constexpr bool EveryKeyOnce() {
    for (std::size_t i = 0; i < std::size(settingsTable); ++i) {
        for (std::size_t j = i + 1; j < std::size(settingsTable); ++j) {
            if (settingsTable[i].key == settingsTable[j].key) {
                return false;
            }
        }
    }
    return true;
}
} // namespace TableCheck

static_assert(TableCheck::EveryRowIsWhole(), "a setting without its section, key, default or chosen rule");
static_assert(TableCheck::EveryKeyOnce(), "a key listed twice");

} // namespace Settings

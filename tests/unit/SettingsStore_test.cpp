/*
 * Compares the settings store, reset to its defaults, with the rows of the table of settings in
 * both directions: no row may be missing from the store and no key may be extra. The first test
 * walks the typed tables section by section, then reads a few values through the getters. The
 * other two pin what a lookup yields when section, key or type does not match: an empty table, 0,
 * false or an empty text. The store is shared by the whole process, so each test starts from a
 * reset.
 */
#include "Settings/Settings.h"
#include "Settings/Store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Settings::Type;

class SettingsStore : public ::testing::Test {
  protected:
    // Without the reset, a value left by an earlier test in the same program would be taken for a
    // default.
    void SetUp() override { Settings::ResetToDefaults(); }
};

// The store's tables hold each row of the table of settings at its default text, read here apart
// from the store's own reading (a float as the double nearest its text), and no other key.
TEST_F(SettingsStore, EveryTableHoldsExactlyItsDefaults) {
    // Used in failure messages alone, to name where the row stands; the rows are read from
    // settingsTable.
    const std::string table = "Plugin/src/Settings/Table.h";
    for (const std::string_view section : Settings::settingSections) {
        const auto bools = Settings::BoolTable(section);
        const auto strings = Settings::StringTable(section);
        const auto ints = Settings::IntTable(section);
        const auto floats = Settings::FloatTable(section);
        std::size_t rows = 0;
        for (const Settings::Setting& row : Settings::settingsTable) {
            if (row.section != section) {
                continue;
            }
            ++rows;
            const std::string key(row.key);
            const std::string text(row.defaultText);
            const std::string where =
                table + ": " + std::string(section) + "." + key + " = \"" + text + "\": ";
            switch (row.type) {
            case Type::Bool:
                ASSERT_TRUE(bools.contains(key)) << where << "the store's bool table lacks it";
                EXPECT_EQ(bools.at(key), text == "true") << where << "the store holds another value";
                break;
            case Type::String:
                ASSERT_TRUE(strings.contains(key)) << where << "the store's string table lacks it";
                EXPECT_EQ(strings.at(key), text) << where << "the store holds another value";
                break;
            case Type::Int:
                ASSERT_TRUE(ints.contains(key)) << where << "the store's int table lacks it";
                EXPECT_EQ(ints.at(key), std::strtol(text.c_str(), nullptr, 10))
                    << where << "the store holds another value";
                break;
            case Type::Float:
                ASSERT_TRUE(floats.contains(key)) << where << "the store's float table lacks it";
                // The bits are compared because == on doubles would let -0.0 pass for 0.0.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(floats.at(key)),
                          std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
                    << where << "the store holds " << floats.at(key) << ", not the double nearest the text";
                break;
            }
        }
        // Each row was found above, so equal counts leave no room for a further key. A key held in
        // two typed tables also raises the sum above the rows.
        EXPECT_EQ(bools.size() + strings.size() + ints.size() + floats.size(), rows)
            << "the store's tables of " << section << " hold keys that are no rows of " << table;
    }
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 50);
    EXPECT_EQ(Settings::GetString("GeneralMajor", "ControllerButton"), "RB");
    EXPECT_EQ(Settings::GetFloat("GeneralMajor", "MultiplierMaxThreshold"), 400.0);
    // The nearest double to 0.1, not a single-precision 0.1 widened.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Settings::GetFloat("GeneralMajor", "MultiplierMinThreshold")),
              0x3FB999999999999Au);
}

TEST_F(SettingsStore, SectionNamesMatchExactly) {
    for (const char* name : {"generalmajor", "GENERALMINOR", "debug", "", "Debug ", " GeneralMajor"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Settings::BoolTable(name).empty());
        EXPECT_TRUE(Settings::StringTable(name).empty());
        EXPECT_TRUE(Settings::IntTable(name).empty());
        EXPECT_TRUE(Settings::FloatTable(name).empty());
    }
    // The key stands under GeneralMinor with 50, so 0 here shows that the section name is not
    // matched without regard to case.
    EXPECT_EQ(Settings::GetInt("generalminor", "TimePerFrame"), 0);
    EXPECT_EQ(Settings::GetString("", "ControllerButton"), "");
}

TEST_F(SettingsStore, KeyInAnotherTableOrSectionYieldsZero) {
    // MultiplierMaxThreshold is a float of GeneralMajor, 400 by default: neither the float getter
    // under another section nor the int getter under its own may find it.
    EXPECT_EQ(Settings::GetFloat("GeneralMinor", "MultiplierMaxThreshold"), 0.0);
    EXPECT_EQ(Settings::GetInt("GeneralMajor", "MultiplierMaxThreshold"), 0);
    EXPECT_EQ(Settings::GetString("Debug", "ControllerButton"), "");
    EXPECT_FALSE(Settings::GetBool("GeneralMinor", "EffectShaderForSpeedupOn"));
    EXPECT_EQ(Settings::GetString("GeneralMajor", "EffectShaderForSpeedupOn"), "");
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "timeperframe"), 0);
}

} // namespace

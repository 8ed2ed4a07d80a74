#include "Settings/Settings.h"
#include "Settings/Store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

using Settings::Table;

struct SectionDefaults {
    std::string name;
    Table<bool> bools;
    Table<std::string> strings;
    Table<std::int32_t> ints;
    Table<double> floats;
};

// Written out from the documented table, apart from the store's own list.
const SectionDefaults expectedDefaults[] = {
    {"GeneralMajor",
     {{"EffectShaderForSpeedupOn", true}, {"EsmNotLoadCheckOn", false}},
     {{"SpeedManagerKey1", "T"},
      {"SpeedManagerKey2", "T"},
      {"EffectShaderFormIDForSpeedUp", "000ef400"},
      {"ControllerButton", "RB"}},
     {{"SlidingBonusCount", 20}},
     {{"MultiplierMinThreshold", 0.1},
      {"MultiplierMaxThreshold", 400.0},
      {"MultiplierDownRate", 0.8},
      {"MultiplierUpRate", 1.05},
      {"FallspeedMultiplierMinThreshold", 0.1},
      {"FallspeedMultiplierMaxThreshold", 75.0},
      {"FallspeedMultiplierDownRate", 0.9},
      {"FallspeedMultiplierUpRate", 1.05},
      {"CrouchPowerRatio", 2.0},
      {"SprintPowerRatio", 0.7},
      {"FirstJumpMultiplier", 3.0}}},
    {"GeneralMinor",
     {{"FxWwiseEffectOn", true}, {"SettingsNoticeOn", true}},
     {{"FxWwiseEffectID", "OBJ_MQ104B_Computer_Repair"}},
     {{"TimePerFrame", 50}},
     {}},
    {"Debug", {}, {}, {{"LogLevel", 0}}, {}},
};

class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override { Settings::ResetToDefaults(); }
};

TEST_F(SettingsStore, EveryTableHoldsExactlyItsDefaults) {
    for (const SectionDefaults& section : expectedDefaults) {
        SCOPED_TRACE(section.name);
        EXPECT_EQ(Settings::BoolTable(section.name), section.bools);
        EXPECT_EQ(Settings::StringTable(section.name), section.strings);
        EXPECT_EQ(Settings::IntTable(section.name), section.ints);
        EXPECT_EQ(Settings::FloatTable(section.name), section.floats);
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
    EXPECT_EQ(Settings::GetInt("generalminor", "TimePerFrame"), 0);
    EXPECT_EQ(Settings::GetString("", "ControllerButton"), "");
}

TEST_F(SettingsStore, KeyInAnotherTableOrSectionYieldsZero) {
    EXPECT_EQ(Settings::GetFloat("GeneralMinor", "MultiplierMaxThreshold"), 0.0);
    EXPECT_EQ(Settings::GetInt("GeneralMajor", "MultiplierMaxThreshold"), 0);
    EXPECT_EQ(Settings::GetString("Debug", "ControllerButton"), "");
    EXPECT_FALSE(Settings::GetBool("GeneralMinor", "EffectShaderForSpeedupOn"));
    EXPECT_EQ(Settings::GetString("GeneralMajor", "EffectShaderForSpeedupOn"), "");
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "timeperframe"), 0);
}

} // namespace

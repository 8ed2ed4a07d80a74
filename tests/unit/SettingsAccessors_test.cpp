/*
 * Checks how the settings accessors turn stored texts into key codes, switches and numbers. A test
 * loads a small TOML text into the program-wide settings, takes a Snapshot and hands it to the
 * accessor under test. Loads change shared state, so the fixture resets the settings before and
 * after each test and swaps spdlog's default logger for a silent one in between.
 */
#include "Settings/Settings.h"
#include "Settings/Store.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>

namespace {

// Loads one GeneralMajor string, quietly.
class SettingsAccessors : public ::testing::Test {
  protected:
    void SetUp() override {
        previousLogger_ = spdlog::default_logger();
        // The silent logger goes in before the reset, and TearDown resets before the old logger
        // returns, so neither reset can write to the real log.
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "accessor test", std::make_shared<spdlog::sinks::null_sink_mt>()));
        Settings::ResetToDefaults();
    }
    void TearDown() override {
        Settings::ResetToDefaults();
        spdlog::set_default_logger(previousLogger_);
    }
    static void SetMajor(const std::string& key, const std::string& tomlText) {
        // Without this reset, a value that the load refused would leave the previous case's value
        // in force, which could pass for a result.
        Settings::ResetToDefaults();
        Settings::LoadFromText("[GeneralMajor]\n" + key + " = \"" + tomlText + "\"\n");
    }

  private:
    std::shared_ptr<spdlog::logger> previousLogger_;
};

TEST_F(SettingsAccessors, ControllerButtonNames) {
    // Names match exactly: another letter case, a trailing space or an unknown name gives 0.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"LB", 274}, {"RB", 275}, {"A", 276}, {"B", 277}, {"X", 278},  {"Y", 279}, {"LT", 280},
        {"RT", 281}, {"rb", 0},   {"RB ", 0}, {"R", 0},   {"None", 0}, {"AB", 0},
    };
    for (const auto& [name, code] : cases) {
        SetMajor("ControllerButton", name);
        EXPECT_EQ(Settings::GetControllerButtonCode(Settings::Snapshot()), code) << '"' << name << '"';
    }
}

TEST_F(SettingsAccessors, ActivationKeyIsTheFirstByteUnlessNone) {
    EXPECT_EQ(Settings::GetSpeedManagerKey1Code(Settings::Snapshot()), 84); // the default "T"
    const std::pair<std::string, std::uint8_t> cases[] = {
        {"Tab", 84}, {"F1", 70}, {"5", 53}, {"t", 116}, {"none", 110}, {"None", 0}, {"\\u00E9", 0xC3},
    };
    for (const auto& [text, code] : cases) {
        SetMajor("SpeedManagerKey1", text);
        EXPECT_EQ(Settings::GetSpeedManagerKey1Code(Settings::Snapshot()), code) << '"' << text << '"';
    }
}

TEST_F(SettingsAccessors, ModifierNames) {
    EXPECT_EQ(Settings::GetSpeedManagerKey2Code(Settings::Snapshot()), 0); // the default "T" is no modifier
    const std::pair<std::string, std::uint8_t> cases[] = {
        {"SHIFT", 0x10}, {"CTRL", 0x11}, {"ALT", 0x12}, {"Shift", 0}, {"ctrl", 0}, {"Alt", 0}, {"ALT ", 0},
    };
    for (const auto& [text, code] : cases) {
        SetMajor("SpeedManagerKey2", text);
        EXPECT_EQ(Settings::GetSpeedManagerKey2Code(Settings::Snapshot()), code) << '"' << text << '"';
    }
}

TEST_F(SettingsAccessors, StoredValuesPassUnchanged) {
    EXPECT_EQ(Settings::GetEffectShaderFormIDForSpeedUp(Settings::Snapshot()), "000ef400");
    EXPECT_TRUE(Settings::GetEffectShaderForSpeedupOn(Settings::Snapshot()));
    // Exact equality holds just if 0.7 never passed through a float; the 0.5 below would survive
    // that.
    EXPECT_EQ(Settings::GetSprintPowerRatio(Settings::Snapshot()), 0.7);
    Settings::LoadFromText("[GeneralMajor]\nEffectShaderFormIDForSpeedUp = \"000EF40A\"\n"
                           "EffectShaderForSpeedupOn = \"off\"\nSprintPowerRatio = \"0.5\"\n"
                           "[Debug]\nLogLevel = \"-5\"\n");
    EXPECT_EQ(Settings::GetEffectShaderFormIDForSpeedUp(Settings::Snapshot()), "000EF40A"); // letter case as written
    EXPECT_FALSE(Settings::GetEffectShaderForSpeedupOn(Settings::Snapshot()));
    EXPECT_EQ(Settings::GetSprintPowerRatio(Settings::Snapshot()), 0.5);
    EXPECT_EQ(Settings::GetLogLevel(Settings::Snapshot()), -5);
}

} // namespace

#pragma once
// Provisional declarations of the settings interface; the settings store replaces this file.
#include <cstdint>
#include <string>
#include <string_view>

namespace Settings {
void EnsureDefaults();
void Load();
bool GetBool(std::string_view section, std::string_view key);
std::string GetString(std::string_view section, std::string_view key);
std::int32_t GetInt(std::string_view section, std::string_view key);
double GetFloat(std::string_view section, std::string_view key);
std::string GetEffectShaderFormIDForSpeedUp();
std::int32_t GetControllerButtonCode();
std::uint8_t GetSpeedManagerKey1Code();
std::uint8_t GetSpeedManagerKey2Code();
bool GetEffectShaderForSpeedupOn();
double GetSprintPowerRatio();
std::int32_t GetLogLevel();
}  // namespace Settings

#pragma once
// The settings as the plugin reads them: each value by its key constant (Keys.h), or several values
// of one load together through a snapshot. The store behind them (three sections of four typed
// tables, filled from the table of settings while the module loads and replaced whole by each
// Settings::Load) stays inside Settings/.

#include "Settings/Keys.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Settings {

class Values;

// The values in force when it was taken, all of one load, however many are read from it: one pass
// through the store's guard.
class Snapshot {
  public:
    Snapshot();

    bool GetBool(BoolKey key) const;
    const std::string& GetString(StringKey key) const;
    std::int32_t GetInt(IntKey key) const;
    double GetFloat(FloatKey key) const;

  private:
    std::shared_ptr<const Values> values_;
};

// The current value of a setting.
bool GetBool(BoolKey key);
std::string GetString(StringKey key);
std::int32_t GetInt(IntKey key);
double GetFloat(FloatKey key);

// The same by section and key text: the zero value of the type for an unknown section or key.
bool GetBool(std::string_view section, std::string_view key);
std::string GetString(std::string_view section, std::string_view key);
std::int32_t GetInt(std::string_view section, std::string_view key);
double GetFloat(std::string_view section, std::string_view key);

// Builds the store; idempotent. Run while the module loads, before anything reads a setting.
void EnsureDefaults();

// Reads Data/SFSE/Plugins/Zephyrun.ini under the current directory into the store and sets logLevel
// from LogLevel. The first load of the process (the game's start) writes the default file there
// first when nothing is at the path. Never throws: it runs inside the game's event dispatch.
void Load() noexcept;
// On each pass of the worker, with the length of its sleep: a file that was in use or being saved
// at the last load is read again, for a few seconds of passes. Quiet until it can be read.
void RetryWaiting(std::uint32_t sleptMilliseconds) noexcept;
// The same load with the text standing in for the file's content, as if the file were present
// (for the fuzzer and the benchmark).
void LoadFromText(std::string_view text) noexcept;
// For test hosts only: the next load counts as the game's start again (no earlier load, no retry).
void ForgetLoads() noexcept;

// The gamepad button codes GetControllerButtonCode decodes ControllerButton to (0: unbound).
namespace ButtonCodes {
inline constexpr std::int32_t LB = 274;
inline constexpr std::int32_t RB = 275;
inline constexpr std::int32_t A = 276;
inline constexpr std::int32_t B = 277;
inline constexpr std::int32_t X = 278;
inline constexpr std::int32_t Y = 279;
inline constexpr std::int32_t LT = 280;
inline constexpr std::int32_t RT = 281;
} // namespace ButtonCodes

// Decoding accessors, of the snapshot the caller holds (a pass takes one and hands it down: a
// forgotten one does not compile).
std::string GetEffectShaderFormIDForSpeedUp(const Snapshot& values);
std::int32_t GetControllerButtonCode(const Snapshot& values); // gamepad button code, 0 when unbound
std::uint8_t GetSpeedManagerKey1Code(const Snapshot& values); // virtual-key code, 0 when unbound
// Shift, Ctrl or Alt virtual-key code, 0 when none.
std::uint8_t GetSpeedManagerKey2Code(const Snapshot& values);
bool GetEffectShaderForSpeedupOn(const Snapshot& values);
double GetSprintPowerRatio(const Snapshot& values);
std::int32_t GetLogLevel(const Snapshot& values);

} // namespace Settings

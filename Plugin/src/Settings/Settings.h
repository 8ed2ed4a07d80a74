#pragma once
// The settings store: three sections of four typed tables, filled with defaults while the module
// loads and changed only by Settings::Load. Each load builds a whole new set of values and swaps it
// in, so a reader always sees the values of one load and never waits for a file read.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Settings {

// Also the order in which a load reads them, and the TOML table names of the settings file.
inline constexpr std::array<std::string_view, 3> settingSections{"GeneralMajor", "GeneralMinor", "Debug"};

// Looked up by string_view so that a read with a literal key allocates nothing.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
template <class T> using Table = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

struct Section {
    Table<bool> bools;
    Table<std::string> strings;
    Table<std::int32_t> ints;
    Table<double> floats;
};

// One complete set of values. Immutable once published, so a holder may read it without a lock.
class Values {
  public:
    // Sections in the order of settingSections.
    std::array<Section, 3> sections;

    // Null for any name but the three, compared exactly.
    const Section* Find(std::string_view section) const noexcept;
    Section* Find(std::string_view section) noexcept;

    // The zero value of the type for an unknown section or key.
    bool GetBool(std::string_view section, std::string_view key) const noexcept;
    const std::string& GetString(std::string_view section, std::string_view key) const noexcept;
    std::int32_t GetInt(std::string_view section, std::string_view key) const noexcept;
    double GetFloat(std::string_view section, std::string_view key) const noexcept;
};

// Every key at its default.
Values DefaultValues();

// The values in force. A reader that needs several values of one load, or a value by reference,
// takes one snapshot and reads from it: one guard pass instead of one per value.
std::shared_ptr<const Values> Current();

// Builds the store; idempotent. Run while the module loads, before anything reads a setting.
void EnsureDefaults();

// Copies of one table of a section; an empty table for any other section name.
Table<bool> BoolTable(std::string_view section);
Table<std::string> StringTable(std::string_view section);
Table<std::int32_t> IntTable(std::string_view section);
Table<double> FloatTable(std::string_view section);

// The current value, or the zero value for an unknown section or key.
bool GetBool(std::string_view section, std::string_view key);
std::string GetString(std::string_view section, std::string_view key);
std::int32_t GetInt(std::string_view section, std::string_view key);
double GetFloat(std::string_view section, std::string_view key);

// Reads Data/SFSE/Plugins/Zephyrun.ini under the current directory into the store and sets logLevel
// from LogLevel. Never throws: it runs inside the game's event dispatch.
void Load() noexcept;
// The same load with the text standing in for the file's content, as if the file were present
// (for the fuzzer and the benchmark).
void LoadFromText(std::string_view text) noexcept;

// For test hosts only (unit tests, fuzzer, benchmark): every value back to its default. The plugin
// itself never puts a value back.
void ResetToDefaults();

// Decoding accessors.
std::string GetEffectShaderFormIDForSpeedUp();
std::int32_t GetControllerButtonCode(); // gamepad button code, 0 when unbound
std::uint8_t GetSpeedManagerKey1Code(); // virtual-key code, 0 when unbound
std::uint8_t GetSpeedManagerKey2Code(); // Shift, Ctrl or Alt virtual-key code, 0 when none
bool GetEffectShaderForSpeedupOn();
double GetSprintPowerRatio();
std::int32_t GetLogLevel();

} // namespace Settings

#pragma once
// Inside the settings subsystem and its test hosts only: how the store holds its values.

#include "Settings/Settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Settings {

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

    // Every value again, at its row of settingsTable: a read by key constant is one indexed load,
    // with no hashing. Made from the sections by IndexRows once the set is complete.
    struct ByRow {
        std::array<bool, std::size(settingsTable)> bools{};
        std::array<std::string, std::size(settingsTable)> strings{};
        std::array<std::int32_t, std::size(settingsTable)> ints{};
        std::array<double, std::size(settingsTable)> floats{};
    };
    ByRow byRow;
    void IndexRows();

    template <Type T> decltype(auto) Get(Key<T> key) const noexcept {
        if constexpr (T == Type::Bool) {
            return byRow.bools[key.row];
        } else if constexpr (T == Type::String) {
            return static_cast<const std::string&>(byRow.strings[key.row]);
        } else if constexpr (T == Type::Int) {
            return byRow.ints[key.row];
        } else {
            return byRow.floats[key.row];
        }
    }
};

// Every key of the table of settings at its default, indexed.
Values DefaultValues();

// The values in force. A reader that needs several values of one load, or a value by reference,
// takes one snapshot and reads from it: one guard pass instead of one per value.
std::shared_ptr<const Values> Current();

// Copies of one table of a section; an empty table for any other section name.
Table<bool> BoolTable(std::string_view section);
Table<std::string> StringTable(std::string_view section);
Table<std::int32_t> IntTable(std::string_view section);
Table<double> FloatTable(std::string_view section);

// For test hosts only (unit tests, fuzzer, benchmark): every value back to its default. The plugin
// itself never puts a value back.
void ResetToDefaults();

} // namespace Settings

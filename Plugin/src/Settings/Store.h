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

template <Type T> struct ValueOfType;
template <> struct ValueOfType<Type::Bool> { using type = bool; };
template <> struct ValueOfType<Type::String> { using type = std::string; };
template <> struct ValueOfType<Type::Int> { using type = std::int32_t; };
template <> struct ValueOfType<Type::Float> { using type = double; };
// The C++ type a value of the setting type is kept as.
template <Type T> using ValueOf = typename ValueOfType<T>::type;

// One complete set of values, one per row of settingsTable and nothing else: a read by key constant
// is one indexed load. Immutable once published, so a holder may read it without a lock.
class Values {
  public:
    template <Type T> const ValueOf<T>& Get(Key<T> key) const noexcept { return Slots<T>()[key.slot]; }

    // The value of a row of settingsTable of that type.
    template <Type T> const ValueOf<T>& AtRow(std::size_t row) const noexcept { return Slots<T>()[rowSlots[row]]; }
    template <Type T> ValueOf<T>& AtRow(std::size_t row) noexcept { return Slots<T>()[rowSlots[row]]; }

    // By section and key text: the zero value of the type for an unknown section or key, or a key of
    // another type.
    bool GetBool(std::string_view section, std::string_view key) const noexcept;
    const std::string& GetString(std::string_view section, std::string_view key) const noexcept;
    std::int32_t GetInt(std::string_view section, std::string_view key) const noexcept;
    double GetFloat(std::string_view section, std::string_view key) const noexcept;

  private:
    template <Type T> const auto& Slots() const noexcept { return SlotsOf<T>(*this); }
    template <Type T> auto& Slots() noexcept { return SlotsOf<T>(*this); }
    template <Type T, class Self> static auto& SlotsOf(Self& self) noexcept {
        if constexpr (T == Type::Bool) {
            return self.bools_;
        } else if constexpr (T == Type::String) {
            return self.strings_;
        } else if constexpr (T == Type::Int) {
            return self.ints_;
        } else {
            return self.floats_;
        }
    }

    std::array<bool, CountOf(Type::Bool)> bools_{};
    std::array<std::string, CountOf(Type::String)> strings_{};
    std::array<std::int32_t, CountOf(Type::Int)> ints_{};
    std::array<double, CountOf(Type::Float)> floats_{};
};

// Every key of the table of settings at its default.
Values DefaultValues();

// The values in force. A reader that needs several values of one load, or a value by reference,
// takes one snapshot and reads from it: one guard pass instead of one per value.
std::shared_ptr<const Values> Current();

// One section's values of one type by key, made from a set of values when asked for (the store
// keeps none). Looked up by string_view so that a read with a literal key allocates nothing; the
// iteration order carries no meaning.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
template <class T> using Table = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;
template <Type T> Table<ValueOf<T>> TableOf(const Values& values, std::string_view section) {
    Table<ValueOf<T>> table;
    for (std::size_t row = 0; row < std::size(settingsTable); ++row) {
        if (settingsTable[row].type == T && settingsTable[row].section == section) {
            table.emplace(std::string(settingsTable[row].key), values.AtRow<T>(row));
        }
    }
    return table;
}

// Of the values in force; an empty table for any other section name.
Table<bool> BoolTable(std::string_view section);
Table<std::string> StringTable(std::string_view section);
Table<std::int32_t> IntTable(std::string_view section);
Table<double> FloatTable(std::string_view section);

// For test hosts only (unit tests, fuzzer, benchmark): every value back to its default. The plugin
// itself never puts a value back.
void ResetToDefaults();

} // namespace Settings

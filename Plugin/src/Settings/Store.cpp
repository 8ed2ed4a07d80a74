#include "Settings/Store.h"
#include "Settings/StoreGuard.h"

#include "Settings/Charconv.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace Settings {

namespace {

// The value of the row of that section, key and type, or null.
template <Type T> const ValueOf<T>* Find(const Values& values, std::string_view section, std::string_view key) {
    const Setting* row = FindSetting(section, key);
    return row && row->type == T ? &values.AtRow<T>(static_cast<std::size_t>(row - settingsTable)) : nullptr;
}

template <Type T> ValueOf<T> ValueOrZero(const Values& values, std::string_view section, std::string_view key) {
    const ValueOf<T>* value = Find<T>(values, section, key);
    return value ? *value : ValueOf<T>{};
}

// A default text that is no whole number of its type reads as 0: a unit test holds every default
// text to its type and its rule.
template <class T> T DefaultNumber(std::string_view text) {
    T value{};
    const auto [end, error] = Charconv::FromChars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : T{};
}

struct Store {
    Store() : published(std::make_shared<const Values>(DefaultValues())), slot(published) {}
    std::shared_ptr<const Values> published; // the loaders' own reference, under loadMutex
    // A cache line of its own: a load's writes to its neighbours would otherwise cost the worker a
    // cache miss on its next pass through the guard.
    alignas(64) SnapshotSlot slot;
    alignas(64) std::mutex loadMutex;
};

// Built on first use: the load-time initialiser of another file may ask before this file's own
// globals would exist.
Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

bool Values::GetBool(std::string_view section, std::string_view key) const noexcept {
    return ValueOrZero<Type::Bool>(*this, section, key);
}

const std::string& Values::GetString(std::string_view section, std::string_view key) const noexcept {
    static const std::string empty;
    const std::string* value = Find<Type::String>(*this, section, key);
    return value ? *value : empty;
}

std::int32_t Values::GetInt(std::string_view section, std::string_view key) const noexcept {
    return ValueOrZero<Type::Int>(*this, section, key);
}

double Values::GetFloat(std::string_view section, std::string_view key) const noexcept {
    return ValueOrZero<Type::Float>(*this, section, key);
}

Values DefaultValues() {
    Values values;
    for (std::size_t row = 0; row < std::size(settingsTable); ++row) {
        const Setting& setting = settingsTable[row];
        switch (setting.type) {
        case Type::Bool:
            values.AtRow<Type::Bool>(row) = setting.defaultText == "true";
            break;
        case Type::String:
            values.AtRow<Type::String>(row) = std::string(setting.defaultText);
            break;
        case Type::Int:
            values.AtRow<Type::Int>(row) = DefaultNumber<std::int32_t>(setting.defaultText);
            break;
        case Type::Float:
            // At double precision: the defaults are the doubles nearest the decimal texts, not widened floats.
            values.AtRow<Type::Float>(row) = DefaultNumber<double>(setting.defaultText);
            break;
        }
    }
    return values;
}

std::shared_ptr<const Values> Current() {
    return TheStore().slot.Get();
}

void EnsureDefaults() {
    (void)TheStore();
}

std::mutex& LoadMutex() {
    return TheStore().loadMutex;
}

const Values& Published() {
    return *TheStore().published;
}

void Publish(std::shared_ptr<Values> values) {
    Store& store = TheStore();
    store.published = values;
    // The old set is freed here, after the guard is released, or later by its last reader.
    auto old = store.slot.Exchange(std::move(values));
    old.reset();
}

void ResetToDefaults() {
    std::lock_guard lock(LoadMutex());
    Publish(std::make_shared<Values>(DefaultValues()));
}

Table<bool> BoolTable(std::string_view section) {
    return TableOf<Type::Bool>(*Current(), section);
}

Table<std::string> StringTable(std::string_view section) {
    return TableOf<Type::String>(*Current(), section);
}

Table<std::int32_t> IntTable(std::string_view section) {
    return TableOf<Type::Int>(*Current(), section);
}

Table<double> FloatTable(std::string_view section) {
    return TableOf<Type::Float>(*Current(), section);
}

bool GetBool(std::string_view section, std::string_view key) {
    return Current()->GetBool(section, key);
}

std::string GetString(std::string_view section, std::string_view key) {
    return Current()->GetString(section, key);
}

std::int32_t GetInt(std::string_view section, std::string_view key) {
    return Current()->GetInt(section, key);
}

double GetFloat(std::string_view section, std::string_view key) {
    return Current()->GetFloat(section, key);
}

Snapshot::Snapshot() : values_(Current()) {}

bool Snapshot::GetBool(BoolKey key) const {
    return values_->Get(key);
}

const std::string& Snapshot::GetString(StringKey key) const {
    return values_->Get(key);
}

std::int32_t Snapshot::GetInt(IntKey key) const {
    return values_->Get(key);
}

double Snapshot::GetFloat(FloatKey key) const {
    return values_->Get(key);
}

bool GetBool(BoolKey key) {
    return Current()->Get(key);
}

std::string GetString(StringKey key) {
    return Current()->Get(key);
}

std::int32_t GetInt(IntKey key) {
    return Current()->Get(key);
}

double GetFloat(FloatKey key) {
    return Current()->Get(key);
}

} // namespace Settings

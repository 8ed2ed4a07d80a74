#include "Settings/Store.h"
#include "Settings/StoreGuard.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace Settings {

namespace {

template <class T> const Table<T>& EmptyTable() {
    static const Table<T> empty;
    return empty;
}

template <class T, class Pick>
T Lookup(const Values& values, std::string_view section, std::string_view key, Pick pick) {
    const Section* found = values.Find(section);
    if (!found) {
        return T{};
    }
    const auto& table = pick(*found);
    const auto it = table.find(key);
    return it == table.end() ? T{} : it->second;
}

std::size_t CountOf(std::string_view section, Type type) {
    std::size_t count = 0;
    for (const Setting& row : settingsTable) {
        count += row.section == section && row.type == type ? 1 : 0;
    }
    return count;
}

// A default text that is no whole number of its type reads as 0: a unit test holds every default
// text to its type and its rule.
template <class T> T DefaultNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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

const Section* Values::Find(std::string_view section) const noexcept {
    for (std::size_t i = 0; i < settingSections.size(); ++i) {
        if (settingSections[i] == section) {
            return &sections[i];
        }
    }
    return nullptr;
}

Section* Values::Find(std::string_view section) noexcept {
    return const_cast<Section*>(std::as_const(*this).Find(section));
}

bool Values::GetBool(std::string_view section, std::string_view key) const noexcept {
    return Lookup<bool>(
        *this, section, key, [](const Section& s) -> auto& { return s.bools; });
}

const std::string& Values::GetString(std::string_view section, std::string_view key) const noexcept {
    static const std::string empty;
    const Section* found = Find(section);
    if (!found) {
        return empty;
    }
    const auto it = found->strings.find(key);
    return it == found->strings.end() ? empty : it->second;
}

std::int32_t Values::GetInt(std::string_view section, std::string_view key) const noexcept {
    return Lookup<std::int32_t>(
        *this, section, key, [](const Section& s) -> auto& { return s.ints; });
}

double Values::GetFloat(std::string_view section, std::string_view key) const noexcept {
    return Lookup<double>(
        *this, section, key, [](const Section& s) -> auto& { return s.floats; });
}

void Values::IndexRows() {
    for (std::size_t row = 0; row < std::size(settingsTable); ++row) {
        const Setting& setting = settingsTable[row];
        switch (setting.type) {
        case Type::Bool:
            byRow.bools[row] = GetBool(setting.section, setting.key);
            break;
        case Type::String:
            byRow.strings[row] = GetString(setting.section, setting.key);
            break;
        case Type::Int:
            byRow.ints[row] = GetInt(setting.section, setting.key);
            break;
        case Type::Float:
            byRow.floats[row] = GetFloat(setting.section, setting.key);
            break;
        }
    }
}

Values DefaultValues() {
    Values values;
    for (std::size_t i = 0; i < settingSections.size(); ++i) {
        Section& section = values.sections[i];
        // Sized first, then filled in the table's order: the store's tables iterate (and a load reads)
        // in an order fixed by the table.
        section.bools.reserve(CountOf(settingSections[i], Type::Bool));
        section.strings.reserve(CountOf(settingSections[i], Type::String));
        section.ints.reserve(CountOf(settingSections[i], Type::Int));
        section.floats.reserve(CountOf(settingSections[i], Type::Float));
    }
    for (const Setting& row : settingsTable) {
        Section& section = *values.Find(row.section);
        const std::string key(row.key);
        switch (row.type) {
        case Type::Bool:
            section.bools.emplace(key, row.defaultText == "true");
            break;
        case Type::String:
            section.strings.emplace(key, std::string(row.defaultText));
            break;
        case Type::Int:
            section.ints.emplace(key, DefaultNumber<std::int32_t>(row.defaultText));
            break;
        case Type::Float:
            // At double precision: the defaults are the doubles nearest the decimal texts, not widened floats.
            section.floats.emplace(key, DefaultNumber<double>(row.defaultText));
            break;
        }
    }
    values.IndexRows();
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
    values->IndexRows();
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
    const auto values = Current();
    const Section* found = values->Find(section);
    return found ? found->bools : EmptyTable<bool>();
}

Table<std::string> StringTable(std::string_view section) {
    const auto values = Current();
    const Section* found = values->Find(section);
    return found ? found->strings : EmptyTable<std::string>();
}

Table<std::int32_t> IntTable(std::string_view section) {
    const auto values = Current();
    const Section* found = values->Find(section);
    return found ? found->ints : EmptyTable<std::int32_t>();
}

Table<double> FloatTable(std::string_view section) {
    const auto values = Current();
    const Section* found = values->Find(section);
    return found ? found->floats : EmptyTable<double>();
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

#include "Settings/Settings.h"
#include "Settings/StoreGuard.h"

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

Values DefaultValues() {
    Values values;
    Section& major = values.sections[0];
    major.bools = {{"EffectShaderForSpeedupOn", true}, {"EsmNotLoadCheckOn", false}};
    major.strings = {{"SpeedManagerKey1", "T"},
                     {"SpeedManagerKey2", "T"},
                     {"EffectShaderFormIDForSpeedUp", "000ef400"},
                     {"ControllerButton", "RB"}};
    major.ints = {{"SlidingBonusCount", 20}};
    // Double literals: the defaults are the doubles nearest the decimal values, not widened floats.
    major.floats = {{"MultiplierMinThreshold", 0.1},
                    {"MultiplierMaxThreshold", 400.0},
                    {"MultiplierDownRate", 0.8},
                    {"MultiplierUpRate", 1.05},
                    {"FallspeedMultiplierMinThreshold", 0.1},
                    {"FallspeedMultiplierMaxThreshold", 75.0},
                    {"FallspeedMultiplierDownRate", 0.9},
                    {"FallspeedMultiplierUpRate", 1.05},
                    {"CrouchPowerRatio", 2.0},
                    {"SprintPowerRatio", 0.7},
                    {"FirstJumpMultiplier", 3.0}};

    Section& minor = values.sections[1];
    minor.bools = {{"FxWwiseEffectOn", true}};
    minor.strings = {{"FxWwiseEffectID", "OBJ_MQ104B_Computer_Repair"}};
    minor.ints = {{"TimePerFrame", 50}};

    Section& debug = values.sections[2];
    debug.ints = {{"LogLevel", 0}};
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

void Publish(std::shared_ptr<const Values> values) {
    Store& store = TheStore();
    store.published = values;
    // The old set is freed here, after the guard is released, or later by its last reader.
    auto old = store.slot.Exchange(std::move(values));
    old.reset();
}

void ResetToDefaults() {
    std::lock_guard lock(LoadMutex());
    Publish(std::make_shared<const Values>(DefaultValues()));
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

} // namespace Settings

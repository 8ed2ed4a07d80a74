/*
 * Turns each setting's name into a constant that holds its place in the table and in the store, so
 * code using the constant needs no search by name at run time. The macro passes the name to RowOf
 * while compiling, keeps the row found and takes that row's slot from rowSlots; Key makes the
 * setting's type part of the constant's C++ type.
 */
#pragma once
// One constant per setting, checked against the table while compiling: a misspelt key, or a key
// read as another type, does not compile.

#include "Settings/Table.h"

#include <cstddef>
#include <string_view>

namespace Settings {

// T is not stored: it makes keys of different types distinct, so a function that takes a FloatKey
// rejects an IntKey while compiling.
template <Type T> struct Key {
    std::size_t row;  // in settingsTable
    std::size_t slot; // rowSlots[row]: where the store keeps its value
    constexpr const Setting& Row() const { return settingsTable[row]; }
};
using BoolKey = Key<Type::Bool>;
using StringKey = Key<Type::String>;
using IntKey = Key<Type::Int>;
using FloatKey = Key<Type::Float>;

namespace KeyCheck {
// As this is consteval, neither throw ever runs: reaching one means the call is no constant
// expression, and the build stops there.
consteval std::size_t RowOf(std::string_view key, Type type) {
    for (std::size_t i = 0; i < std::size(settingsTable); ++i) {
        if (settingsTable[i].key == key) {
            if (settingsTable[i].type != type) {
                throw "the key is a setting of another type";
            }
            return i;
        }
    }
    throw "no such setting in settingsTable";
}
} // namespace KeyCheck

// The constant's name is the key.
#define ZEPHYRUN_SETTING_KEY(type, name)                                                                          \
    inline constexpr Key<Type::type> name { KeyCheck::RowOf(#name, Type::type), rowSlots[KeyCheck::RowOf(#name, Type::type)] }

namespace Keys {
// Each name must match a key of settingsTable letter for letter, with that row's type. The order
// here is free, since rows are found by name.
ZEPHYRUN_SETTING_KEY(Bool, EffectShaderForSpeedupOn);
ZEPHYRUN_SETTING_KEY(Bool, EsmNotLoadCheckOn);
ZEPHYRUN_SETTING_KEY(String, SpeedManagerKey1);
ZEPHYRUN_SETTING_KEY(String, SpeedManagerKey2);
ZEPHYRUN_SETTING_KEY(String, EffectShaderFormIDForSpeedUp);
ZEPHYRUN_SETTING_KEY(String, ControllerButton);
ZEPHYRUN_SETTING_KEY(Int, SlidingBonusCount);
ZEPHYRUN_SETTING_KEY(Float, MultiplierMinThreshold);
ZEPHYRUN_SETTING_KEY(Float, MultiplierMaxThreshold);
ZEPHYRUN_SETTING_KEY(Float, MultiplierDownRate);
ZEPHYRUN_SETTING_KEY(Float, MultiplierUpRate);
ZEPHYRUN_SETTING_KEY(Float, FallspeedMultiplierMinThreshold);
ZEPHYRUN_SETTING_KEY(Float, FallspeedMultiplierMaxThreshold);
ZEPHYRUN_SETTING_KEY(Float, FallspeedMultiplierDownRate);
ZEPHYRUN_SETTING_KEY(Float, FallspeedMultiplierUpRate);
ZEPHYRUN_SETTING_KEY(Float, CrouchPowerRatio);
ZEPHYRUN_SETTING_KEY(Float, SprintPowerRatio);
ZEPHYRUN_SETTING_KEY(Float, FirstJumpMultiplier);
ZEPHYRUN_SETTING_KEY(Bool, FxWwiseEffectOn);
ZEPHYRUN_SETTING_KEY(String, FxWwiseEffectID);
ZEPHYRUN_SETTING_KEY(Bool, SettingsNoticeOn);
ZEPHYRUN_SETTING_KEY(Int, TimePerFrame);
ZEPHYRUN_SETTING_KEY(Int, LogLevel);
} // namespace Keys

#undef ZEPHYRUN_SETTING_KEY

} // namespace Settings

#pragma once
// The names the accessors decode, for them and for the advice on a file that misspells one.

#include "Settings/Settings.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Settings {

inline constexpr std::array<std::pair<std::string_view, std::int32_t>, 8> controllerButtonNames{{
    {"A", ButtonCodes::A},
    {"B", ButtonCodes::B},
    {"X", ButtonCodes::X},
    {"Y", ButtonCodes::Y},
    {"LB", ButtonCodes::LB},
    {"RB", ButtonCodes::RB},
    {"LT", ButtonCodes::LT},
    {"RT", ButtonCodes::RT},
}};

inline constexpr std::array<std::pair<std::string_view, std::uint8_t>, 3> modifierKeyNames{{
    {"SHIFT", 0x10},
    {"CTRL", 0x11},
    {"ALT", 0x12},
}};

// The one text that unbinds the activation key.
inline constexpr std::string_view unboundKeyName = "None";

} // namespace Settings

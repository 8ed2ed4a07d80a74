#pragma once
// The names the accessors decode, for them and for the advice on a file that misspells one.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Settings {

inline constexpr std::array<std::pair<std::string_view, std::int32_t>, 8> controllerButtonNames{{
    {"A", 276},
    {"B", 277},
    {"X", 278},
    {"Y", 279},
    {"LB", 274},
    {"RB", 275},
    {"LT", 280},
    {"RT", 281},
}};

inline constexpr std::array<std::pair<std::string_view, std::uint8_t>, 3> modifierKeyNames{{
    {"SHIFT", 0x10},
    {"CTRL", 0x11},
    {"ALT", 0x12},
}};

// The one text that unbinds the activation key.
inline constexpr std::string_view unboundKeyName = "None";

} // namespace Settings

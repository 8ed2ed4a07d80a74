#pragma once
#include <cstdint>
#include <string_view>

// The plugin's identity: the version record, the log set-up, and the log, settings and data file names.
inline constexpr std::string_view PluginName = "Zephyrun";
inline constexpr std::uint32_t PluginVersion = 10000;

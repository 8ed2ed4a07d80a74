#pragma once
// The simulator keeps every path as UTF-8 text. A std::filesystem::path made from narrow text is
// not read as UTF-8 by libstdc++ on Windows (each byte becomes one character), so paths cross
// between text and std::filesystem only through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace Sim {

inline std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string TextOf(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace Sim

namespace Sim {

// The one place the plugin's log may be, below the Documents folder.
inline std::filesystem::path PluginLogPath(const std::filesystem::path& documents) {
    return documents / "My Games" / "Starfield" / "SFSE" / "Logs" / "Zephyrun.log";
}

} // namespace Sim

#pragma once
// Small text pieces every room of the simulator shares: lower case, and the escapes of the files
// and pages it writes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Sim::Text {

// ASCII letters in lower case; other bytes as they are.
std::string Lower(std::string text);

// `\uXXXX` (upper-case hex digits) for a control character.
std::string ControlEscape(unsigned char c);

// A record field's escapes: backslash, tab, line feed and carriage return with a backslash.
std::string FieldEscaped(const std::string& text);

// A TOML basic string, in its quotes.
std::string TomlString(const std::string& text);

// The most of a player's settings file worth reading: one byte past the plugin's 64 KiB bound, so
// that a larger file still reaches the plugin as larger than the bound, whatever its size (a sparse
// file of gigabytes included). Held against the plugin's bound by the in-process test PreviewDefaults.
inline constexpr std::size_t settingsFileReadBytes = 64 * 1024 + 1;

// The file's first `most` bytes (all of a shorter file); nothing when it cannot be opened.
std::optional<std::string> ReadFileStart(const std::filesystem::path& path, std::size_t most);

} // namespace Sim::Text

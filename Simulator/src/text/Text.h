#pragma once
// Small text pieces every room of the simulator shares: lower case, and the escapes of the files
// and pages it writes.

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

} // namespace Sim::Text

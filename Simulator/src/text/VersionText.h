#pragma once
// A game or host version as a 32-bit number packed the script extender's way, and as text.

#include <cstdint>
#include <optional>
#include <string>

namespace Sim {

std::string PackedVersionText(std::uint32_t packed); // "1.14.74.0"
// "1.14.74.0" packed; nothing when the text is no version or a part does not fit its bits.
std::optional<std::uint32_t> ParsePackedVersion(const std::string& text);

} // namespace Sim

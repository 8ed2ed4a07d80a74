/*
 * Turns a packed 32-bit version into four dotted decimal numbers and back. Parsing undoes
 * formatting for every packed value, because each part is cut to its own width on the way out and
 * checked against that width on the way in.
 */
#include "VersionText.h"

#include <string>

namespace Sim {

std::string PackedVersionText(std::uint32_t packed) {
    return std::to_string(packed >> 24) + "." + std::to_string((packed >> 16) & 0xFF) + "." +
           std::to_string((packed >> 4) & 0xFFF) + "." + std::to_string(packed & 0xF);
}

std::optional<std::uint32_t> ParsePackedVersion(const std::string& text) {
    // Major, minor, patch and build take 8, 8, 12 and 4 bits.
    constexpr unsigned limits[] = {0xFF, 0xFF, 0xFFF, 0xF};
    constexpr unsigned shifts[] = {24, 16, 4, 0};
    std::uint32_t packed = 0;
    std::size_t at = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        // At most five digits, so std::stoul cannot overflow and throw; the limit below sets the
        // real range.
        if (end == at || end - at > 5) {
            return std::nullopt;
        }
        unsigned value = static_cast<unsigned>(std::stoul(text.substr(at, end - at)));
        if (value > limits[part]) {
            return std::nullopt;
        }
        packed |= value << shifts[part];
        if (part < 3 && (end >= text.size() || text[end] != '.')) {
            return std::nullopt;
        }
        at = end + 1;
        if (part == 3 && end != text.size()) {
            return std::nullopt;
        }
    }
    return packed;
}

} // namespace Sim

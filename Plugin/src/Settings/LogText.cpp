/*
 * Escapes text byte by byte into printable ASCII, cutting overlong input first.
 */
#include "Settings/LogText.h"

#include <fmt/format.h>

namespace Settings {

namespace {

std::string Escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubled, so that a literal \x0a in the text differs from an escaped line break.
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += fmt::format("\\x{:02x}", byte);
        }
    }
    return shown;
}

} // namespace

std::string LogText(std::string_view text) {
    if (text.size() <= maxShownBytes) {
        return Escaped(text);
    }
    // The limit counts bytes before escaping: 256 of them can become 1024 characters.
    return fmt::format("{}... ({} bytes in all)", Escaped(text.substr(0, maxShownBytes)), text.size());
}

} // namespace Settings

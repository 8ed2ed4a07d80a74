/*
 * Prepares text for output and reads the first bytes of a file. FieldEscaped and TomlString share
 * BackslashEscaped and differ in which characters they hand it and in whether other control
 * characters are escaped too.
 */
#include "Text.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace Sim::Text {

namespace {

// Backslash escapes for `\` and the characters in `escaped`; with `controls`, other control
// characters as `\uXXXX`.
std::string BackslashEscaped(const std::string& text, const std::string& escaped, bool controls) {
    std::string out;
    for (char c : text) {
        const char* name = nullptr;
        switch (c) {
        case '\\':
            name = "\\\\";
            break;
        case '"':
            name = "\\\"";
            break;
        case '\t':
            name = "\\t";
            break;
        case '\n':
            name = "\\n";
            break;
        case '\r':
            name = "\\r";
            break;
        default:
            break;
        }
        // As a signed char, a byte of a UTF-8 sequence would be negative and count as below 0x20;
        // unsigned, it passes through unchanged.
        auto byte = static_cast<unsigned char>(c);
        // A name alone is not enough: FieldEscaped does not list the quote, so a quote is copied
        // as it is. The backslash is always doubled, which keeps a written `\n` distinct from a
        // real line break.
        if (name && (c == '\\' || escaped.find(c) != std::string::npos)) {
            out += name;
        } else if (controls && (byte < 0x20 || byte == 0x7F)) {
            out += ControlEscape(byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string ControlEscape(unsigned char c) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
    return escaped;
}

std::string FieldEscaped(const std::string& text) {
    return BackslashEscaped(text, "\t\n\r", false);
}

std::string TomlString(const std::string& text) {
    return "\"" + BackslashEscaped(text, "\"\t\n\r", true) + "\"";
}

std::optional<std::string> ReadFileStart(const std::filesystem::path& path, std::size_t most) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes(most, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(most));
    // A file shorter than `most` ends the read early, and gcount tells how much arrived. An empty
    // file gives an empty string, not nullopt.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

} // namespace Sim::Text

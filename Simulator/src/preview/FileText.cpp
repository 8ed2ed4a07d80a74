// The player's settings file as text to show, whatever its encoding: UTF-16 decoded, bytes that
// are no UTF-8 shown as U+FFFD; and the small pieces of text the preview's words are made of.

#include "Preview.h"
#include "SettingsParts.h"

#include "Text.h"

#include <cstdint>
#include <optional>
#include <sstream>

namespace Sim::Preview {

namespace {

// Notepad's "Unicode": a byte-order mark, or (without one) every other byte 0 in ASCII text.
std::optional<bool> Utf16BigEndian(const std::string& bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        return false;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        return true;
    }
    if (bytes.size() >= 4 && bytes.size() % 2 == 0) {
        if (byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0) {
            return false;
        }
        if (byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0) {
            return true;
        }
    }
    return std::nullopt;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// A text as it stands in the file, control characters made visible.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            out += Text::ControlEscape(c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    return "\"" + Shown(text) + "\"";
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The file's lines as bytes, without their line ends.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream text(bytes);
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The length of a valid UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                                 : 0;
    if (length == 0) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    const unsigned second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90)) {
        return 0; // an overlong form, a surrogate or beyond U+10FFFF
    }
    return length;
}

// The file as text to show: UTF-16 decoded, a UTF-8 byte-order mark left out, every byte that is not
// UTF-8 shown as U+FFFD, and DEL, which shows nothing, as \u007F.
std::string ListingText(const std::string& bytes) {
    std::string out;
    if (const auto bigEndian = Utf16BigEndian(bytes)) {
        const std::size_t start = static_cast<unsigned char>(bytes[0]) >= 0xFE ? 2 : 0;
        auto unit = [&](std::size_t i) -> std::uint32_t {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            return *bigEndian ? (a << 8 | b) : (b << 8 | a);
        };
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
            std::uint32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            AppendUtf8(out, c);
        }
        return out;
    }
    std::size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < bytes.size()) {
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0) {
            out += "\uFFFD";
            ++at;
        } else if (bytes[at] == 0x7F) {
            out += "\\u007F"; // DEL shows nothing
            ++at;
        } else {
            out.append(bytes, at, length);
            at += length;
        }
    }
    return out;
}

} // namespace Sim::Preview

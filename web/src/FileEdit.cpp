/*
 * Sets one key in TOML text by finding byte offsets and splicing there, instead of parsing the
 * document and writing it anew. EditSetting settles the encoding first: UTF-16 that decodes whole
 * goes through FromUtf16, EditText and ToUtf16, and all else goes to EditText as it is. EditText
 * walks the lines from LinesOf once, with HeaderOf telling which table it is in and ValueOf giving
 * the span to replace. If no span turns up, the same walk has noted where a new key line belongs.
 * Nothing is kept between calls.
 */
#include "FileEdit.h"
#include "Text.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Web {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsBareKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Gives line.size() when only blanks are left, so callers test the bound before they read
// line[at].
std::size_t SkipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    return at;
}

// A name as TOML writes it at `at` (bare, or in double or single quotes without escapes); where it ends.
std::optional<std::pair<std::string, std::size_t>> NameAt(std::string_view line, std::size_t at) {
    if (at < line.size() && (line[at] == '"' || line[at] == '\'')) {
        const std::size_t close = line.find(line[at], at + 1);
        // Names are compared as raw text and no escape is decoded, so a backslash refuses the
        // name, even in single quotes where TOML takes it literally.
        if (close == std::string_view::npos || line.substr(at + 1, close - at - 1).find('\\') != std::string_view::npos) {
            return std::nullopt;
        }
        return std::pair{std::string(line.substr(at + 1, close - at - 1)), close + 1};
    }
    std::size_t end = at;
    while (end < line.size() && IsBareKeyCharacter(line[end])) {
        ++end;
    }
    // A line that is empty or starts with `=` or `#` has no bare name. A quoted empty name is
    // different: it is returned as an empty string.
    if (end == at) {
        return std::nullopt;
    }
    return std::pair{std::string(line.substr(at, end - at)), end};
}

// The table a header line opens ("[name]"), or nothing for any other line. An array of tables
// ("[[name]]") opens no table of ours: its name is returned as nothing but counts as a header.
struct Header {
    // True with no name still matters to EditText: such a header ends the table before it.
    bool isHeader = false;
    std::optional<std::string> name;
};
Header HeaderOf(std::string_view line) {
    std::size_t at = SkipBlanks(line, 0);
    if (at >= line.size() || line[at] != '[') {
        return {};
    }
    if (at + 1 < line.size() && line[at + 1] == '[') {
        return {true, std::nullopt};
    }
    at = SkipBlanks(line, at + 1);
    const auto name = NameAt(line, at);
    if (!name) {
        return {true, std::nullopt};
    }
    at = SkipBlanks(line, name->second);
    // For `[a.b]` NameAt stops at the dot, so the character here is `.` and the header gets no
    // name. Text after the `]` is not looked at.
    if (at >= line.size() || line[at] != ']') {
        return {true, std::nullopt}; // a dotted name: not one of the plugin's tables
    }
    return {true, name->first};
}

// Where the value of `key = value` lies on the line: [begin, end) within the whole text (a
// multi-line string reaches past the line), or nothing when the line sets another key.
struct ValueSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
// `lineStart` must be the offset in `text` of the first byte of `line`, past any byte-order mark,
// or the span points at the wrong bytes. With `Key = 12 # x` at offset 100, the name ends at 3,
// the value starts at 6 and the bare-value loop stops at 8, which gives [106, 108).
std::optional<ValueSpan> ValueOf(std::string_view text, std::size_t lineStart, std::string_view line, std::string_view key) {
    std::size_t at = SkipBlanks(line, 0);
    const auto name = NameAt(line, at);
    if (!name || name->first != key) {
        return std::nullopt;
    }
    at = SkipBlanks(line, name->second);
    // A dotted key such as `a.b = 1` yields the name `a` and then a dot, so it is not taken for
    // the key `a`.
    if (at >= line.size() || line[at] != '=') {
        return std::nullopt;
    }
    at = SkipBlanks(line, at + 1);
    const std::size_t begin = lineStart + at;
    std::size_t end = begin;
    // Runs to the end of the text and not of the line, so that a closing fence on a later line can
    // be found. The single-line branches below have to hold themselves to the line's length.
    const std::string_view rest = text.substr(begin);
    if (rest.rfind("\"\"\"", 0) == 0 || rest.rfind("'''", 0) == 0) {
        const std::string_view fence = rest.substr(0, 3);
        std::size_t close = 3;
        for (;;) {
            close = rest.find(fence, close);
            if (close == std::string_view::npos) {
                // Without a closing fence only the rest of the opening line counts as the value;
                // the lines after it are left alone.
                return ValueSpan{begin, lineStart + line.size()};
            }
            if (fence[0] == '"' && rest[close - 1] == '\\') {
                ++close;
                continue;
            }
            break;
        }
        end = begin + close + 3;
        while (end < text.size() && text[end] == fence[0]) { // up to two quotes more belong to the text
            ++end;
        }
        return ValueSpan{begin, end};
    }
    if (!rest.empty() && rest[0] == '"') {
        std::size_t i = 1;
        while (i < line.size() - at && rest[i] != '"') {
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. In `"a\"b"` i goes 1, 2, 4, 5 and stops at the last quote.
            i += rest[i] == '\\' ? 2 : 1;
        }
        // An unclosed string, or a backslash as the last byte, leaves i at or past the line's end;
        // the minimum keeps the span from swallowing the line end.
        end = begin + std::min(i + 1, line.size() - at);
    } else if (!rest.empty() && rest[0] == '\'') {
        const std::size_t close = line.find('\'', at + 1);
        end = close == std::string_view::npos ? lineStart + line.size() : lineStart + close + 1;
    } else {
        // A bare value (a number, a word): up to white space or a comment.
        std::size_t i = at;
        // With nothing after the `=` the span is empty, and EditText then inserts the new value
        // there without removing anything.
        while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
            ++i;
        }
        end = lineStart + i;
    }
    return ValueSpan{begin, end};
}

// Offsets into the whole text. `next` equals the text's size for the last line.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0; // without its line end
    std::size_t next = 0;   // where the next line starts
};

// The text `a\r\nb` gives {0, 1, 3} and {3, 1, 4}. Empty text gives no lines, and a final line end
// adds no empty line after it.
std::vector<Line> LinesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::size_t length = end - start;
        if (length > 0 && text[start + length - 1] == '\r') {
            --length;
        }
        lines.push_back({start, length, next});
        start = next;
    }
    return lines;
}

// Wider than ValueOf on purpose of placement only: lines with dotted or unreadable names count
// too, so a new key goes below them.
bool IsKeyLine(std::string_view line) {
    const std::size_t at = SkipBlanks(line, 0);
    if (at >= line.size() || line[at] == '#' || line[at] == '[') {
        return false;
    }
    return line.find('=') != std::string_view::npos;
}

std::string EditText(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
    const std::string quoted = Sim::Text::TomlString(std::string(value));
    const std::size_t firstEnd = text.find('\n');
    const std::string_view lineEnd =
        firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
    // The mark sits before the first line's text. Unless it is skipped, a header there would not
    // begin with `[` and its table would be missed.
    const std::size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const std::vector<Line> lines = LinesOf(text);
    bool inSection = false;
    bool sectionSeen = false;
    std::optional<std::size_t> insertAt; // after the last key line of the first such table
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t skip = i == 0 ? bom : 0;
        const std::string_view line = text.substr(lines[i].start + skip, lines[i].length - std::min(skip, lines[i].length));
        if (const Header header = HeaderOf(line); header.isHeader) {
            // A second table of the same name is not entered, so the search and the insertion both
            // stay in the first one.
            inSection = header.name && *header.name == section && !sectionSeen;
            if (inSection) {
                sectionSeen = true;
                // A table without keys gets the new line directly under its header.
                insertAt = lines[i].next;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // The first match ends the walk. The span may reach over later lines, which is why the
        // tail is copied from span->end and not from the next line.
        if (const auto span = ValueOf(text, lines[i].start + skip, line, key)) {
            std::string edited(text.substr(0, span->begin));
            edited += quoted;
            edited += text.substr(span->end);
            return edited;
        }
        // Blank lines and comments do not move the place, so a new key lands before the gap and
        // any comment that leads into the next table.
        if (IsKeyLine(line)) {
            insertAt = lines[i].next;
        }
    }
    std::string edited(text);
    const bool endsWithLine = text.empty() || text.back() == '\n';
    const std::string keyLine = std::string(key) + " = " + quoted + std::string(lineEnd);
    if (insertAt) {
        std::string prefix(text.substr(0, *insertAt));
        // Happens when the last line of the file has no line end; the new key would otherwise be
        // joined to it.
        if (!prefix.empty() && prefix.back() != '\n') {
            prefix += lineEnd;
        }
        return prefix + keyLine + std::string(text.substr(*insertAt));
    }
    if (!endsWithLine) {
        edited += lineEnd;
    }
    // Leaves a blank line before the new table. Adding y = 2 in B to `[A]\nx = 1` gives `[A]\nx =
    // 1\n\n[B]\ny = "2"\n`, while empty text starts with the header at once.
    if (!text.empty()) {
        edited += lineEnd;
    }
    edited += "[" + std::string(section) + "]" + std::string(lineEnd) + keyLine;
    return edited;
}

// ---- UTF-16 files, edited as UTF-8 text ----

enum class Encoding { Utf8, Utf16LE, Utf16BE };

struct Decoded {
    Encoding encoding = Encoding::Utf8;
    std::string bom;
    std::string text; // UTF-8
};

// `bom` is written only when a mark is found, so the caller passes an empty string and can use its
// size as the number of bytes to strip.
Encoding Utf16Kind(std::string_view bytes, std::string* bom) {
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        *bom = "\xFF\xFE";
        return Encoding::Utf16LE;
    }
    if (bytes.rfind("\xFE\xFF", 0) == 0) {
        *bom = "\xFE\xFF";
        return Encoding::Utf16BE;
    }
    // No mark: ASCII text in UTF-16 has a NUL in every other byte.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        // Only the first two bytes decide: `[` then NUL is little-endian, NUL then `[` is
        // big-endian.
        if (bytes[1] == '\0' && bytes[0] != '\0') {
            return Encoding::Utf16LE;
        }
        if (bytes[0] == '\0' && bytes[1] != '\0') {
            return Encoding::Utf16BE;
        }
    }
    return Encoding::Utf8;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Nothing when the bytes are no whole UTF-16 text (the file is then edited as bytes).
std::optional<std::string> FromUtf16(std::string_view bytes, bool little) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    // Reads bytes i and i + 1, which the even size checked above keeps in range for the loop's own
    // i.
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00) {
            // The bound is tested first, so that the second unit is not read past the end when a
            // high surrogate comes last.
            if (i + 3 >= bytes.size() || unit(i + 2) < 0xDC00 || unit(i + 2) >= 0xE000) {
                return std::nullopt;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of two bytes
            // passes the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xDC00 && code < 0xE000) {
            return std::nullopt;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// Reverses FromUtf16 and expects whole UTF-8. It writes no byte-order mark; EditSetting puts the
// original one back in front.
std::string ToUtf16(std::string_view text, bool little) {
    std::string out;
    const auto put = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = c;
        std::size_t length = 1;
        if (c >= 0xF0 && i + 3 < text.size()) {
            code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                   ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        }
        if (code >= 0x10000) {
            // The pair is split from the code less 0x10000: 0x1F600 leaves 0xF600, whose upper
            // bits give D83D and lower ten DE00.
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    return out;
}

} // namespace


std::string EditSetting(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value) {
    std::string bom;
    const Encoding encoding = Utf16Kind(bytes, &bom);
    if (encoding != Encoding::Utf8) {
        const bool little = encoding == Encoding::Utf16LE;
        // The mark is held apart while the text is edited. If decoding fails, control falls to the
        // last line, which edits the untouched bytes, mark included.
        if (const auto text = FromUtf16(bytes.substr(bom.size()), little)) {
            return bom + ToUtf16(EditText(*text, section, key, value), little);
        }
    }
    return EditText(bytes, section, key, value);
}

} // namespace Web

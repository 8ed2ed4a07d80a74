/*
 * Splits a TOML text into lines on demand and notes for each what it is: a header, a key, the
 * inside of a value left open, or something else. Queries by line number go through Info to
 * SplitThrough, which resumes where it last stopped and carries the current header and any open
 * string or array from line to line. So lines must be split in order, and const queries can still
 * change the table. Names and lines come back as views into the text and last no longer than it
 * does.
 */
#include "Settings/LineTable.h"

#include <algorithm>

namespace Settings {

namespace {

// Moves `at` past what the value part of a line holds from there, keeping the multi-line string
// or array the line leaves open for the next line. A text broken before the line ends its
// single-line string at the line's end, as the parser would refuse it there.
template <class Open> void ScanValue(std::string_view line, std::size_t at, std::uint32_t number, Open& state) {
    while (at < line.size()) {
        // A nonzero state.string is the quote character of the open multi-line string; until it
        // closes, brackets and "#" are text.
        if (state.string != 0) {
            const char quote = state.string;
            for (; at < line.size(); ++at) {
                if (quote == '"' && line[at] == '\\') {
                    ++at;
                    continue;
                }
                if (line[at] == quote && line.substr(at, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''")) {
                    // Up to two more quotes before the closing three belong to the text.
                    while (at < line.size() && line[at] == quote) {
                        // The whole run of quotes is taken: after four, stopping at three would
                        // let the fourth open a string that hides a "]" behind it.
                        ++at;
                    }
                    state.string = 0;
                    break;
                }
            }
            continue;
        }
        const char c = line[at];
        if (c == '#') {
            return;
        }
        if (c == '"' || c == '\'') {
            // Tested before the single-line case, which would read the first two of three quotes
            // as an empty string.
            if (line.substr(at, 3) == std::string_view(c == '"' ? "\"\"\"" : "'''")) {
                state.string = c;
                state.stringLine = number;
                at += 3;
                continue;
            }
            for (++at; at < line.size() && line[at] != c; ++at) {
                if (c == '"' && line[at] == '\\') {
                    ++at;
                }
            }
            ++at;
            continue;
        }
        // Braces are not counted, but arrays within them are. A stray "]" leaves the depth at 0,
        // so it cannot cancel a later "[".
        if (c == '[') {
            ++state.arrayDepth;
        } else if (c == ']' && state.arrayDepth > 0) {
            --state.arrayDepth;
        }
        ++at;
    }
}

// The "=" of a key line, past any quoted part of the key; npos when there is none.
std::size_t EqualsOf(std::string_view line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '=') {
            return at;
        }
        if (c == '#') {
            return std::string_view::npos;
        }
        // For `"a=b" = 1` this skips the "=" at byte 2, and the one at byte 6 is returned.
        if (c == '"' || c == '\'') {
            for (++at; at < line.size() && line[at] != c; ++at) {
                if (c == '"' && line[at] == '\\') {
                    ++at;
                }
            }
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

KeyLine SplitKeyLine(std::string_view line) {
    const std::size_t equals = EqualsOf(line);
    if (equals == std::string_view::npos) {
        return {Trim(line), {}, false};
    }
    std::string_view value = Trim(line.substr(equals + 1));
    // `5 # five` gives `5`. After an opening quote a "#" may be text, so such a value keeps all
    // that follows it, a comment included.
    if (!value.empty() && value.front() != '"' && value.front() != '\'') {
        value = Trim(value.substr(0, value.find('#')));
    }
    return {Trim(line.substr(0, equals)), value, true};
}

// Turns a byte offset into a column counted from 1 by leaving out UTF-8 continuation bytes: in
// `é=1` the "=" is at byte 2, and 2 - 1 + 1 gives column 2.
std::uint32_t CharacterColumn(std::string_view line, std::size_t byte) {
    byte = std::min(byte, line.size());
    const auto continuation = std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(byte), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    });
    return static_cast<std::uint32_t>(byte - static_cast<std::size_t>(continuation) + 1);
}

// The way back from CharacterColumn: column 2 of `é=1` gives byte 2. Column 0, or one past the
// last character, gives the line's length.
std::size_t ByteOfColumn(std::string_view line, std::uint32_t column) {
    std::uint32_t characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if ((static_cast<unsigned char>(line[at]) & 0xC0) != 0x80 && ++characters == column) {
            return at;
        }
    }
    return line.size();
}

// The text must begin with "[", as the callers' trimmed header lines do; an empty one would make
// substr throw. `[[ a ]]` gives `a`, and without a "]" the name runs to the end of the line.
std::string_view HeaderName(std::string_view trimmed) {
    const std::size_t close = trimmed.find(']');
    std::string_view name = trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (!name.empty() && name.front() == '[') {
        name.remove_prefix(1);
    }
    return Trim(name);
}

// The first line break decides for the whole text: "a\rb" is true, "a\r\nb" and "a\nb\rc" are
// false.
bool EndsLinesWithCrOnly(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    return at != std::string_view::npos && text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
}

void LineTable::SplitThrough(std::uint32_t last) const {
    const std::string_view text = text_;
    while (!whole_ && lines_.size() < last) {
        const auto number = static_cast<std::uint32_t>(lines_.size() + 1);
        const std::size_t start = next_;
        // Blank lines are passed without a search: a file may hold tens of thousands.
        if (start < text.size() && text[start] == '\n') {
            // The same record the steps below would make; an empty line cannot change the open
            // string or array.
            lines_.push_back({static_cast<std::uint32_t>(start), 0, header_, open_.string != 0 ? open_.stringLine : 0,
                              open_.string != 0 || open_.arrayDepth > 0 ? Kind::Inside : Kind::Other});
            next_ = start + 1;
            continue;
        }
        const std::size_t end = text.find('\n', start);
        std::size_t lineEnd = end == std::string_view::npos ? text.size() : end;
        if (end != std::string_view::npos && lineEnd > start && text[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        const std::string_view line = text.substr(start, lineEnd - start);
        LineInfo info{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(line.size()), header_, 0, Kind::Other};
        // From the line's end ScanValue has nothing to read, so headers, comments and other lines
        // leave open_ as it is.
        std::size_t valueAt = line.size();
        // This test comes first: inside an open array a line such as `[1, 2],` would otherwise
        // pass for a header.
        if (open_.string != 0 || open_.arrayDepth > 0) {
            info.kind = Kind::Inside;
            info.stringOpenedOn = open_.string != 0 ? open_.stringLine : 0;
            valueAt = 0;
        } else if (const std::string_view trimmed = Trim(line); !trimmed.empty() && trimmed.front() == '[') {
            info.kind = Kind::Header;
            // A header counts as under itself, and the lines after it inherit its number; 0 means
            // no header came before.
            info.header = header_ = number;
        } else if (!trimmed.empty() && trimmed.front() != '#') {
            if (const std::size_t equals = EqualsOf(line); equals != std::string_view::npos) {
                info.kind = Kind::Key;
                valueAt = equals + 1;
            }
        }
        ScanValue(line, valueAt, number, open_);
        lines_.push_back(info);
        if (end == std::string_view::npos) {
            // A text that ends in a newline gets one more, empty line: "a\n" has two. next_ wraps
            // to 0 below, but whole_ keeps the loop from using it.
            whole_ = true;
        }
        next_ = end + 1;
    }
}

const LineTable::LineInfo* LineTable::Info(std::uint32_t number) const {
    SplitThrough(number);
    return number >= 1 && number <= lines_.size() ? &lines_[number - 1] : nullptr;
}

std::string_view LineTable::Line(std::uint32_t number) const {
    const LineInfo* info = Info(number);
    return info ? text_.substr(info->start, info->length) : std::string_view{};
}

LineTable::Kind LineTable::KindOf(std::uint32_t number) const {
    const LineInfo* info = Info(number);
    return info ? info->kind : Kind::Other;
}

std::string_view LineTable::TableOf(std::uint32_t number) const {
    const LineInfo* info = Info(number);
    // The header's line is never after the one asked for, so this call splits nothing more and
    // info stays valid.
    return info && info->header != 0 ? HeaderName(Trim(Line(info->header))) : std::string_view{};
}

std::uint32_t LineTable::StringOpenedOn(std::uint32_t number) const {
    const LineInfo* info = Info(number);
    return info ? info->stringOpenedOn : 0;
}

// With an empty key this looks for a header named `table`, otherwise for the key under any header
// of that name. An empty table name also matches the keys before the first header. Names are
// compared as written, quotes included; 0 means none was found.
std::uint32_t LineTable::EarlierLine(std::uint32_t before, std::string_view table, std::string_view key) const {
    // Each header's name is taken once, at the header, not again for every line under it.
    std::string_view under;
    for (std::uint32_t n = 1; n < before && Has(n); ++n) {
        const LineInfo& info = lines_[n - 1];
        if (info.kind == Kind::Header) {
            under = HeaderName(Trim(Line(n)));
            if (key.empty() && under == table) {
                return n;
            }
        } else if (!key.empty() && info.kind == Kind::Key && under == table && SplitKeyLine(Line(n)).key == key) {
            return n;
        }
    }
    return 0;
}

// Names come in file order, with repeats kept.
std::vector<std::string_view> LineTable::HeadersBefore(std::uint32_t before) const {
    std::vector<std::string_view> names;
    for (std::uint32_t n = 1; n < before && Has(n); ++n) {
        if (lines_[n - 1].kind == Kind::Header) {
            names.push_back(HeaderName(Trim(Line(n))));
        }
    }
    return names;
}

// Header 0 gives the keys above the first header. Lines inside an open value are passed over, so a
// multi-line string that holds `x = 1` adds no key.
std::vector<std::string_view> LineTable::KeysUnder(std::uint32_t header) const {
    std::vector<std::string_view> keys;
    for (std::uint32_t n = header + 1; Has(n) && lines_[n - 1].kind != Kind::Header; ++n) {
        if (lines_[n - 1].kind == Kind::Key) {
            keys.push_back(SplitKeyLine(Line(n)).key);
        }
    }
    return keys;
}

} // namespace Settings

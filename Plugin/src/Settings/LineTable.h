#pragma once
// The settings text split into lines once, with what each line is to the document: a header, a key,
// or a line inside a multi-line string or array. Every question the verdict asks of the text (a
// line, a column, the table a line lies under, where a key was given first) is answered from it,
// so that no answer rescans the file: a broken file costs its verdict no more than one pass, and
// only as far into the text as a question reaches (the parser's refusal is mostly on a late line,
// but a line it never reached need not be split).

#include <cstdint>
#include <string_view>
#include <vector>

namespace Settings {

// The column of the byte at `byte` of the line, counted in characters (UTF-8 code points) from 1,
// as the TOML parser counts them.
std::uint32_t CharacterColumn(std::string_view line, std::size_t byte);
// The byte where character column `column` begins; the line's length past its end.
std::size_t ByteOfColumn(std::string_view line, std::uint32_t column);

// The name of a header line's table without its brackets ("GeneralMinor" of "[GeneralMinor] # x",
// "a" of "[[a]]"); the line is trimmed and begins with "[".
std::string_view HeaderName(std::string_view trimmed);

// Whether the text's lines end with CR alone (old Mac line endings): its first line break is a CR
// not followed by LF. The parser counts lines at LF only, so such a file is one line to it.
bool EndsLinesWithCrOnly(std::string_view text);

class LineTable {
  public:
    enum class Kind : std::uint8_t {
        Other,  // blank, a comment, or no TOML at all
        Header, // [table] or [[array]]
        Key,    // a key line, its value beginning after the "="
        Inside, // begins inside a multi-line string or a multi-line array
    };

    // Lines break at LF, as the parser counts them; the CR of a CRLF break belongs to no line.
    explicit LineTable(std::string_view text) : text_(text) {}

    // Whether the text has a line `number` (from 1).
    bool Has(std::uint32_t number) const { return Info(number) != nullptr; }
    // Line `number` (from 1) without its line break; empty past the end.
    std::string_view Line(std::uint32_t number) const;
    Kind KindOf(std::uint32_t number) const;
    // The table a line lies under: the last real header at or above it, without its brackets;
    // empty above the first.
    std::string_view TableOf(std::uint32_t number) const;
    // The line where the multi-line string a line begins inside was opened; 0 when it begins
    // inside none.
    std::uint32_t StringOpenedOn(std::uint32_t number) const;
    // The first real line before `before` giving the key under the table (for an empty key: the
    // table's header); 0 when none does.
    std::uint32_t EarlierLine(std::uint32_t before, std::string_view table, std::string_view key) const;
    // The key lines under the header on line `header`, up to the next header.
    std::vector<std::string_view> KeysUnder(std::uint32_t header) const;
    // The names of the tables whose headers stand before `before`, in their order.
    std::vector<std::string_view> HeadersBefore(std::uint32_t before) const;
    // The line where a multi-line string left open at the end of the text was opened; 0 when none is.
    std::uint32_t StringOpenAtEnd() const {
        SplitThrough(0xFFFFFFFF);
        return open_.string != 0 ? open_.stringLine : 0;
    }

  private:
    struct LineInfo {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t header = 0; // the line of the header it lies under, 0 above the first
        std::uint32_t stringOpenedOn = 0;
        Kind kind = Kind::Other;
    };
    // What the lines split so far leave open for the next.
    struct Open {
        char string = 0; // '"' or '\'': inside a multi-line string of those quotes
        std::uint32_t stringLine = 0;
        std::size_t arrayDepth = 0;
    };

    // Splits lines up to `number` (all of them for 0xFFFFFFFF), once each.
    void SplitThrough(std::uint32_t number) const;
    const LineInfo* Info(std::uint32_t number) const;

    std::string_view text_;
    // Split as questions reach further: the table answers the same whatever was asked before.
    mutable std::vector<LineInfo> lines_;
    mutable Open open_;
    mutable std::uint32_t header_ = 0;
    mutable std::size_t next_ = 0; // where the next line to split begins
    mutable bool whole_ = false;   // every line is split
};

// A key line's parts: the key before "=" and the value after it, up to a comment for a bare value.
struct KeyLine {
    std::string_view key;
    std::string_view value;
    bool hasEquals = false;
};
KeyLine SplitKeyLine(std::string_view line);

std::string_view Trim(std::string_view text);

} // namespace Settings

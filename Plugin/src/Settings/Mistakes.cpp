#include "Settings/Mistakes.h"

#include "Settings/DefaultFile.h"
#include "Settings/Keys.h"
#include "Settings/LineTable.h"
#include "Settings/LogText.h"
#include "Settings/Names.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Settings {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameButCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return Upper(c); });
    return upper;
}

// The text between the first `open` after `from` and the next `close`.
std::string_view Between(std::string_view text, std::string_view from, char close) {
    const std::size_t start = text.find(from);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t begin = start + from.size();
    const std::size_t end = text.find(close, begin);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The length of a valid UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                                 : 0;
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

bool LooksUtf16(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        return true;
    }
    // Without a byte-order mark: ASCII text with every other byte 0.
    return bytes.size() >= 4 && ((byte(0) != 0 && byte(1) == 0 && byte(2) != 0 && byte(3) == 0) ||
                                 (byte(0) == 0 && byte(1) != 0 && byte(2) == 0 && byte(3) != 0));
}

// Characters a player cannot see, each with its name: on a line the parser refused, the likeliest cause.
struct Invisible {
    std::string_view bytes;
    std::string_view name;
};
constexpr std::array<Invisible, 6> invisibles{{
    {"\xC2\xA0", "a no-break space (U+00A0)"},
    {"\xE2\x80\x8B", "a zero-width space (U+200B)"},
    {"\xE2\x80\x8C", "a zero-width non-joiner (U+200C)"},
    {"\xE2\x80\x8D", "a zero-width joiner (U+200D)"},
    {"\xEF\xBB\xBF", "a byte-order mark (U+FEFF)"},
    {"\xE3\x80\x80", "an ideographic space (U+3000)"},
}};

std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Quotes a word processor or a keyboard layout puts for ": each with its code point.
struct CurlyQuote {
    std::string_view bytes;
    std::string_view code;
};
constexpr std::array<CurlyQuote, 7> curlyQuotes{{
    {"\u201c", "U+201C"},
    {"\u201d", "U+201D"},
    {"\u201e", "U+201E"},
    {"\u2018", "U+2018"},
    {"\u2019", "U+2019"},
    {"\u00ab", "U+00AB"},
    {"\u00bb", "U+00BB"},
}};

// Whether the text holds `bytes` at `at`: compared byte by byte, as the few bytes of a character
// are, without a call for each position of a long line.
bool HoldsAt(std::string_view text, std::size_t at, std::string_view bytes) {
    if (text.size() - at < bytes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (text[at + i] != bytes[i]) {
            return false;
        }
    }
    return true;
}

// The curly quote at `at`, or null.
const CurlyQuote* CurlyQuoteAt(std::string_view text, std::size_t at) {
    // Every one begins with one of two bytes: the rest of a long line is passed at a glance.
    if (text[at] != '\xE2' && text[at] != '\xC2') {
        return nullptr;
    }
    for (const CurlyQuote& quote : curlyQuotes) {
        if (HoldsAt(text, at, quote.bytes)) {
            return &quote;
        }
    }
    return nullptr;
}

// The invisible character of the line up to where the parser stopped (at `stop`, a byte), named
// where it stands, with its column; nothing when it holds none there. A tab counts only inside a
// key's name, where it splits the name.
std::optional<std::pair<std::string, std::uint32_t>> InvisibleOn(std::string_view line, std::size_t stop) {
    // The character the parser stopped at is looked at whole, however many bytes it has.
    const std::size_t end = std::min(line.size(), stop + 4);
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        // Each begins with one of these lead bytes.
        const bool lead = byte == 0xC2 || byte == 0xE2 || byte == 0xE3 || byte == 0xEF;
        for (const Invisible& candidate : invisibles) {
            if (!lead) {
                break;
            }
            if (line[i] == candidate.bytes.front() && HoldsAt(line, i, candidate.bytes)) {
                return std::pair{fmt::format("{} stands on the line", candidate.name), CharacterColumn(line, i)};
            }
        }
        if ((byte < 0x20 && line[i] != '\t') || byte == 0x7F) {
            return std::pair{fmt::format("an invisible control character (U+{:04X}) stands on the line", byte),
                             CharacterColumn(line, i)};
        }
    }
    const KeyLine parts = SplitKeyLine(line);
    const std::size_t tab = parts.key.find('\t');
    if (parts.hasEquals && tab != std::string_view::npos) {
        return std::pair{std::string("a tab stands inside the name"),
                         CharacterColumn(line, static_cast<std::size_t>(parts.key.data() - line.data()) + tab)};
    }
    return std::nullopt;
}

std::string Shown(std::string_view text) {
    return LogText(text);
}

// A value written with curly quotes: which ones, where the first stands, and the text between
// the quotes, to be written between straight ones.
struct CurlyValue {
    std::string codes; // "U+201C and U+201D"
    std::size_t first = std::string_view::npos;
    std::string_view inner;
};

std::optional<CurlyValue> CurlyQuotesOf(std::string_view value) {
    CurlyValue curly;
    std::vector<const CurlyQuote*> codes;
    std::size_t innerStart = std::string_view::npos;
    std::size_t innerEnd = std::string_view::npos;
    for (std::size_t at = 0; at < value.size();) {
        const CurlyQuote* quote = CurlyQuoteAt(value, at);
        const bool straight = value[at] == '"' || value[at] == '\'';
        if (quote && std::find(codes.begin(), codes.end(), quote) == codes.end()) {
            codes.push_back(quote);
        }
        if (quote && curly.first == std::string_view::npos) {
            curly.first = at;
        }
        const std::size_t length = quote ? quote->bytes.size() : 1;
        if (quote || straight) {
            // The text runs from the value's opening quote (if any) to the next quote of any kind.
            if (innerStart == std::string_view::npos && at == 0) {
                innerStart = length;
            } else if (innerEnd == std::string_view::npos) {
                innerEnd = at;
                break; // what follows the text's closing quote is no part of it
            }
        }
        at += length;
    }
    if (codes.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        curly.codes += fmt::format("{}{}", i == 0 ? "" : i + 1 == codes.size() ? " and " : ", ", codes[i]->code);
    }
    if (innerStart == std::string_view::npos) {
        innerStart = 0;
    }
    curly.inner = Trim(value.substr(innerStart, innerEnd == std::string_view::npos ? std::string_view::npos : innerEnd - innerStart));
    return curly;
}

// A function key's number written for the activation key (F5, f12): the key takes one key code,
// and the code of F1 to F15 is a character that may be written ("t" is F5).
std::optional<int> FunctionKeyNumber(std::string_view written) {
    if (written.size() < 2 || written.size() > 3 || Lower(written.front()) != 'f' ||
        !std::all_of(written.begin() + 1, written.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int number = written.size() == 2 ? written[1] - '0' : (written[1] - '0') * 10 + (written[2] - '0');
    return number >= 1 && number <= 24 ? std::optional<int>(number) : std::nullopt;
}

// What to write for a value written without quotes: `write Key = "text"`; for a function key on
// the activation key both readings, the function key's first.
std::string WriteAdvice(const Setting* row, std::string_view key, std::string_view written) {
    if (const auto function = FunctionKeyNumber(written); function && row == &Keys::SpeedManagerKey1.Row()) {
        constexpr int firstFunctionKeyCode = 0x70;
        const int code = firstFunctionKeyCode + *function - 1;
        // Only the first character counts, and a lower-case "f" is another key (the keypad's 6).
        const char letter = Upper(written.front());
        if (code < 0x7F) {
            return fmt::format("for the F{} key write {} = \"{}\"; for the {} key write {} = \"{}\"", *function,
                               Shown(key), static_cast<char>(code), letter, Shown(key), letter);
        }
        return fmt::format("write {} = \"{}\" for the {} key (the F{} key has no letter to write)", Shown(key), letter,
                           letter, *function);
    }
    return fmt::format("write {} = \"{}\"", Shown(key), Shown(QuotedAdvice(row, written)));
}

// The table header a header cut short was meant to be: a table of the plugin's that the name
// begins, or is a slip of, and that the file does not give earlier; the name as written else.
std::string MeantHeader(const LineTable& lines, std::uint32_t lineNumber, std::string_view written) {
    std::string_view name = written;
    while (!name.empty() && name.front() == '[') {
        name.remove_prefix(1);
    }
    name = Trim(name);
    const bool array = written.size() > 1 && written[1] == '[';
    const auto closed = [&](std::string_view table) {
        return array ? fmt::format("[[{}]]", Shown(table)) : fmt::format("[{}]", Shown(table));
    };
    if (array || name.empty() || std::find(settingSections.begin(), settingSections.end(), name) != settingSections.end()) {
        return closed(name);
    }
    std::string_view best;
    std::size_t bestDistance = 4;
    const std::vector<std::string_view> given = lines.HeadersBefore(lineNumber);
    for (const std::string_view section : settingSections) {
        if (std::find(given.begin(), given.end(), section) != given.end()) {
            continue;
        }
        const bool begins = name.size() <= section.size() && SameButCase(name, section.substr(0, name.size()));
        // Names that differ in length by more than the slip allowed are no slip: not worth the
        // distance, which costs the product of the lengths (a header line may be kilobytes long).
        if (!begins && name.size() > section.size() + bestDistance) {
            continue;
        }
        const std::size_t d = begins ? 0 : Distance(name, section);
        if (d < bestDistance) {
            best = section;
            bestDistance = d;
        }
    }
    return closed(best.empty() ? name : best);
}

// The plain words for the parser's refusal on that line; nothing for a mistake of another kind.
std::optional<Problem> PlainMistake(const LineTable& lines, std::uint32_t lineNumber, std::uint32_t column,
                                    std::string_view description) {
    const std::string_view line = lines.Line(lineNumber);
    const KeyLine parts = SplitKeyLine(line);
    const std::string_view table = lines.TableOf(lineNumber);
    const Setting* row = SettingOfKey(table, parts.key);
    Problem problem{lineNumber, 0, {}, {}, {}};
    if (const std::uint32_t opened = Contains(description, "end-of-file") ? lines.StringOpenAtEnd() : 0; opened != 0) {
        const std::string_view openLine = lines.Line(opened);
        std::size_t at = openLine.rfind("\"\"\"");
        const std::size_t literal = openLine.rfind("'''");
        if (at == std::string_view::npos || (literal != std::string_view::npos && literal > at)) {
            at = literal;
        }
        const std::string_view quotes = at != std::string_view::npos && openLine[at] == '\'' ? "'''" : "\"\"\"";
        return Problem{opened, at == std::string_view::npos ? 0 : CharacterColumn(openLine, at),
                       "the text in triple quotes that begins here is never closed",
                       fmt::format("end it with {}", quotes), {}};
    }
    if (const auto invisible = InvisibleOn(line, ByteOfColumn(line, column))) {
        problem.column = invisible->second;
        problem.brief = invisible->first;
        problem.advice = "delete it, or retype the line";
        return problem;
    }
    if (parts.hasEquals) {
        if (const auto curly = CurlyQuotesOf(parts.value)) {
            const std::size_t first = static_cast<std::size_t>(parts.value.data() - line.data()) + curly->first;
            problem.column = CharacterColumn(line, first);
            problem.brief = fmt::format("the value is written with {} ({})",
                                        Contains(curly->codes, " and ") ? "curly quotes" : "a curly quote", curly->codes);
            problem.advice = fmt::format("write straight quotes: {} = \"{}\"", Shown(parts.key), Shown(curly->inner));
            return problem;
        }
    }
    const bool quoted = !parts.value.empty() && (parts.value.front() == '"' || parts.value.front() == '\'');
    if (quoted && (Contains(description, "control characters") || Contains(description, "end-of-file"))) {
        problem.brief = "a closing quote is missing";
        problem.advice = fmt::format("write {} = {}{}", Shown(parts.key), Shown(parts.value), parts.value.front());
        return problem;
    }
    if (!Trim(line).empty() && Trim(line).front() == ';') {
        problem.brief = "a comment begins with a semicolon here";
        problem.advice = "comments begin with # in this file (it is TOML, whatever its name says)";
        return problem;
    }
    if (Contains(description, "cannot redefine existing table '")) {
        const std::string_view name = Between(description, "table '", '\'');
        const std::uint32_t first = lines.EarlierLine(lineNumber, name, {});
        if (first == 0) {
            problem.brief = fmt::format("the table [{}] is given twice", Shown(name));
            problem.advice = fmt::format("put all its settings under one [{}]", Shown(name));
            return problem;
        }
        problem.brief = fmt::format("the table [{}] is given twice (first on line {})", Shown(name), first);
        problem.advice = fmt::format("move the settings below this line up under the first [{}] and delete this line",
                                     Shown(name));
        // Moved as they stand, a setting both give would then be given twice.
        // Sorted once: two tables of thousands of keys are compared in n log n, not key by key.
        std::vector<std::string_view> earlier = lines.KeysUnder(first);
        std::sort(earlier.begin(), earlier.end());
        for (const std::string_view key : lines.KeysUnder(lineNumber)) {
            if (std::binary_search(earlier.begin(), earlier.end(), key)) {
                problem.advice += fmt::format("; {} is under both: keep the one you want", Shown(key));
                break;
            }
        }
        return problem;
    }
    if (Contains(description, "cannot redefine existing") && !Between(description, " '", '\'').empty()) {
        const std::string_view name = Between(description, " '", '\'');
        const std::uint32_t first = lines.EarlierLine(lineNumber, table, name);
        problem.brief = first ? fmt::format("{} is given twice (first on line {})", Shown(name), first)
                              : fmt::format("{} is given twice", Shown(name));
        problem.advice = "keep one of them";
        return problem;
    }
    if (parts.hasEquals && parts.value.empty()) {
        problem.brief = fmt::format("{} has no value", Shown(parts.key));
        problem.advice = fmt::format("write {} = \"{}\"", Shown(parts.key), row ? row->defaultText : "...");
        return problem;
    }
    if (parts.hasEquals && !quoted && parts.value.front() != '[' && parts.value.front() != '{') {
        problem.brief = fmt::format("the value {} of {} is not in quotes", Shown(parts.value), Shown(parts.key));
        problem.advice = WriteAdvice(row, parts.key, parts.value);
        return problem;
    }
    if (!parts.hasEquals && !parts.key.empty() && parts.key.front() == '[' && !Contains(parts.key, "]")) {
        problem.brief = "the table header is not closed";
        problem.advice = fmt::format("write {}", MeantHeader(lines, lineNumber, parts.key));
        return problem;
    }
    if (!parts.hasEquals && !parts.key.empty() && parts.key.front() != '[' && parts.key.front() != '#') {
        problem.brief = "the = between the name and the value is missing";
        const std::size_t blank = parts.key.find_first_of(" \t\"'");
        if (blank != std::string_view::npos) {
            problem.advice = fmt::format("write {} = {}", Shown(Trim(parts.key.substr(0, blank))),
                                         Shown(Trim(parts.key.substr(blank))));
        }
        return problem;
    }
    if (quoted && Contains(description, "expected a comment or whitespace")) {
        problem.brief = "something stands after the value";
        problem.advice = "a comment after a value begins with #";
        return problem;
    }
    return std::nullopt;
}

// Where the default file sets each setting: the order in which a player's file lists them. Found
// once, not at every tie of the nearest-name search.
std::size_t PlaceInDefaultFile(const Setting& setting) {
    static const auto places = [] {
        std::array<std::size_t, std::size(settingsTable)> found{};
        const std::string_view text = DefaultFileText();
        for (std::size_t row = 0; row < found.size(); ++row) {
            const std::string_view key = settingsTable[row].key;
            found[row] = std::string_view::npos;
            for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
                if ((at == 0 || text[at - 1] == '\n') && text.substr(at + key.size(), 2) == " =") {
                    found[row] = at;
                    break;
                }
            }
        }
        return found;
    }();
    return places[static_cast<std::size_t>(&setting - settingsTable)];
}

// The setting whose name is nearest to the key (a slip of up to three letters), or null. Of names
// equally near ("SpeedManagerKey" to both keys), the one the default file lists first.
const Setting* NearestSetting(std::string_view key) {
    const Setting* best = nullptr;
    std::size_t bestDistance = 4;
    // Long keys are no slip of any name: the distance is not worth computing.
    if (key.size() > 64) {
        return nullptr;
    }
    for (const Setting& row : settingsTable) {
        const std::size_t d = Distance(key, row.key);
        if (d < bestDistance || (best && d == bestDistance && PlaceInDefaultFile(row) < PlaceInDefaultFile(*best))) {
            best = &row;
            bestDistance = d;
        }
    }
    return best;
}

const Setting* SameButCaseSetting(std::string_view key) {
    for (const Setting& row : settingsTable) {
        if (SameButCase(key, row.key)) {
            return &row;
        }
    }
    return nullptr;
}

std::uint32_t LineOf(const toml::source_region& source) {
    return static_cast<std::uint32_t>(source.begin.line);
}

Problem At(const toml::source_region& source, std::string brief, std::string advice) {
    return {LineOf(source), static_cast<std::uint32_t>(source.begin.column), std::move(brief), std::move(advice), {}};
}

// The lines of a valid document's text, split only when a problem needs to quote one: a file
// without problems costs its load no split.
class LazyLines {
  public:
    explicit LazyLines(std::string_view text) : text_(text) {}
    const LineTable& Get() {
        if (!lines_) {
            lines_.emplace(text_);
        }
        return *lines_;
    }

  private:
    std::string_view text_;
    std::optional<LineTable> lines_;
};

// As the file writes it: the line's text after "=", for a value on one line.
std::string_view WrittenValue(LazyLines& lines, const toml::node& node) {
    const toml::source_region& source = node.source();
    if (source.begin.line != source.end.line) {
        return {};
    }
    return SplitKeyLine(lines.Get().Line(LineOf(source))).value;
}

void TopLevelProblems(const toml::table& document, Verdict& verdict) {
    for (const auto& [name, node] : document) {
        const std::string_view key = name.str();
        const bool isSection = std::find(settingSections.begin(), settingSections.end(), key) != settingSections.end();
        if (isSection) {
            if (!node.is_table()) {
                if (verdict.Wants()) {
                    verdict.problems.push_back(At(name.source(), fmt::format("{} is not a table", Shown(key)),
                                                  fmt::format("write [{}] on a line of its own, with its settings below", key)));
                }
                ++verdict.ignored;
            }
            continue;
        }
        ++verdict.ignored;
        if (!verdict.Wants()) {
            continue;
        }
        const auto cased = std::find_if(settingSections.begin(), settingSections.end(),
                                        [&](std::string_view s) { return SameButCase(s, key); });
        if (node.is_table()) {
            if (cased != settingSections.end()) {
                verdict.problems.push_back(At(name.source(), fmt::format("the table [{}] is not read", Shown(key)),
                                              fmt::format("table names are case-sensitive: write [{}]", *cased)));
            } else {
                verdict.problems.push_back(
                    At(name.source(), fmt::format("the table [{}] is no table of Zephyrun", Shown(key)),
                       "the plugin ignores it and its settings (its tables are [GeneralMajor], [GeneralMinor] and [Debug])"));
            }
        } else if (const Setting* row = SettingOfKey({}, key) ? SettingOfKey({}, key) : SameButCaseSetting(key)) {
            // Where its table already gives it, moving it there would give it twice.
            const toml::node* section = document.get(row->section);
            const toml::node* given = section && section->is_table() ? section->as_table()->get(row->key) : nullptr;
            verdict.problems.push_back(
                At(name.source(), fmt::format("{} stands above the first table", Shown(key)),
                   given ? fmt::format("the plugin does not look there, and [{}] gives {} on line {}: delete this line",
                                       row->section, row->key, LineOf(given->source()))
                         : fmt::format("the plugin does not look there: put it under [{}]{}", row->section,
                                       row->key == key ? "" : fmt::format(", written {}", row->key))));
        } else {
            verdict.problems.push_back(
                At(name.source(), fmt::format("{} is no setting of Zephyrun", Shown(key)), "the plugin ignores it"));
        }
    }
}

Problem UnknownKey(std::string_view section, const toml::key& name) {
    const std::string_view key = name.str();
    if (const Setting* other = SettingOfKey({}, key)) {
        return At(name.source(), fmt::format("{} belongs under [{}]", Shown(key), other->section),
                  fmt::format("under [{}] the plugin ignores it", section));
    }
    if (const Setting* cased = SameButCaseSetting(key)) {
        return At(name.source(), fmt::format("{} is not read", Shown(key)),
                  fmt::format("setting names are case-sensitive: write {}", cased->key));
    }
    if (const Setting* near = NearestSetting(key)) {
        return At(name.source(), fmt::format("{} is no setting of Zephyrun", Shown(key)),
                  fmt::format("the plugin ignores it. Did you mean {}?", near->key));
    }
    return At(name.source(), fmt::format("{} is no setting of Zephyrun", Shown(key)), "the plugin ignores it");
}

void SectionProblems(std::string_view section, const toml::table& table, LazyLines& lines, Verdict& verdict) {
    for (const auto& [name, node] : table) {
        const std::string_view key = name.str();
        const Setting* row = FindSetting(section, key);
        if (!row) {
            if (verdict.Wants()) {
                verdict.problems.push_back(UnknownKey(section, name));
            }
            ++verdict.ignored;
            continue;
        }
        if (!node.is_string()) {
            if (verdict.Wants()) {
                const std::string_view written = WrittenValue(lines, node);
                std::string advice = WriteAdvice(row, key, written);
                advice.front() = Upper(advice.front());
                verdict.problems.push_back(
                    At(node.source(), fmt::format("the value {} of {} is not in quotes", Shown(written), key),
                       fmt::format("the plugin ignores it and keeps the earlier value. {}", advice)));
            }
            ++verdict.ignored;
            continue;
        }
        const std::string& value = node.as_string()->get();
        if (value.empty() || value.front() == '\0') {
            if (verdict.Wants()) {
                verdict.problems.push_back(
                    At(node.source(), fmt::format("{} is empty", key), "the plugin keeps the earlier value"));
            }
            ++verdict.ignored;
        }
    }
}

} // namespace

const Setting* SettingOfKey(std::string_view section, std::string_view key) {
    if (const Setting* row = FindSetting(section, key)) {
        return row;
    }
    for (const Setting& row : settingsTable) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

std::optional<Problem> EncodingProblem(std::string_view text) {
    if (LooksUtf16(text)) {
        return Problem{0, 0, "the file is saved as UTF-16 (what Notepad calls Unicode)",
                       "save it as UTF-8 (in Notepad: Save as, Encoding UTF-8)", {}};
    }
    for (std::size_t at = 0; at < text.size();) {
        // ASCII, the most of any settings file, is passed eight bytes at a time.
        if (std::uint64_t eight = 0; text.size() - at >= 8) {
            std::memcpy(&eight, text.data() + at, 8);
            if ((eight & 0x8080808080808080u) == 0) {
                at += 8;
                continue;
            }
        }
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            // Every byte before it on its line is UTF-8: its column counts their characters.
            const std::size_t breakBefore = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
            const std::size_t lineStart = breakBefore == std::string_view::npos ? 0 : breakBefore + 1;
            const auto line = static_cast<std::uint32_t>(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n'));
            return Problem{line, CharacterColumn(text.substr(lineStart), at - lineStart),
                           fmt::format("the byte 0x{:02X} is not UTF-8", static_cast<unsigned char>(text[at])),
                           "the file was saved in another encoding (the ANSI code page, for an accented letter): save it "
                           "as UTF-8",
                           {}};
        }
        at += length;
    }
    return std::nullopt;
}

Problem NotTomlProblem(std::string_view text, const toml::parse_error& error) {
    const auto line = static_cast<std::uint32_t>(error.source().begin.line);
    const auto column = static_cast<std::uint32_t>(error.source().begin.column);
    const std::string parser = LogText(error.description());
    if (auto encoding = EncodingProblem(text)) {
        encoding->parser = parser;
        return *encoding;
    }
    if (EndsLinesWithCrOnly(text)) {
        return {0, 0, "the lines end with CR only (old Mac line endings)",
                "save the file with Windows (CRLF) or Unix (LF) line endings", parser};
    }
    const LineTable lines(text);
    if (lines.Has(line)) {
        if (auto plain = PlainMistake(lines, line, column, error.description())) {
            if (plain->column == 0 && plain->line == line) {
                plain->column = column;
            }
            plain->parser = parser;
            return *plain;
        }
    }
    return {line, column, "the file is not valid TOML", {}, parser};
}

void DocumentProblems(const toml::table& document, std::string_view text, Verdict& verdict) {
    TopLevelProblems(document, verdict);
    LazyLines lines(text);
    for (const std::string_view section : settingSections) {
        if (const toml::node* node = document.get(section); node && node->is_table()) {
            SectionProblems(section, *node->as_table(), lines, verdict);
        }
    }
}

std::string QuotedAdvice(const Setting* row, std::string_view written) {
    if (!row) {
        return std::string(written);
    }
    if (row->type == Type::Bool) {
        // Only "true" and "True" switch on: a 1, a yes or a slip of "true" meant that.
        const char first = written.empty() ? '\0' : Lower(written.front());
        return first == 't' || first == 'y' || first == '1' || SameButCase(written, "on") ? "true" : "false";
    }
    if (row->type != Type::String) {
        return std::string(written);
    }
    if (SameButCase(written, unboundKeyName)) {
        return std::string(unboundKeyName);
    }
    const std::string upper = Upper(written);
    const auto named = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](const auto& entry) { return entry.first == upper; });
    };
    if ((row == &Keys::ControllerButton.Row() && named(controllerButtonNames)) ||
        (row == &Keys::SpeedManagerKey2.Row() && named(modifierKeyNames))) {
        return upper;
    }
    // A lower-case letter is another key than the letter ("t" is F5): the letter is meant.
    if (row == &Keys::SpeedManagerKey1.Row() && written.size() == 1) {
        return Upper(written);
    }
    // The form ID is written as its digits alone: the rule refuses the "0x" of a hexadecimal number.
    if (row == &Keys::EffectShaderFormIDForSpeedUp.Row() && written.size() > 2 && written[0] == '0' &&
        Lower(written[1]) == 'x' && Accepts(row->text, written.substr(2))) {
        return std::string(written.substr(2));
    }
    return std::string(written);
}

} // namespace Settings

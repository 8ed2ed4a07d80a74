#include "Settings/Mistakes.h"

#include "Settings/DefaultFile.h"
#include "Settings/Keys.h"
#include "Settings/LogText.h"
#include "Settings/Names.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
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

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Line `number` (from 1) of the text, without its line break; empty past the end.
std::string_view LineAt(std::string_view text, std::uint32_t number) {
    std::size_t start = 0;
    for (std::uint32_t n = 1; n < number; ++n) {
        start = text.find('\n', start);
        if (start == std::string_view::npos) {
            return {};
        }
        ++start;
    }
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

std::uint32_t LineCount(std::string_view text) {
    return 1 + static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
}

// A key line's parts: the key before "=" and the value after it, up to a comment for a bare value.
struct KeyLine {
    std::string_view key;
    std::string_view value;
    bool hasEquals = false;
};

KeyLine SplitKeyLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {Trim(line), {}, false};
    }
    std::string_view value = Trim(line.substr(equals + 1));
    if (!value.empty() && value.front() != '"' && value.front() != '\'') {
        value = Trim(value.substr(0, value.find('#')));
    }
    return {Trim(line.substr(0, equals)), value, true};
}

// The table a line lies under: the last header above it, without its brackets.
std::string_view TableOfLine(std::string_view text, std::uint32_t line) {
    for (std::uint32_t n = line; n >= 1; --n) {
        const std::string_view at = Trim(LineAt(text, n));
        if (!at.empty() && at.front() == '[') {
            const std::size_t close = at.find(']');
            std::string_view name = at.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            if (!name.empty() && name.front() == '[') {
                name.remove_prefix(1);
            }
            return Trim(name);
        }
    }
    return {};
}

// The first line before `before` that gives the key under the table (or the table's header, for
// an empty key); 0 when none does.
std::uint32_t EarlierLine(std::string_view text, std::uint32_t before, std::string_view table, std::string_view key) {
    for (std::uint32_t n = 1; n < before; ++n) {
        const std::string_view at = Trim(LineAt(text, n));
        if (key.empty()) {
            if (!at.empty() && at.front() == '[' && TableOfLine(text, n) == table) {
                return n;
            }
        } else if (const KeyLine parts = SplitKeyLine(at); parts.hasEquals && parts.key == key && TableOfLine(text, n) == table) {
            return n;
        }
    }
    return 0;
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

constexpr std::array<std::string_view, 7> curlyQuotes{"\u201c", "\u201d", "\u201e", "\u2018", "\u2019", "\u00ab",
                                                      "\u00bb"};

// The invisible character of the line, named where it stands, with its column; nothing when it holds
// none. A tab counts only inside a key's name, where it splits the name.
std::optional<std::pair<std::string, std::uint32_t>> InvisibleOn(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const auto column = static_cast<std::uint32_t>(i + 1);
        for (const Invisible& candidate : invisibles) {
            if (line.substr(i, candidate.bytes.size()) == candidate.bytes) {
                return std::pair{fmt::format("{} stands on the line", candidate.name), column};
            }
        }
        if ((byte < 0x20 && line[i] != '\t') || byte == 0x7F) {
            return std::pair{fmt::format("an invisible control character (U+{:04X}) stands on the line", byte), column};
        }
    }
    const KeyLine parts = SplitKeyLine(line);
    const std::size_t tab = parts.key.find('\t');
    if (parts.hasEquals && tab != std::string_view::npos) {
        return std::pair{std::string("a tab stands inside the name"),
                         static_cast<std::uint32_t>(parts.key.data() - line.data() + tab + 1)};
    }
    return std::nullopt;
}

std::string Shown(std::string_view text) {
    return LogText(text);
}

// The plain words for the parser's refusal on that line; nothing for a mistake of another kind.
std::optional<Problem> PlainMistake(std::string_view text, std::uint32_t lineNumber, std::string_view description) {
    const std::string_view line = LineAt(text, lineNumber);
    const KeyLine parts = SplitKeyLine(line);
    const std::string_view table = TableOfLine(text, lineNumber);
    const Setting* row = SettingOfKey(table, parts.key);
    Problem problem{lineNumber, 0, {}, {}, {}};
    if (const auto invisible = InvisibleOn(line)) {
        problem.column = invisible->second;
        problem.brief = invisible->first;
        problem.advice = "delete it, or retype the line";
        return problem;
    }
    const bool quoted = !parts.value.empty() && (parts.value.front() == '"' || parts.value.front() == '\'');
    if (quoted && (Contains(description, "control characters") || Contains(description, "end-of-file"))) {
        problem.brief = "a closing quote is missing";
        problem.advice = fmt::format("write {} = {}{}", Shown(parts.key), Shown(parts.value), parts.value.front());
        return problem;
    }
    for (const std::string_view quote : curlyQuotes) {
        if (parts.hasEquals && Contains(parts.value, quote)) {
            std::string straight(parts.value);
            for (const std::string_view q : curlyQuotes) {
                for (auto at = straight.find(q); at != std::string::npos; at = straight.find(q)) {
                    straight.replace(at, q.size(), "\"");
                }
            }
            problem.brief = "the value is written with curly quotes";
            problem.advice = fmt::format("write straight ones: {} = {}", Shown(parts.key), Shown(straight));
            return problem;
        }
    }
    if (!Trim(line).empty() && Trim(line).front() == ';') {
        problem.brief = "a comment begins with ; here";
        problem.advice = "comments begin with # in this file (it is TOML, whatever its name says)";
        return problem;
    }
    if (Contains(description, "cannot redefine existing table '")) {
        const std::string_view name = Between(description, "table '", '\'');
        const std::uint32_t first = EarlierLine(text, lineNumber, name, {});
        problem.brief = first ? fmt::format("the table [{}] is given twice (first on line {})", Shown(name), first)
                              : fmt::format("the table [{}] is given twice", Shown(name));
        problem.advice = fmt::format("put all its settings under one [{}]", Shown(name));
        return problem;
    }
    if (Contains(description, "cannot redefine existing") && !Between(description, " '", '\'').empty()) {
        const std::string_view name = Between(description, " '", '\'');
        const std::uint32_t first = EarlierLine(text, lineNumber, table, name);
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
        problem.advice = fmt::format("write {} = \"{}\"", Shown(parts.key), Shown(QuotedAdvice(row, parts.value)));
        return problem;
    }
    if (!parts.hasEquals && !parts.key.empty() && parts.key.front() == '[' && !Contains(parts.key, "]")) {
        problem.brief = "the table header is not closed";
        problem.advice = fmt::format("write {}]", Shown(parts.key));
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

// Where the default file sets the key: the order in which a player's file lists the settings.
std::size_t PlaceInDefaultFile(std::string_view key) {
    const std::string_view text = DefaultFileText();
    for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        if ((at == 0 || text[at - 1] == '\n') && text.substr(at + key.size(), 2) == " =") {
            return at;
        }
    }
    return std::string_view::npos;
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
        if (d < bestDistance ||
            (best && d == bestDistance && PlaceInDefaultFile(row.key) < PlaceInDefaultFile(best->key))) {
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

// As the file writes it: the line's text after "=", for a value on one line.
std::string_view WrittenValue(std::string_view text, const toml::node& node) {
    const toml::source_region& source = node.source();
    if (source.begin.line != source.end.line) {
        return {};
    }
    return SplitKeyLine(LineAt(text, LineOf(source))).value;
}

void TopLevelProblems(const toml::table& document, Verdict& verdict) {
    for (const auto& [name, node] : document) {
        const std::string_view key = name.str();
        const bool isSection = std::find(settingSections.begin(), settingSections.end(), key) != settingSections.end();
        if (isSection) {
            if (!node.is_table()) {
                verdict.problems.push_back(At(name.source(), fmt::format("{} is not a table", Shown(key)),
                                              fmt::format("write [{}] on a line of its own, with its settings below", key)));
                ++verdict.ignored;
            }
            continue;
        }
        ++verdict.ignored;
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
            verdict.problems.push_back(At(name.source(), fmt::format("{} stands above the first table", Shown(key)),
                                          fmt::format("the plugin does not look there: put it under [{}]{}", row->section,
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

void SectionProblems(std::string_view section, const toml::table& table, std::string_view text, Verdict& verdict) {
    for (const auto& [name, node] : table) {
        const std::string_view key = name.str();
        const Setting* row = FindSetting(section, key);
        if (!row) {
            verdict.problems.push_back(UnknownKey(section, name));
            ++verdict.ignored;
            continue;
        }
        if (!node.is_string()) {
            std::string_view written = WrittenValue(text, node);
            verdict.problems.push_back(
                At(node.source(), fmt::format("the value {} of {} is not in quotes", Shown(written), key),
                   fmt::format("the plugin ignores it and keeps the earlier value. Write {} = \"{}\"", key,
                               Shown(QuotedAdvice(row, written)))));
            ++verdict.ignored;
            continue;
        }
        const std::string& value = node.as_string()->get();
        if (value.empty() || value.front() == '\0') {
            verdict.problems.push_back(
                At(node.source(), fmt::format("{} is empty", key), "the plugin keeps the earlier value"));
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
        return Problem{0, 0, "the file is saved as UTF-16 (Notepad's \"Unicode\")",
                       "save it as UTF-8 (in Notepad: Save as, Encoding UTF-8)", {}};
    }
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
            const std::size_t start = lineStart == std::string_view::npos || at == 0 ? 0 : lineStart + 1;
            const auto line = static_cast<std::uint32_t>(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            return Problem{line, static_cast<std::uint32_t>(at - start + 1),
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
    if (line >= 1 && line <= LineCount(text)) {
        if (auto plain = PlainMistake(text, line, error.description())) {
            if (plain->column == 0) {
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
    for (const std::string_view section : settingSections) {
        if (const toml::node* node = document.get(section); node && node->is_table()) {
            SectionProblems(section, *node->as_table(), text, verdict);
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
    return std::string(written);
}

} // namespace Settings

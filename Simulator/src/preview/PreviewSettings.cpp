// The settings problems a player's file meets in the plugin, in plain words with the line: what
// the file itself shows (not TOML, unquoted values, unknown or wrongly cased names, key texts that
// are other keys than they look like) and what the plugin said about it in its log.

#include "Preview.h"

#include "Toml.h"
#include "Text.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace Sim::Preview {

namespace {

// The three table names the plugin reads, spelled exactly so. TopLevelChecks measures the file's
// top-level names against them and FileChecks walks them to reach the settings, so a table missing
// here would be reported as unknown and its settings would go unchecked.
const char* const sections[] = {"GeneralMajor", "GeneralMinor", "Debug"};

// A text as it stands in the file, control characters made visible.
std::string Shown(const std::string& text) {
    // Bytes are taken as unsigned, so the bytes of a UTF-8 character, 0x80 and up, fail both tests
    // and pass through unchanged. With a signed char they would be negative and count as control
    // characters.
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

// Puts quotes around the text but does not escape a quote or backslash inside it, so the result is
// for reading, not for feeding back to a TOML parser.
std::string Quoted(const std::string& text) {
    return "\"" + Shown(text) + "\"";
}

// Takes off blanks and tabs at both ends; line ends stay, which ExamineSettings allows for when it
// looks for an empty file. A text of nothing but blanks gives "", and that case must be caught
// first, since find_last_not_of would have no position to offer.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The file's lines as bytes, without their line ends.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream text(bytes);
    for (std::string line; std::getline(text, line);) {
        // getline splits at '\n' alone, so a Windows line still ends in '\r'. Left there, it would
        // end up in the values PlainMistake quotes and would look like a control character on the
        // line. Entry n - 1 holds what the parser calls line n.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The byte where the parser's column (counted in characters, from 1) begins.
std::size_t ByteOfColumn(const std::string& line, std::size_t column) {
    std::size_t at = 0;
    // Each round steps over one lead byte and the continuation bytes (10xxxxxx) behind it. In a
    // line beginning with "é=", column 2 is byte 2, because é takes two bytes. A column past the
    // end gives line.size(), so the result can be used as a substr bound.
    for (std::size_t c = 1; c < column && at < line.size(); ++c) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return at;
}

// A value as the file wrote it ("\"", '\t' stay so), or its text quoted when it spans lines.
std::string Written(const toml::node& node, const std::string& text, const std::vector<std::string>& lines) {
    const auto& region = node.source();
    // The line bounds are tested before indexing, as a node's region is not tied to this list of
    // lines. The end column is taken as the first one after the value, so the cut from `from` to
    // `to` includes the closing quote.
    if (region.begin.line == region.end.line && region.begin.line >= 1 && region.begin.line <= lines.size()) {
        const std::string& line = lines[region.begin.line - 1];
        const std::size_t from = ByteOfColumn(line, region.begin.column);
        const std::size_t to = ByteOfColumn(line, region.end.column);
        // Unless the cut begins at a quote it is not the string as written, and the value's own
        // text in quotes is shown instead.
        if (to > from && (line[from] == '"' || line[from] == '\'')) {
            return Shown(line.substr(from, to - from));
        }
    }
    return Quoted(text);
}

// The length of a valid UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(const std::string& bytes, std::size_t at) {
    // Reading past the end yields 0, which is no continuation byte. A sequence cut off by the end
    // of the file therefore fails the loop below and needs no bounds test of its own.
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    // The leads 0xC0 and 0xC1 could begin only overlong forms, 0xF5 and up would lie beyond
    // Unicode, and 0x80 to 0xBF are continuation bytes with no lead. All of these give length 0.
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

// Goes from sequence to sequence and returns the byte offset of the first one that is not valid.
// Utf8Length gives at least 1 for a valid one, so the loop moves on each round. NotToml turns the
// offset into a line number.
std::optional<std::size_t> FirstNotUtf8(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

// Notepad's "Unicode": a byte-order mark, or (without one) every other byte 0 in ASCII text.
std::optional<bool> Utf16BigEndian(const std::string& bytes) {
    // The answer has three states: false for little-endian, true for big-endian, nullopt for not
    // UTF-16. Callers test whether there is an answer, not its value: a little-endian file holds
    // false and must still count as UTF-16.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        return false;
    }
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        return true;
    }
    // Without a mark the first four bytes decide. "[G" saved as 5B 00 47 00 is little-endian, as
    // 00 5B 00 47 big-endian. The size must be even, because UTF-16 units take two bytes each.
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

// Writes one code point in the shortest UTF-8 form. U+20AC takes the three-byte branch: 0xE0 | 2,
// 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Surrogates are not tested for here; ListingText
// replaces lone ones before the call.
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

// The file as text to show: UTF-16 decoded, a UTF-8 byte-order mark left out, every byte that is not
// UTF-8 shown as U+FFFD, and DEL, which shows nothing, as \u007F.
std::string ListingText(const std::string& bytes) {
    std::string out;
    if (const auto bigEndian = Utf16BigEndian(bytes)) {
        // A first byte of 0xFE or 0xFF is taken as part of the byte-order mark, whose two bytes
        // are skipped. Text recognised by its zero bytes starts at 0, as it has no mark to leave
        // out.
        const std::size_t start = static_cast<unsigned char>(bytes[0]) >= 0xFE ? 2 : 0;
        auto unit = [&](std::size_t i) -> std::uint32_t {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            return *bigEndian ? (a << 8 | b) : (b << 8 | a);
        };
        // Asking for i + 1 to be inside the file keeps unit() from reading past the end; a single
        // byte left over after the last pair is dropped.
        for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
            std::uint32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of 2 passes the low half, which would otherwise come
                // round again as a lone surrogate and add a U+FFFD.
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            AppendUtf8(out, c);
        }
        return out;
    }
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the mark.
    std::size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < bytes.size()) {
        const std::size_t length = Utf8Length(bytes, at);
        if (length == 0) {
            out += "\uFFFD";
            // Moves on by a single byte, not by the length the lead byte promised, because the
            // next byte may begin a valid character. Three bad bytes in a row thus show as three
            // replacement signs.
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

// One character of a text as a player would name it.
std::string CharacterAt(const std::string& text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ') {
        return "a blank";
    }
    if (c == '"' || c == '\\') {
        return c == '"' ? "a double quote" : "a backslash";
    }
    if (c < 0x20 || c == 0x7F) {
        return "the control character " + Shown(text.substr(at, 1));
    }
    // A byte that begins no valid sequence has length 0; the lower bound of 1 makes substr take
    // that byte rather than nothing.
    const std::size_t length = std::max<std::size_t>(1, Utf8Length(text, at));
    return "\"" + text.substr(at, length) + "\"";
}

std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        // Adds 1 for each byte that is not a continuation byte, so "né" counts 2 although it takes
        // three bytes.
        count += (c & 0xC0) != 0x80;
    }
    return count;
}

int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// visit hands the node over as its concrete type, which is what gets printed. The text is the TOML
// library's rendering of the value, not a cut from the file as in Written.
std::string NodeText(const toml::node& node) {
    std::ostringstream out;
    node.visit([&](const auto& n) { out << n; });
    return out.str();
}

// Edit distance: the fewest insertions, deletions and replacements that turn a into b. One row of
// the table is kept and overwritten; `diagonal` saves the value up and to the left before it is
// lost. Two swapped letters cost 2, as a swap is no single step here.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Looks for the exact name without regard to the table, and returns null when no setting has it.
// Callers use the result to tell the player where the key belongs.
const KnownSetting* AnySection(const std::string& key) {
    for (const auto& s : KnownSettings()) {
        if (key == s.key) {
            return &s;
        }
    }
    return nullptr;
}

// Ignores case on both sides, so it also finds an exactly written name. Callers try AnySection
// first; a hit here then means that only the case is wrong.
const KnownSetting* SameButCase(const std::string& key) {
    for (const auto& s : KnownSettings()) {
        if (Text::Lower(key) == Text::Lower(s.key)) {
            return &s;
        }
    }
    return nullptr;
}

const KnownSetting* Nearest(const std::string& key) {
    const KnownSetting* best = nullptr;
    // Starting at 4 with a strict comparison lets through names at most 3 edits away and keeps the
    // first listed when two are equally near. With nothing that close the result is null and no
    // guess is offered.
    std::size_t bestDistance = 4;
    for (const auto& s : KnownSettings()) {
        std::size_t d = Distance(Text::Lower(key), Text::Lower(s.key));
        if (d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    return best;
}

// A clause without a full stop, so that callers can put it in the middle or at the end of their
// own sentence.
std::string KeepsEarlier(const KnownSetting& s) {
    return "the plugin keeps its earlier value (at game start the default, " + Quoted(s.defaultText) + ")";
}

// Windows gives these 36 keys the codes of their ASCII characters, so such a text names the key it
// looks like. Small letters do not match: "a" is 0x61, which is the keypad's 1.
bool IsCapitalOrDigit(const std::string& text) {
    return text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
}

// What the plugin listens to for SpeedManagerKey1: the key it polls that is not the held modifier;
// without a poll (nothing was pressed, say) the documented rule, the first character's code.
int Key1Code(const std::string& text, const std::string& modifierText, const LegRun& run) {
    // A copy, because the modifier's code is taken out below while the run's own record must stay
    // as it is.
    std::set<int> polled = run.polledKeys;
    if (modifierText == "SHIFT" || modifierText == "CTRL" || modifierText == "ALT") {
        polled.erase(modifierText == "SHIFT" ? 0x10 : modifierText == "CTRL" ? 0x11 : 0x12);
    }
    // Just one remaining key answers the question. With none, or with several, the poll does not
    // tell which key is meant, and the rule of the first character decides.
    if (polled.size() == 1) {
        return *polled.begin();
    }
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

void KeyTrap(const std::string& text, const std::string& written, const std::string& modifierText, const LegRun& run,
             int line, SettingsView& view) {
    // These texts need no message: "None" means no key, a lone capital or digit is its own key,
    // and an empty text has no first character to explain.
    if (text == "None" || IsCapitalOrDigit(text) || text.empty()) {
        return;
    }
    const int code = Key1Code(text, modifierText, run);
    // The two documented key texts that are no letter: information, not a problem.
    if (text == " " || text == "\t") {
        view.notes.push_back({line, "SpeedManagerKey1 = " + written + (text == " " ? " (one blank)" : "") +
                                        " is " + KeyName(code) + ", as the README's key table says."});
        return;
    }
    // For example, "f" is code 0x66, and KeyName makes that the keypad's 6 (0x66 - 0x60). The
    // hints below add what to write for the key the player probably wanted.
    std::string message = "SpeedManagerKey1 = " + written + " is not the key it looks like: the plugin listens to " +
                          KeyName(code) + ". Only the first character counts, and it is read as a Windows key code: " +
                          "capital letters and digits are their own keys, most other characters are other keys.";
    const bool functionKey = text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') &&
                             std::all_of(text.begin() + 1, text.end(), ::isdigit);
    const int number = functionKey ? std::atoi(text.c_str() + 1) : 0;
    // F1 to F12 have the codes 0x70 to 0x7B, so the character to write is 0x6F plus the number:
    // for "F5" that is 0x74, the letter "t". Other numbers fall through to the hint about the
    // first character.
    if (functionKey && number >= 1 && number <= 12) {
        message += " The key " + Shown(text) + " is written as the character of its key code: " +
                   Quoted(std::string(1, static_cast<char>(0x6F + number))) + ".";
    } else if (Text::Lower(text) == "none") {
        message += " Only \"None\", written exactly so, means no key.";
    } else {
        // Small letters are raised first, so "g" brings the advice to write "G". A first character
        // that is neither letter nor digit gets no hint, as no key can be read from it.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if ((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9')) {
            message += " For the " + std::string(1, first) + " key write " + Quoted(std::string(1, first)) + ".";
        }
    }
    view.problems.push_back({line, message});
}

void ModifierTrap(const std::string& text, const std::string& shown, int line,
                  std::vector<Problem>& problems) {
    // "T" and "None" pass without a message although they name no key to hold. TextTraps uses the
    // same "T" when the file gives no SpeedManagerKey2.
    if (text == "SHIFT" || text == "CTRL" || text == "ALT" || text == "T" || text == "None") {
        return;
    }
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A match after raising the letters means that only the case is wrong, as in "Shift", so the
    // exact spelling can be offered. Anything else gets the list of valid names.
    if (upper == "SHIFT" || upper == "CTRL" || upper == "ALT") {
        problems.push_back({line, shown + " means no key to hold: write " + Quoted(upper) + " in capitals."});
    } else {
        problems.push_back(
            {line, shown + " means no key to hold: only \"SHIFT\", \"CTRL\" or \"ALT\" name one."});
    }
}

void ButtonTrap(const std::string& text, const std::string& shown, int line, std::vector<Problem>& problems) {
    static const char* const buttons[] = {"LB", "RB", "A", "B", "X", "Y", "LT", "RT"};
    // The lambda compares a std::string with a C string, so the characters are compared and not
    // the addresses. Case and blanks count: "lb" and "LB " are both unknown.
    const bool known = std::find_if(std::begin(buttons), std::end(buttons),
                                    [&](const char* b) { return text == b; }) != std::end(buttons);
    if (known || text == "None") {
        return;
    }
    std::string message = shown + " means no gamepad button: only \"LB\", \"RB\", \"A\", " +
                          "\"B\", \"X\", \"Y\", \"LT\" or \"RT\", written exactly so, name one.";
    // Blanks around the name are taken off for the hint alone, so " lb " still brings the advice
    // to write "LB". A text of nothing but blanks trims to "" and matches no button.
    const auto first = text.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (const char* b : buttons) {
        if (Text::Lower(trimmed) == Text::Lower(b)) {
            message += " Write " + Quoted(b) + ".";
            break;
        }
    }
    problems.push_back({line, message});
}

// A number the plugin reads up to the first character that is not one of it.
void NumberTrap(const KnownSetting& s, const std::string& text, const std::string& shown, int line,
                std::vector<Problem>& problems) {
    const char* begin = text.c_str();
    // strtol and strtod would skip this white space themselves. Doing it first makes `begin` the
    // start of the number, so the message quotes "12" and not "  12".
    while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) {
        ++begin;
    }
    char* end = nullptr;
    // The kind decides how far the number reaches, and only `end` matters, not the value. "12.5"
    // stops at the point for 'i', leaving ".5", but is read whole for 'f'; "12,5" stops at the
    // comma for both.
    if (s.kind == 'i') {
        (void)std::strtol(begin, &end, 10);
    } else {
        (void)std::strtod(begin, &end);
    }
    if (end == begin || *end == '\0') {
        return; // no number at all: the plugin says so itself
    }
    const std::string number(begin, static_cast<std::size_t>(end - begin));
    const std::string rest(end);
    std::string message = shown + ": the plugin reads only the number at its start, " + number +
                          ", and ignores " + Quoted(rest) + ".";
    // The rest is not empty here, because the return above has handled a number that reaches the
    // end of the text, so rest[0] is a real character.
    if (s.kind == 'f' && rest[0] == ',') {
        message += " Numbers take a point, not a comma.";
    } else if (s.kind == 'i' && (rest[0] == '.' || rest[0] == 'e' || rest[0] == 'E')) {
        message += " " + std::string(s.key) + " is a whole number.";
    }
    problems.push_back({line, message});
}

// Traps of the texts the plugin reads silently.
void TextTraps(const KnownSetting& s, const std::string& text, const std::string& written, const toml::table& section,
               const LegRun& run, int line, SettingsView& view) {
    std::vector<Problem>& problems = view.problems;
    const std::string key = s.key;
    const std::string shown = key + " = " + written;
    // Exactly two spellings switch on. "TRUE", "1" or "yes" are all read as false, and the message
    // says so; "false" and "False" are what they look like and pass silently.
    if (s.kind == 'b') {
        if (text != "true" && text != "True" && text != "false" && text != "False") {
            problems.push_back({line, shown + " switches it off: only \"true\" or \"True\" switch on, " +
                                          "any other text means false."});
        }
    } else if (key == "SpeedManagerKey1") {
        // The modifier comes from the same table, since Key1Code must leave its key out of those
        // polled. A missing SpeedManagerKey2, or one that is no text, counts as "T", which takes
        // no key out.
        KeyTrap(text, written, section["SpeedManagerKey2"].value_or(std::string("T")), run, line, view);
    } else if (key == "SpeedManagerKey2") {
        ModifierTrap(text, shown, line, problems);
    } else if (key == "ControllerButton") {
        ButtonTrap(text, shown, line, problems);
    } else if (s.kind == 'i' || s.kind == 'f') {
        NumberTrap(s, text, shown, line, problems);
    }
}

// What stands above the first table: the tables themselves, and settings the plugin does not look for there.
void TopLevelChecks(const toml::table& root, std::vector<Problem>& problems) {
    for (const auto& [name, node] : root) {
        const std::string k(name.str());
        const int line = LineOf(node);
        const bool isSection = std::find(std::begin(sections), std::end(sections), k) != std::end(sections);
        if (isSection) {
            // The name is right but the value is of another kind, as in Debug = 1. FileChecks
            // finds no table under such a name and passes over it silently, so this message is the
            // one the player gets.
            if (!node.is_table()) {
                problems.push_back({line, k + " = " + NodeText(node) + " is not a table: write [" + k +
                                              "] on a line of its own, with its settings below. Nothing of it is read."});
            }
            continue;
        }
        const char* const* caseMatch = std::find_if(std::begin(sections), std::end(sections),
                                                    [&](const char* s) { return Text::Lower(s) == Text::Lower(k); });
        // A table and a plain value under an unknown name need different advice. For a table,
        // wrong case is told apart from a foreign name; for a value, the question is whether it is
        // a setting that belongs under a table.
        if (node.is_table()) {
            if (caseMatch != std::end(sections)) {
                problems.push_back({line, "The table [" + k + "] is not read: table names are case-sensitive, write [" +
                                              *caseMatch + "]. The settings under it are ignored."});
            } else {
                problems.push_back({line, "The table [" + k + "] is not one of [GeneralMajor], [GeneralMinor] and " +
                                              "[Debug]: the plugin ignores it and the settings under it."});
            }
        } else if (const KnownSetting* s = AnySection(k) ? AnySection(k) : SameButCase(k)) {
            // A name that matches but for its case gets both pieces of advice in one sentence: the
            // table to put it under and the right spelling.
            problems.push_back({line, k + " stands above the first table, where the plugin does not look: put it " +
                                          "under [" + s->section + "]" +
                                          (k == s->key ? "." : ", written " + std::string(s->key) + ".")});
        } else {
            problems.push_back({line, k + " is not a setting of Zephyrun: the plugin ignores it."});
        }
    }
}

// A key under [section] that is no setting of it: why the plugin ignores it.
Problem UnknownSetting(const std::string& section, const std::string& key, int line) {
    // The order goes from the surest explanation to the weakest: the exact name under another
    // table, the same name in other case, a name a few edits away. SectionChecks calls this after
    // its lookup under the present table failed, so an exact hit lies elsewhere.
    if (const KnownSetting* other = AnySection(key)) {
        return {line, key + " belongs under [" + other->section + "]: under [" + section +
                          "] the plugin ignores it."};
    }
    if (const KnownSetting* cased = SameButCase(key)) {
        return {line, key + " is not read: setting names are case-sensitive, write " + cased->key + "."};
    }
    if (const KnownSetting* near = Nearest(key)) {
        return {line, key + " is not a setting of Zephyrun, so the plugin ignores it. Did you mean " +
                          near->key + "?"};
    }
    return {line, key + " is not a setting of Zephyrun: the plugin ignores it."};
}

// The settings under one of the plugin's tables.
void SectionChecks(const char* section, const toml::table& table, const LegRun& run,
                   const std::vector<std::string>& lines, SettingsView& view) {
    std::vector<Problem>& problems = view.problems;
    for (const auto& [name, node] : table) {
        const std::string key(name.str());
        const int line = LineOf(node);
        const KnownSetting* s = FindSetting(section, key);
        if (!s) {
            problems.push_back(UnknownSetting(section, key, line));
            continue;
        }
        // A bare 50 is valid TOML but a number, not a text. The message shows the value and how to
        // write it, here "50" in quotes, and the checks of the text are skipped because there is
        // no text to check.
        if (!node.is_string()) {
            const std::string shown = NodeText(node);
            problems.push_back({line, key + " = " + shown + " is not a quoted text, so " + KeepsEarlier(*s) +
                                          ". Every value is written in quotes, numbers too: " + key +
                                          " = \"" + shown + "\"."});
            continue;
        }
        std::string text = node.value_or(std::string());
        text = text.substr(0, text.find('\0'));
        if (text.empty()) {
            problems.push_back({line, key + " is empty, so " + KeepsEarlier(*s) + "."});
            continue;
        }
        TextTraps(*s, text, Written(node, text, lines), table, run, line, view);
    }
}

void FileChecks(const toml::table& root, const LegRun& run, const std::vector<std::string>& lines,
                SettingsView& view) {
    TopLevelChecks(root, view.problems);
    for (const char* section : sections) {
        // as_table gives null both for a table that is absent and for a name that holds something
        // else. The first is no mistake, and the second has been reported by TopLevelChecks.
        if (const toml::table* table = root[section].as_table()) {
            SectionChecks(section, *table, run, lines, view);
        }
    }
}

// The line of a setting in the file, 0 when it is not there.
int LineOfSetting(const toml::table& root, const std::string& section, const std::string& key) {
    // Indexing through a table that is missing yields an empty view instead of an error, so one
    // test of the node covers a missing table and a missing key.
    if (const toml::node* node = root[section][key].node()) {
        return LineOf(*node);
    }
    return 0;
}

// Returns what stands after the first `from`, up to the next `to`. An empty `to`, or one that does
// not occur, means up to the end of the text. A missing `from` gives "", which PluginLines uses to
// see that a message names no setting.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    auto begin = text.find(from);
    if (begin == std::string::npos) {
        return {};
    }
    begin += from.size();
    auto end = to.empty() ? std::string::npos : text.find(to, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Why the plugin refused a text that goes into a console command, by its own rules: an effect
// shader's form ID is 1 to 8 hexadecimal digits, a sound name up to 128 ASCII letters, digits, "_",
// "." and "-".
std::string CommandTextRefusal(const std::string& key, const std::string& text) {
    const bool formID = key == "EffectShaderFormIDForSpeedUp";
    const std::size_t most = formID ? 8 : 128;
    auto allowed = [&](unsigned char c) {
        // The hexadecimal test comes first for both kinds without harm, because those digits and
        // letters are allowed in a sound name too.
        return std::isxdigit(c) || (!formID && (std::isalnum(c) || c == '_' || c == '.' || c == '-'));
    };
    std::string rule = formID ? "a form ID is 1 to 8 hexadecimal digits (0 to 9, a to f) and nothing else"
                              : "a sound name is up to 128 ASCII letters, digits, \"_\", \".\" and \"-\", and "
                                "nothing else";
    std::vector<std::string> breaks;
    std::string digits = text;
    if (formID && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        // The prefix is cut off before the other tests. For "0x1F" the reason is then the prefix
        // alone, with "1F" as the advice; otherwise its x would be named again as a forbidden
        // character, and the two would count towards the length.
        digits = text.substr(2);
        breaks.push_back("begins with \"" + text.substr(0, 2) + "\" (leave it out" +
                         (digits.empty() ? ")" : ": write " + Quoted(digits) + ")"));
    }
    // Counts characters, not bytes, so that an accented letter does not make the text look longer
    // to the player than it is.
    const std::size_t length = Characters(digits);
    if (length > most) {
        breaks.push_back("is " + std::to_string(length) + " characters long");
    }
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (!allowed(static_cast<unsigned char>(digits[at]))) {
            breaks.push_back("holds " + CharacterAt(digits, at));
            // Only the first forbidden character is named, which keeps the sentence short. Length
            // and character are separate reasons, so a text can break both rules and get both.
            break;
        }
    }
    std::string because;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        because += (i == 0 ? "" : " and ") + breaks[i];
    }
    // When these rules find nothing wrong with the text, the rule is stated alone and no reason is
    // made up.
    return rule + (because.empty() ? "" : "; this one " + because);
}

// What the plugin itself wrote about the settings while it read them.
void PluginLines(const std::vector<std::string>& log, const toml::table* root, const std::vector<std::string>& lines,
                 bool parses, SettingsView& view) {
    const std::string prefix = "Zephyrun: Category:";
    // A line is tried against the known shapes in turn: a setting's value as read, an exception, a
    // complaint with a category, and one about TimePerFrame. The first three end in continue, so a
    // line is used once; lines of no such shape are passed over.
    for (const auto& message : log) {
        if (message.rfind(prefix, 0) == 0) {
            const std::string section = Between(message, "Category:", ", SettingName:");
            const std::string key = Between(message, "SettingName:", ", ConfigFileValue:");
            // Searches from the right, because the value from the file stands earlier in the line
            // and could hold the same marker. The marker is 11 characters long, hence at + 11. A
            // line ending in ", Settings:50" stores "50" under "table.key", and a later line for
            // the same setting replaces it.
            const auto at = message.rfind(", Settings:");
            if (FindSetting(section, key) && at != std::string::npos) {
                view.inForce[section + "." + key] = message.substr(at + 11);
            }
            continue;
        }
        if (message.find("Exception:") != std::string::npos && message.rfind("Zephyrun: ", 0) == 0) {
            // When the file did not parse here either, NotToml has already explained why, and the
            // plugin's exception would say the same thing twice.
            if (parses) {
                view.problems.push_back({0, "The plugin could not read the file: " +
                                                message.substr(message.find("Exception:") + 11) +
                                                ". Every setting keeps its default."});
            }
            continue;
        }
        const std::string section = Between(message, "Category:", ", SettingName:");
        if (!section.empty()) {
            std::string key = Between(message, "SettingName:", "");
            // find_first_of stops at either a comma or a blank, whichever comes first, not at the
            // pair. The name ends there whatever the message says after it.
            key = key.substr(0, key.find_first_of(", "));
            const KnownSetting* s = FindSetting(section, key);
            // Without a parsed file there is no node: the line becomes 0 and the text empty. The
            // same happens for a setting the file does not give, so the code below must not assume
            // a node.
            const toml::node* node = root ? (*root)[section][key].node() : nullptr;
            const int line = node ? LineOf(*node) : 0;
            const std::string text = node ? node->value_or(std::string()) : std::string();
            const std::string shown = key + " = " + (node ? Written(*node, text, lines) : Quoted(text));
            const std::string keeps = s ? KeepsEarlier(*s) : "the plugin keeps its earlier value";
            if (message.rfind("can't parse value:", 0) == 0) {
                // Both kinds of number share the opening words; " to int in " tells them apart and
                // decides which range the player is told.
                const bool whole = message.find(" to int in ") != std::string::npos;
                view.problems.push_back(
                    {line, shown + " cannot be read as " +
                               (whole ? "a whole number (or lies outside -2147483648 to 2147483647)"
                                      : "a number (or lies beyond what a float holds: above about 3.4e38, or "
                                        "nearer to 0 than about 1.2e-38)") +
                               ", so " + keeps + "."});
            } else if (message.rfind("can't accept value:", 0) == 0 &&
                       message.find("for console command") != std::string::npos) {
                view.problems.push_back({line, shown + " is refused, so " + keeps + ": " +
                                                   CommandTextRefusal(key, text.substr(0, text.find('\0'))) + "."});
            } else if (message.rfind("can't accept value:", 0) == 0 && message.find(", must be ") != std::string::npos) {
                view.problems.push_back({line, shown + " is refused: it must be " + Between(message, ", must be ", "") +
                                                   ", so " + keeps + "."});
            } else {
                // A complaint about a setting in unfamiliar words is passed on as it stands rather
                // than dropped.
                view.problems.push_back({line, "About " + key + " the plugin says: " + message});
            }
            continue;
        }
        // This message carries no category, so it did not match above; table and key are given
        // here to find its line.
        if (message.rfind("TimePerFrame:", 0) == 0) {
            const int line = root ? LineOfSetting(*root, "GeneralMinor", "TimePerFrame") : 0;
            view.problems.push_back({line, "The plugin says: " + message + "."});
        }
    }
}

// The value of a setting the file gives, as the plugin stored it, with the file's line and text.
struct Given {
    int line = 0;
    std::string written;
    // The value the plugin holds, taken from its log or its defaults through NumberInForce. It can
    // differ from the text in `written` when the plugin refused that text.
    double number = 0.0;
};
std::optional<Given> GivenNumber(const toml::table& root, const std::vector<std::string>& lines,
                                 const SettingsView& view, const char* section, const char* key) {
    const toml::node* node = root[section][key].node();
    // A setting that is absent or not a quoted text gives nothing, so ValueNotes does not remark
    // on a value the player did not write as the plugin wants it.
    if (!node || !node->is_string()) {
        return std::nullopt;
    }
    return Given{LineOf(*node), std::string(key) + " = " + Written(*node, node->value_or(std::string()), lines),
                 NumberInForce(view, section, key)};
}

// Values the plugin takes that do more, or less, than a player may think.
void ValueNotes(const toml::table& root, const std::vector<std::string>& lines, SettingsView& view) {
    // The test is on the value in force, so "0" and "0.0" are alike here. This one goes among the
    // problems because of the processor load, while the two below are notes.
    if (const auto pace = GivenNumber(root, lines, view, "GeneralMinor", "TimePerFrame"); pace && pace->number == 0) {
        view.problems.push_back({pace->line, pace->written + " means no pause at all between the plugin's frames: it "
                                                             "then keeps one processor core busy the whole time the "
                                                             "game runs, and its rates, which count frames, act as "
                                                             "fast as that core allows. The default is \"50\"."});
    }
    if (const auto level = GivenNumber(root, lines, view, "Debug", "LogLevel"); level && level->number < 0) {
        view.notes.push_back({level->line, level->written + " is below 0: the log holds what \"0\" writes but the "
                                                            "values of every frame (the console commands are there, "
                                                            "the \"debug:type:...\", \"SpeedAdjuster: ...\" and "
                                                            "\"jumpMult: ...\" lines are not)."});
    }
    if (const auto count = GivenNumber(root, lines, view, "GeneralMajor", "SlidingBonusCount");
        count && count->number < 0) {
        view.notes.push_back({count->line, count->written + " is below 0: there is no sliding bonus at all, as "
                                                            "with \"0\"."});
    }
}

// The line of a table header or a key in the file before `before`, 0 when there is none.
int EarlierLine(const std::vector<std::string>& lines, int before, const std::string& table, const std::string& key) {
    // Works on the raw lines, because it is called when the parse failed and there is no tree to
    // ask. An empty key asks for the table's header, any other key for its assignment under that
    // table.
    std::string current;
    for (int n = 1; n < before && n <= static_cast<int>(lines.size()); ++n) {
        const std::string line = Trim(lines[n - 1]);
        if (!line.empty() && line[0] == '[') {
            // For "[Debug] # x" the bracket closes at 6, so 5 characters from position 1 give
            // "Debug". With no closing bracket the length becomes huge and substr takes the rest
            // of the line.
            current = Trim(line.substr(1, line.find(']') - 1));
            if (key.empty() && current == table) {
                return n;
            }
        } else if (!key.empty() && current == table && line.find('=') != std::string::npos &&
                   Trim(line.substr(0, line.find('='))) == key) {
            return n;
        }
    }
    return 0;
}

// The table the line lies in.
std::string TableOf(const std::vector<std::string>& lines, int line) {
    // Walks upwards to the nearest header. The start is held to the last line, as the parser may
    // report an error past the end of the file. An empty result means the line stands above the
    // first table.
    for (int n = std::min(line, static_cast<int>(lines.size())); n >= 1; --n) {
        const std::string text = Trim(lines[n - 1]);
        if (!text.empty() && text[0] == '[') {
            return Trim(text.substr(1, text.find(']') - 1));
        }
    }
    return "";
}

// The commonest mistakes that make a file no TOML, each in a plain sentence; empty for others.
std::string PlainMistake(const std::string& description, int line, const std::vector<std::string>& lines) {
    const std::string text = line >= 1 && line <= static_cast<int>(lines.size()) ? lines[line - 1] : "";
    // The first equals sign separates key and value, so one inside the value stays part of it. A
    // line without any leaves both empty, and the branches that need them are passed over.
    const auto equals = text.find('=');
    const std::string key = equals == std::string::npos ? "" : Trim(text.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trim(text.substr(equals + 1));
    // This test comes before the one for a missing quote, because the parser speaks of control
    // characters in both cases: a text left open runs into the line end, which is one itself. A
    // tab is allowed and not counted.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
    });
    if (control != text.end()) {
        return "The line holds an invisible control character, " + Shown(std::string(1, *control)) +
               (*control == 0x7F ? " (DEL)" : "") + ", which a settings file may not hold: delete it.";
    }
    // The value must begin with a quote to count as an open text. The advice adds the same quote
    // at the end: Key = "T becomes Key = "T".
    if ((Contains(description, "control characters") || Contains(description, "end-of-file")) && !key.empty() &&
        !value.empty() && (value[0] == '"' || value[0] == '\'')) {
        return "The text of " + key + " is not closed: its closing quote is missing. Write " + key + " = " +
               Shown(value) + std::string(1, value[0]) + ".";
    }
    if (Contains(description, "could not determine value type") && !key.empty() && !value.empty()) {
        static const char* const curly[] = {"\u201c", "\u201d", "\u201e", "\u2018", "\u2019", "\u00ab", "\u00bb"};
        std::string straight = value;
        bool curlyQuotes = false;
        for (const char* q : curly) {
            // Replaces each curly or angled quote by a straight one. The search may start over
            // each time, since what is put in contains none of them and every round leaves one
            // fewer.
            for (auto at = straight.find(q); at != std::string::npos; at = straight.find(q)) {
                straight.replace(at, std::string(q).size(), "\"");
                curlyQuotes = true;
            }
        }
        // Has to come before the general advice, which would put straight quotes around the curly
        // ones.
        if (curlyQuotes) {
            return key + " = " + Shown(value) + " is written with curly quotes: the plugin needs straight ones. " +
                   "Write " + key + " = " + Shown(straight) + ".";
        }
        return key + " = " + Shown(value) + " is not in quotes: every value is written in quotes. Write " + key +
               " = \"" + Shown(value) + "\".";
    }
    if (Contains(description, "saw ';'")) {
        return "A comment begins with #, not with ; (the file is not an INI file, whatever its name): write # "
               "instead of ;.";
    }
    // Tested before the shorter "cannot redefine existing", which is contained in this text and
    // would otherwise catch repeated tables as repeated keys.
    if (Contains(description, "cannot redefine existing table")) {
        const std::string table = Between(description, "table '", "'");
        const int first = EarlierLine(lines, line, table, "");
        return "The table [" + table + "] stands twice" +
               (first ? " (first on line " + std::to_string(first) + ")" : "") + ": put all its settings under one [" +
               table + "].";
    }
    if (Contains(description, "cannot redefine existing")) {
        const std::string name = Between(description, " '", "'");
        const std::string table = TableOf(lines, line);
        // The header search gives the table of the repeated line, so the same name under another
        // table is not taken for the first one. When no earlier line is found the result is 0 and
        // the bracket with the line number is left out.
        const int first = EarlierLine(lines, line, table, name);
        return name + " is given twice" + (table.empty() ? "" : " under [" + table + "]") +
               (first ? " (first on line " + std::to_string(first) + ")" : "") + ": keep one of them.";
    }
    return "";
}

// A file the plugin cannot read as TOML, in plain words where the mistake is a common one.
Problem NotToml(const std::string& bytes, const toml::parse_error& error, const std::vector<std::string>& lines) {
    const auto& at = error.source().begin;
    const std::string description(error.description());
    const std::string parser = " The parser says: " + description + " (line " + std::to_string(at.line) +
                               ", column " + std::to_string(at.column) + ").";
    const std::string ignored = " The plugin ignores the whole file, so every setting keeps its default and your "
                                "curves below are the default ones.";
    // The encoding is looked at before the parser's words, because in a wrongly encoded file those
    // describe a consequence and not the cause. UTF-16 goes first: its mark, FF FE or FE FF, is
    // not UTF-8 either and would bring the advice about the ANSI code page.
    if (Utf16BigEndian(bytes)) {
        return {0, "The file is saved as UTF-16 (Notepad's 'Unicode'): save it as UTF-8 (in Notepad: Save as, "
                   "Encoding UTF-8)." + ignored + parser};
    }
    if (const auto bad = FirstNotUtf8(bytes)) {
        const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + *bad, '\n'));
        return {line, "The file holds a character that is not UTF-8 on line " + std::to_string(line) +
                          " (a file saved in the ANSI code page, for instance an accented letter): save it as "
                          "UTF-8." + ignored + parser};
    }
    const int line = static_cast<int>(at.line);
    const std::string plain = PlainMistake(description, line, lines);
    // The parser's own description is the sentence here, so `parser` is not added a second time.
    if (plain.empty()) {
        return {line, "The file is not valid TOML: " + description + " (line " + std::to_string(at.line) +
                          ", column " + std::to_string(at.column) + ")." + ignored};
    }
    return {line, plain + ignored + parser};
}

} // namespace

// Turns a Windows virtual key code into words that fit after "listens to" or "is". The ranges are
// tested first, then the table of single keys; a code found in neither is shown as a number.
std::string KeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return "the key " + std::string(1, static_cast<char>(vk));
    }
    if (vk >= 0x70 && vk <= 0x87) {
        // F1 is 0x70, so subtracting 0x6F gives the number on the key: 0x74 is F5. The range
        // reaches to 0x87, which is F24.
        const int number = vk - 0x6F;
        return "the key F" + std::to_string(number) +
               (number == 5 ? " (the quick-save key)" : number == 9 ? " (the quick-load key)" : "");
    }
    if (vk >= 0x60 && vk <= 0x69) {
        return "the keypad's " + std::to_string(vk - 0x60);
    }
    struct Named {
        int code;
        const char* name;
    };
    static const Named named[] = {
        {0x01, "the left mouse button"}, {0x02, "the right mouse button"}, {0x04, "the middle mouse button"},
        {0x05, "the mouse's back button"}, {0x06, "the mouse's forward button"}, {0x08, "Backspace"},
        {0x09, "Tab"}, {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"}, {0x12, "Alt"}, {0x13, "Pause"},
        {0x14, "Caps Lock"}, {0x1B, "Esc"}, {0x20, "the space bar"}, {0x21, "Page Up"}, {0x22, "Page Down"},
        {0x23, "End"}, {0x24, "Home"}, {0x25, "the left arrow"}, {0x26, "the up arrow"},
        {0x27, "the right arrow"}, {0x28, "the down arrow"}, {0x2C, "Print Screen"}, {0x2D, "Insert"},
        {0x2E, "Delete"}, {0x5B, "the left Windows key"}, {0x5C, "the right Windows key"},
        {0x5D, "the menu key"}, {0x6A, "the keypad's *"}, {0x6B, "the keypad's +"},
        {0x6C, "the keypad's separator"}, {0x6D, "the keypad's -"}, {0x6E, "the keypad's decimal point"},
        {0x6F, "the keypad's /"},
    };
    for (const auto& n : named) {
        if (n.code == vk) {
            return n.name;
        }
    }
    // The longest result, with eight hexadecimal digits, is 50 characters and the ending zero, so
    // 64 are enough for any int.
    char code[64];
    std::snprintf(code, sizeof code, "the key code 0x%02X (no key on most keyboards)", vk);
    return code;
}

// Brings the sources together in one view: defaults, the file's text, the parser's verdict, the
// checks of the tree and the plugin's log from the first leg. A file that does not parse still
// gets its listing, the reason and the log's remarks, but no checks that need the tree.
SettingsView ExamineSettings(const std::string& path, bool present, const std::string& bytes,
                             const LegRun& firstLeg) {
    SettingsView view;
    view.path = path;
    view.present = present;
    view.bytes = bytes;
    // Filled before anything else, so a setting the log never mentions still has a value, and the
    // early return for a missing file leaves a complete set.
    view.inForce = DefaultsInForce();
    if (!present) {
        view.problems.push_back({0, "There is no settings file at " + path +
                                        ": the plugin uses its defaults, which is what the course shows."});
        return view;
    }
    view.listing = ListingText(bytes);
    const std::vector<std::string> lines = Lines(bytes);
    toml::table root;
    try {
        // parse throws on a bad file, so `parses` is set only once it has returned. After a throw,
        // root is still the empty table, which must not be mistaken for a file that sets nothing;
        // hence the tests of `parses` below.
        root = toml::parse(bytes, path);
        view.parses = true;
    } catch (const toml::parse_error& error) {
        view.problems.push_back(NotToml(bytes, error, lines));
    }
    if (view.parses) {
        FileChecks(root, firstLeg, lines, view);
    }
    // Must run before ValueNotes, which judges the values in force, and those are written here
    // from the log. The null root tells it that there is no tree to look up lines in.
    PluginLines(firstLeg.log, view.parses ? &root : nullptr, lines, view.parses, view);
    if (view.parses) {
        ValueNotes(root, lines, view);
        if (root.empty()) {
            // Trim leaves line ends alone, so they are passed over here: a file of bare line
            // breaks counts as empty. ListingText has already left out a byte-order mark, which
            // would otherwise look like content.
            view.notes.push_back({0, Trim(ListingText(bytes)).find_first_not_of("\r\n") == std::string::npos
                                         ? "The file is empty: every setting at its default."
                                         : "The file sets nothing (it holds only comments and blank lines): every "
                                           "setting at its default."});
        }
    }
    // A run that did not complete proves nothing about the keys, so both conditions are needed.
    if (!firstLeg.switchedOn && firstLeg.completed) {
        view.problems.push_back({0, "With these settings the speed-up cannot be switched on: pressing every key and "
                                    "button at once did not start it. SpeedManagerKey1, SpeedManagerKey2 and "
                                    "ControllerButton bind nothing."});
    }
    const auto byLine = [](const Problem& a, const Problem& b) { return a.line < b.line; };
    std::stable_sort(view.problems.begin(), view.problems.end(), byLine);
    std::stable_sort(view.notes.begin(), view.notes.end(), byLine);
    return view;
}

// Gives 0.0 both for a setting that has no entry and for a text that does not begin with a number,
// such as "true", so a caller cannot tell these from a real 0.
double NumberInForce(const SettingsView& view, const char* section, const char* key) {
    auto it = view.inForce.find(std::string(section) + "." + key);
    if (it == view.inForce.end()) {
        return 0.0;
    }
    return std::strtod(it->second.c_str(), nullptr);
}

} // namespace Sim::Preview

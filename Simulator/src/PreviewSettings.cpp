// The settings problems a player's file meets in the plugin, in plain words with the line: what
// the file itself shows (not TOML, unquoted values, unknown or wrongly cased names, key texts that
// are other keys than they look like) and what the plugin said about it in its log.

#include "Preview.h"

#include "Toml.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace Sim::Preview {

namespace {

// FileChecks compares top-level names with these exactly, then without case, and offers the
// spelling here as the correction. The comparisons are with std::string, so contents count and not
// pointers.
const char* const sections[] = {"GeneralMajor", "GeneralMinor", "Debug"};

// The cast matters because std::tolower is undefined for negative values, which bytes above 0x7F
// would be where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A text as it stands in the file, control characters made visible.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    return "\"" + Shown(text) + "\"";
}

std::string Assignment(const std::string& key, const std::string& text) {
    return key + " = " + Quoted(text);
}

// toml++ counts lines from 1. That leaves 0 free for problems that belong to the whole file or to
// no line found.
int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// The visitor reaches the concrete value type behind the node, so numbers, arrays and tables are
// each printed by their own stream operator.
std::string NodeText(const toml::node& node) {
    std::ostringstream out;
    node.visit([&](const auto& n) { out << n; });
    return out.str();
}

// Edit distance (insert, delete, replace, one point each) kept in a single row instead of a full
// matrix. After round i, row[j] is the cost of turning the first i characters of a into the first
// j of b. From "abc" to "abd" it is 1, from "abc" to "" it is 3.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left of the cell being computed. It has to be carried
        // separately, because row[j - 1] has already been overwritten with this round's value.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // At this point row[j] is still last round's value (delete), row[j - 1] is already
            // this round's (insert), and diagonal is the replacement, free when the characters
            // match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Looks for the exact name whatever its section, so a hit after FindSetting has failed means that
// the setting stands under the wrong table.
const KnownSetting* AnySection(const std::string& key) {
    for (const auto& s : KnownSettings()) {
        if (key == s.key) {
            return &s;
        }
    }
    return nullptr;
}

// Exact names match here too. FileChecks therefore asks AnySection first, and what is then found
// here differs in case alone.
const KnownSetting* SameButCase(const std::string& key) {
    for (const auto& s : KnownSettings()) {
        if (Lower(key) == Lower(s.key)) {
            return &s;
        }
    }
    return nullptr;
}

// Distances are taken without case. The start value of 4 with a strict comparison accepts at most
// three edits, and among equally near names the first in KnownSettings wins. The result is null
// when nothing is that near.
const KnownSetting* Nearest(const std::string& key) {
    const KnownSetting* best = nullptr;
    std::size_t bestDistance = 4;
    for (const auto& s : KnownSettings()) {
        std::size_t d = Distance(Lower(key), Lower(s.key));
        if (d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    return best;
}

// The end of a sentence shared by FileChecks and PluginLines, so that a value refused by either is
// described in the same words.
std::string KeepsEarlier(const KnownSetting& s) {
    return "the plugin keeps its earlier value (at game start the default, " + Quoted(s.defaultText) + ")";
}

// These are the characters whose code is also the Windows key code of the same key, which is why
// KeyTrap has nothing to say about them. Fixed ranges keep the answer independent of the locale.
bool IsCapitalOrDigit(const std::string& text) {
    return text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
}

// What the plugin listens to for SpeedManagerKey1: the key it polls that is not the held modifier;
// without a poll (nothing was pressed, say) the documented rule, the first character's code.
int Key1Code(const std::string& text, const std::string& modifierText, const LegRun& run) {
    // A copy, because the modifier is taken out below and the run's own record must stay as it is.
    std::set<int> polled = run.polledKeys;
    if (modifierText == "SHIFT" || modifierText == "CTRL" || modifierText == "ALT") {
        // A held modifier is polled as well and would leave two candidates. With "SHIFT" and
        // polled keys 0x10 and 0x46, removing 0x10 leaves 0x46, the F key.
        polled.erase(modifierText == "SHIFT" ? 0x10 : modifierText == "CTRL" ? 0x11 : 0x12);
    }
    // With no key or several left the poll does not tell which one is meant, so the first
    // character decides.
    if (polled.size() == 1) {
        return *polled.begin();
    }
    // Through unsigned char a byte above 0x7F becomes a code from 0x80 to 0xFF and not a negative
    // number.
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

// Adds at most one problem, made of a general explanation and, where the intent can be read from
// the text, the spelling that would give that key. "a" has the code 0x61, which KeyName calls the
// keypad's 1, and the advice is to write "A".
void KeyTrap(const std::string& text, const std::string& modifierText, const LegRun& run, int line,
             std::vector<Problem>& problems) {
    // These texts either mean what they look like or are empty. Leaving here on an empty text also
    // makes the reads of text[0] below valid.
    if (text == "None" || IsCapitalOrDigit(text) || text.empty()) {
        return;
    }
    const int code = Key1Code(text, modifierText, run);
    std::string message = Assignment("SpeedManagerKey1", text) + " is not the key it looks like: the plugin listens to " +
                          KeyName(code) + ". Only the first character counts, and it is read as a Windows key code: " +
                          "capital letters and digits are their own keys, most other characters are other keys.";
    // The length test is needed because all_of is true for an empty range, and a lone "f" would
    // otherwise pass as a function key.
    const bool functionKey = text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') &&
                             std::all_of(text.begin() + 1, text.end(), ::isdigit);
    const int number = functionKey ? std::atoi(text.c_str() + 1) : 0;
    if (functionKey && number >= 1 && number <= 12) {
        // F1 to F12 have the codes 0x70 to 0x7B, so adding the number to 0x6F gives the character
        // to write: F5 is 0x74, the letter "t".
        message += " The key " + text + " is written as the character of its key code: " +
                   Quoted(std::string(1, static_cast<char>(0x6F + number))) + ".";
    } else if (Lower(text) == "none") {
        // The exact "None" has already returned at the top, so this is another spelling of it,
        // such as "none" or "NONE".
        message += " Only \"None\", written exactly so, means no key.";
    } else {
        // Also reached by words and by function keys beyond 12: "Space" leads to the advice for
        // the S key, "F13" to that for F. A text that begins with some other character gets no
        // advice.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if ((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9')) {
            message += " For the " + std::string(1, first) + " key write " + Quoted(std::string(1, first)) + ".";
        }
    }
    problems.push_back({line, message});
}

// Traps of the texts the plugin reads silently.
void TextTraps(const KnownSetting& s, const std::string& text, const toml::table& section, const LegRun& run,
               int line, std::vector<Problem>& problems) {
    const std::string key = s.key;
    // A switch is reported only when a text turns it off without saying so: "TRUE" or "1" is a
    // problem, a plain "false" is not. The return keeps switches away from the key and number
    // checks.
    if (s.kind == 'b') {
        if (text != "true" && text != "True" && text != "false" && text != "False") {
            problems.push_back({line, Assignment(key, text) + " switches it off: only \"true\" or \"True\" switch on, " +
                                          "any other text means false."});
        }
        return;
    }
    if (key == "SpeedManagerKey1") {
        // When SpeedManagerKey2 is absent or not a string, "T" stands for it. That is no modifier
        // name, so Key1Code then leaves the polled keys as they are.
        KeyTrap(text, section["SpeedManagerKey2"].value_or(std::string("T")), run, line, problems);
    } else if (key == "SpeedManagerKey2") {
        // The lambda is called on the spot, which lets the finished capitals be a constant.
        const std::string upper = [&] {
            std::string u = text;
            for (char& c : u) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return u;
        }();
        // "T" and "None" pass without a word although they name no modifier. Of the rest, "shift"
        // gets the advice to use capitals and "Space" the list of the three names.
        if (text != "SHIFT" && text != "CTRL" && text != "ALT" && text != "T" && text != "None") {
            if (upper == "SHIFT" || upper == "CTRL" || upper == "ALT") {
                problems.push_back({line, Assignment(key, text) + " means no key to hold: write " + Quoted(upper) +
                                              " in capitals."});
            } else {
                problems.push_back({line, Assignment(key, text) + " means no key to hold: only \"SHIFT\", \"CTRL\" " +
                                              "or \"ALT\" name one."});
            }
        }
    } else if (key == "ControllerButton") {
        static const char* const buttons[] = {"LB", "RB", "A", "B", "X", "Y", "LT", "RT"};
        const bool known = std::find_if(std::begin(buttons), std::end(buttons),
                                        [&](const char* b) { return text == b; }) != std::end(buttons);
        if (!known && text != "None") {
            std::string message = Assignment(key, text) + " means no gamepad button: only \"LB\", \"RB\", \"A\", " +
                                  "\"B\", \"X\", \"Y\", \"LT\" or \"RT\", written exactly so, name one.";
            // Only blanks are trimmed, not tabs. A text of nothing but blanks gives npos here and
            // an empty result, which matches no button. " lb " becomes "lb" and leads to the
            // advice to write "LB".
            const auto first = text.find_first_not_of(' ');
            const std::string trimmed =
                first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
            for (const char* b : buttons) {
                if (Lower(trimmed) == Lower(b)) {
                    message += " Write " + Quoted(b) + ".";
                    break;
                }
            }
            problems.push_back({line, message});
        }
    } else if (s.kind == 'i' || s.kind == 'f') {
        const char* begin = text.c_str();
        // strtol and strtod would skip these characters themselves, but then the number quoted in
        // the message would begin with them.
        while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) {
            ++begin;
        }
        // The converted value is thrown away; what matters is where the conversion stopped. In
        // "12.5" a whole number ends before ".5", while a decimal one takes all of it.
        char* end = nullptr;
        if (s.kind == 'i') {
            (void)std::strtol(begin, &end, 10);
        } else {
            (void)std::strtod(begin, &end);
        }
        // The second half covers a number that fills the whole text, which leaves nothing ignored
        // to report. Past this line there is at least one character left, so rest[0] exists.
        if (end == begin || *end == '\0') {
            return; // no number at all: the plugin says so itself
        }
        const std::string number(begin, static_cast<std::size_t>(end - begin));
        const std::string rest(end);
        std::string message = Assignment(key, text) + ": the plugin reads only the number at its start, " + number +
                              ", and ignores " + Quoted(rest) + ".";
        // "1,5" is read as 1 with ",5" left over. For a whole number the telling leftovers are a
        // point or an exponent, as in "2.5" or "1e3".
        if (s.kind == 'f' && rest[0] == ',') {
            message += " Numbers take a point, not a comma.";
        } else if (s.kind == 'i' && (rest[0] == '.' || rest[0] == 'e' || rest[0] == 'E')) {
            message += " " + key + " is a whole number.";
        }
        problems.push_back({line, message});
    }
}

// Works in two passes: first the names at the top level of the file, then the settings inside the
// three known tables. The order in which problems are added does not matter much, as
// ExamineSettings sorts them by line.
void FileChecks(const toml::table& root, const LegRun& run, std::vector<Problem>& problems) {
    for (const auto& [name, node] : root) {
        const std::string k(name.str());
        const int line = LineOf(node);
        const bool isSection = std::find(std::begin(sections), std::end(sections), k) != std::end(sections);
        if (isSection) {
            if (!node.is_table()) {
                problems.push_back({line, k + " = " + NodeText(node) + " is not a table: write [" + k +
                                              "] on a line of its own, with its settings below. Nothing of it is read."});
            }
            // A proper table needs nothing more here; its settings are looked at in the second
            // pass.
            continue;
        }
        // An exact name has already been dealt with, so a match here differs in case, as in
        // [debug]. The result points into the array, hence the extra dereference where the name is
        // printed.
        const char* const* caseMatch = std::find_if(std::begin(sections), std::end(sections),
                                                    [&](const char* s) { return Lower(s) == Lower(k); });
        if (node.is_table()) {
            if (caseMatch != std::end(sections)) {
                problems.push_back({line, "The table [" + k + "] is not read: table names are case-sensitive, write [" +
                                              *caseMatch + "]. The settings under it are ignored."});
            } else {
                problems.push_back({line, "The table [" + k + "] is not one of [GeneralMajor], [GeneralMinor] and " +
                                              "[Debug]: the plugin ignores it and the settings under it."});
            }
        } else if (const KnownSetting* s = AnySection(k) ? AnySection(k) : SameButCase(k)) {
            // An exact name is preferred to one that differs in case, and the correct spelling is
            // added only in the second case.
            problems.push_back({line, k + " stands above the first table, where the plugin does not look: put it " +
                                          "under [" + s->section + "]" +
                                          (k == s->key ? "." : ", written " + std::string(s->key) + ".")});
        } else {
            problems.push_back({line, k + " is not a setting of Zephyrun: the plugin ignores it."});
        }
    }
    for (const char* section : sections) {
        // Null both for a missing table and for a value that is no table; the first is no problem
        // and the second was reported above.
        const toml::table* table = root[section].as_table();
        if (!table) {
            continue;
        }
        for (const auto& [name, node] : *table) {
            const std::string key(name.str());
            const int line = LineOf(node);
            const KnownSetting* s = FindSetting(section, key);
            if (!s) {
                // The causes are tried from the most certain to the vaguest: wrong table, wrong
                // case, near spelling, unknown. Nearest ignores case, so if it came earlier it
                // would take over the names that are merely in the wrong case.
                if (const KnownSetting* other = AnySection(key)) {
                    problems.push_back({line, key + " belongs under [" + other->section + "]: under [" + section +
                                                  "] the plugin ignores it."});
                } else if (const KnownSetting* cased = SameButCase(key)) {
                    problems.push_back({line, key + " is not read: setting names are case-sensitive, write " +
                                                  cased->key + "."});
                } else if (const KnownSetting* near = Nearest(key)) {
                    problems.push_back({line, key + " is not a setting of Zephyrun, so the plugin ignores it. Did you " +
                                                  "mean " + near->key + "?"});
                } else {
                    problems.push_back({line, key + " is not a setting of Zephyrun: the plugin ignores it."});
                }
                continue;
            }
            // A bare number such as 2 is valid TOML but not a string. The message repeats it in
            // quotes as the line to write.
            if (!node.is_string()) {
                const std::string shown = NodeText(node);
                problems.push_back({line, key + " = " + shown + " is not a quoted text, so " + KeepsEarlier(*s) +
                                              ". Every value is written in quotes, numbers too: " + key + " = \"" +
                                              shown + "\"."});
                continue;
            }
            std::string text = node.value_or(std::string());
            // A TOML string can hold a zero character by escape. The text is cut there, and
            // without one find returns npos and the whole text stays.
            text = text.substr(0, text.find('\0'));
            // The empty text has its own message and goes no further, so no second problem arises
            // for the same line. A text that begins with a zero character ends up here too.
            if (text.empty()) {
                problems.push_back({line, key + " is empty, so " + KeepsEarlier(*s) + "."});
                continue;
            }
            TextTraps(*s, text, *table, run, line, problems);
        }
    }
}

// The line of a setting in the file, 0 when it is not there.
int LineOfSetting(const toml::table& root, const std::string& section, const std::string& key) {
    // Indexing a missing table or key gives an empty view in toml++, so the chain needs no check
    // of its own and ends in a null node.
    if (const toml::node* node = root[section][key].node()) {
        return LineOf(*node);
    }
    return 0;
}

// The text after the first `from` up to the next `to`, or to the end when `to` is empty or does
// not follow. In "Category:Debug, SettingName:X" the part between "Category:" and ", SettingName:"
// is "Debug". A missing `from` gives an empty text, the same as nothing in between.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    auto begin = text.find(from);
    if (begin == std::string::npos) {
        return {};
    }
    begin += from.size();
    auto end = to.empty() ? std::string::npos : text.find(to, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// What the plugin itself wrote about the settings while it read them.
void PluginLines(const std::vector<std::string>& log, const toml::table* root, bool parses, SettingsView& view) {
    // Lines with this beginning tell the value taken. They are tested before the exception lines,
    // which also begin with "Zephyrun: ", so a value that happens to contain "Exception:" is not
    // mistaken for a failure.
    const std::string prefix = "Zephyrun: Category:";
    for (const auto& message : log) {
        if (message.rfind(prefix, 0) == 0) {
            const std::string section = Between(message, "Category:", ", SettingName:");
            const std::string key = Between(message, "SettingName:", ", ConfigFileValue:");
            // The last occurrence is used, so the same words inside an earlier part of the message
            // do not cut the value short.
            const auto at = message.rfind(", Settings:");
            if (FindSetting(section, key) && at != std::string::npos) {
                // ", Settings:" has 11 characters, so the value begins right after it. It replaces
                // the default from ExamineSettings, and a later line for the same setting replaces
                // an earlier one.
                view.inForce[section + "." + key] = message.substr(at + 11);
            }
            continue;
        }
        if (message.find("Exception:") != std::string::npos && message.rfind("Zephyrun: ", 0) == 0) {
            // When the file does not parse, ExamineSettings has already reported it with line and
            // column, and this would say it twice.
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
            // find_first_of takes the two characters as a set, so the name ends at the first comma
            // or the first blank, whichever comes first.
            key = key.substr(0, key.find_first_of(", "));
            const KnownSetting* s = FindSetting(section, key);
            // Without a parsed file there is no place to point to: the line is 0 and the text
            // shown is empty.
            const int line = root ? LineOfSetting(*root, section, key) : 0;
            const std::string text = root ? (*root)[section][key].value_or(std::string()) : std::string();
            const std::string shown = Assignment(key, text);
            const std::string keeps = s ? KeepsEarlier(*s) : "the plugin keeps its earlier value";
            if (message.rfind("can't parse value:", 0) == 0) {
                const bool whole = message.find(" to int in ") != std::string::npos;
                view.problems.push_back({line, shown + " cannot be read as " + (whole ? "a whole number" : "a number") +
                                                   " (or is too large), so " + keeps + "."});
            } else if (message.rfind("can't accept value:", 0) == 0 &&
                       message.find("for console command") != std::string::npos) {
                view.problems.push_back({line, shown + " is refused: it holds a character that would change the " +
                                                   "game's console command (a quote, a semicolon, a control " +
                                                   "character, or a blank in a form ID), so " + keeps + "."});
            } else if (message.rfind("can't accept value:", 0) == 0 && message.find(", must be ") != std::string::npos) {
                view.problems.push_back({line, shown + " is refused: it must be " + Between(message, ", must be ", "") +
                                                   ", so " + keeps + "."});
            } else {
                // A message in none of the known forms is passed on word for word, so it is not
                // lost.
                view.problems.push_back({line, "About " + key + " the plugin says: " + message});
            }
            continue;
        }
        if (message.rfind("TimePerFrame:", 0) == 0) {
            const int line = root ? LineOfSetting(*root, "GeneralMinor", "TimePerFrame") : 0;
            view.problems.push_back({line, "The plugin says: " + message + "."});
        }
    }
}

} // namespace

// The ranges come first and the table holds the single keys between them. Function keys count from
// 0x6F, so 0x74 is F5, and keypad digits from 0x60, so 0x61 is the keypad's 1.
std::string KeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return "the key " + std::string(1, static_cast<char>(vk));
    }
    if (vk >= 0x70 && vk <= 0x87) {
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
    // Even with the eight hex digits of a full int the text is 50 characters long, which the
    // buffer holds.
    char code[64];
    std::snprintf(code, sizeof code, "the key code 0x%02X (no key on most keyboards)", vk);
    return code;
}

// Starts from the defaults, adds what the file itself shows and then what the first leg's log
// says. A missing file ends the examination early; a file that does not parse still has its log
// read.
SettingsView ExamineSettings(const std::string& path, bool present, const std::string& bytes,
                             const LegRun& firstLeg) {
    SettingsView view;
    view.path = path;
    view.present = present;
    view.bytes = bytes;
    // Each known setting gets an entry, keyed "Section.Key" as NumberInForce looks it up. A
    // setting the log does not mention keeps its default here.
    for (const auto& s : KnownSettings()) {
        view.inForce[std::string(s.section) + "." + s.key] = s.defaultText;
    }
    if (!present) {
        view.problems.push_back({0, "There is no settings file at " + path +
                                        ": the plugin uses its defaults, which is what the course shows."});
        return view;
    }
    toml::table root;
    try {
        root = toml::parse(bytes, path);
        // Reached only when the parser did not throw, so the flag tells the steps below whether
        // root holds the file.
        view.parses = true;
    } catch (const toml::parse_error& error) {
        const auto& at = error.source().begin;
        view.problems.push_back({static_cast<int>(at.line),
                                 "The file is not valid TOML: " + std::string(error.description()) + " (line " +
                                     std::to_string(at.line) + ", column " + std::to_string(at.column) +
                                     "). The plugin ignores the whole file, so every setting keeps its default and "
                                     "your curves below are the default ones."});
    }
    if (view.parses) {
        FileChecks(root, firstLeg, view.problems);
    }
    PluginLines(firstLeg.log, view.parses ? &root : nullptr, view.parses, view);
    // An unfinished leg proves nothing about the keys, so the failure to switch on counts only
    // when the leg ran to its end.
    if (!firstLeg.switchedOn && firstLeg.completed) {
        view.problems.push_back({0, "With these settings the speed-up cannot be switched on: pressing every key and "
                                    "button at once did not start it. SpeedManagerKey1, SpeedManagerKey2 and "
                                    "ControllerButton bind nothing."});
    }
    std::stable_sort(view.problems.begin(), view.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return view;
}

// Gives 0 both for an unknown setting and for a text that does not begin with a number. Otherwise
// the number at the start counts, as strtod reads it.
double NumberInForce(const SettingsView& view, const char* section, const char* key) {
    auto it = view.inForce.find(std::string(section) + "." + key);
    if (it == view.inForce.end()) {
        return 0.0;
    }
    return std::strtod(it->second.c_str(), nullptr);
}

} // namespace Sim::Preview

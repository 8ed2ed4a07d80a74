// Traps of the values the plugin took from the file, which the plugin takes without a word: a key
// text that is another key than it looks like, a modifier or button in the wrong case, a switch
// written otherwise than "true", a number read only in part, no pause between frames; and what is
// good to know of them. Each is judged on the value the plugin stored (its trace line).

#include "Preview.h"
#include "SettingsParts.h"

#include "Scenario.h"
#include "Text.h"
#include "Toml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace Sim::Preview {

namespace {

// The byte where the parser's column (counted in characters, from 1) begins.
std::size_t ByteOfColumn(const std::string& line, std::size_t column) {
    std::size_t at = 0;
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
    if (region.begin.line == region.end.line && region.begin.line >= 1 && region.begin.line <= lines.size()) {
        const std::string& line = lines[region.begin.line - 1];
        const std::size_t from = ByteOfColumn(line, region.begin.column);
        const std::size_t to = ByteOfColumn(line, region.end.column);
        if (to > from && (line[from] == '"' || line[from] == '\'')) {
            return Shown(line.substr(from, to - from));
        }
    }
    return Quoted(text);
}

bool IsCapitalOrDigit(const std::string& text) {
    return text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'));
}

// What the plugin listens to for SpeedManagerKey1: the key it polls that is not the held modifier;
// without a poll (nothing was pressed, say) the documented rule, the first character's code.
int Key1Code(const std::string& text, const std::string& modifierText, const LegRun& run) {
    std::set<int> polled = run.polledKeys;
    if (modifierText == "SHIFT" || modifierText == "CTRL" || modifierText == "ALT") {
        polled.erase(modifierText == "SHIFT" ? 0x10 : modifierText == "CTRL" ? 0x11 : 0x12);
    }
    if (polled.size() == 1) {
        return *polled.begin();
    }
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

void KeyTrap(const std::string& text, const std::string& written, const std::string& modifierText, const LegRun& run,
             int line, SettingsView& view) {
    if (text == "None" || IsCapitalOrDigit(text) || text.empty()) {
        return;
    }
    const int code = Key1Code(text, modifierText, run);
    // The two documented key texts that are no letter: information, not a problem.
    if (text == " " || text == "\t") {
        view.notes.push_back({line, "SpeedManagerKey1 = " + written + (text == " " ? " (one blank)" : "") +
                                        " is " + PlayerKeyName(code) + ", as the README's key table says."});
        return;
    }
    // A letter or digit with blanks after it is that key: the blanks change nothing.
    if (IsCapitalOrDigit(text.substr(0, 1)) && text.find_first_not_of(' ', 1) == std::string::npos) {
        view.notes.push_back({line, "SpeedManagerKey1 = " + written + " is " + PlayerKeyName(code) +
                                        ": only the first character counts, so the blanks after it change "
                                        "nothing."});
        return;
    }
    std::string message = "SpeedManagerKey1 = " + written + " is not the key it looks like: the plugin listens to " +
                          PlayerKeyName(code) + ". Only the first character counts, and it is read as a Windows key code: " +
                          "capital letters and digits are their own keys, most other characters are other keys.";
    const bool functionKey = text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') &&
                             std::all_of(text.begin() + 1, text.end(), ::isdigit);
    const int number = functionKey ? std::atoi(text.c_str() + 1) : 0;
    if (functionKey && number >= 1 && number <= 12) {
        message += " The key " + Shown(text) + " is written as the character of its key code: " +
                   Quoted(std::string(1, static_cast<char>(0x6F + number))) + ".";
    } else if (Text::Lower(text) == "none") {
        message += " Only \"None\", written exactly so, means no key.";
    } else {
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if ((first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9')) {
            message += " For the " + std::string(1, first) + " key write " + Quoted(std::string(1, first)) + ".";
        }
    }
    view.problems.push_back({line, message});
}

void ModifierTrap(const std::string& text, const std::string& shown, int line, SettingsView& view) {
    if (text == "SHIFT" || text == "CTRL" || text == "ALT" || text == "T" || text == "None") {
        return;
    }
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "SHIFT" || upper == "CTRL" || upper == "ALT") {
        view.problems.push_back({line, shown + " means no key to hold: write " + Quoted(upper) + " in capitals."});
    } else if (upper == "NONE") {
        view.notes.push_back({line, shown + " means no key to hold, as meant: any text but \"SHIFT\", \"CTRL\" or "
                                            "\"ALT\" does."});
    } else {
        view.problems.push_back(
            {line, shown + " means no key to hold: only \"SHIFT\", \"CTRL\" or \"ALT\" name one."});
    }
}

void ButtonTrap(const std::string& text, const std::string& shown, int line, SettingsView& view) {
    static const char* const buttons[] = {"LB", "RB", "A", "B", "X", "Y", "LT", "RT"};
    const bool known = std::find_if(std::begin(buttons), std::end(buttons),
                                    [&](const char* b) { return text == b; }) != std::end(buttons);
    if (known || text == "None") {
        return;
    }
    const std::string buttonNames = "\"LB\", \"RB\", \"A\", \"B\", \"X\", \"Y\", \"LT\" or \"RT\"";
    if (Text::Lower(text) == "none") {
        view.notes.push_back({line, shown + " binds no gamepad button, as meant: any text but " + buttonNames +
                                        " does."});
        return;
    }
    std::string message = shown + " means no gamepad button: only " + buttonNames + ", written exactly so, name one.";
    const auto first = text.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    for (const char* b : buttons) {
        if (Text::Lower(trimmed) == Text::Lower(b)) {
            message += " Write " + Quoted(b) + ".";
            break;
        }
    }
    view.problems.push_back({line, message});
}

// A number the plugin reads up to the first character that is not one of it: `stored` is what it
// read.
void NumberTrap(const std::string& key, const std::string& text, const std::string& stored, const std::string& shown,
                int line, SettingsView& view) {
    const char* begin = text.c_str();
    while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')) {
        ++begin;
    }
    const double value = std::strtod(stored.c_str(), nullptr);
    const auto same = [&](double read) {
        return std::fabs(read - value) <= 1e-6 * std::max(std::fabs(read), std::fabs(value));
    };
    // A whole number stops at a point or an exponent, where a float reads on.
    char* end = nullptr;
    const double asFloat = std::strtod(begin, &end);
    const bool whole = !same(asFloat);
    if (whole) {
        (void)std::strtol(begin, &end, 10);
    }
    if (end == begin || *end == '\0') {
        return;
    }
    const std::string number(begin, static_cast<std::size_t>(end - begin));
    const std::string rest(end);
    // Blanks, or a unit such as "ms", change nothing; a rest that holds a digit was meant as part
    // of the number.
    const bool digits =
        std::any_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (!whole && !digits) {
        const bool blanks = rest.find_first_not_of(" \t") == std::string::npos;
        view.notes.push_back({line, shown + " is " + number + (blanks ? ": the blanks around the number are skipped."
                                                                     : ": the text after the number, " + Quoted(rest) +
                                                                           ", is ignored.")});
        return;
    }
    std::string message = shown + ": the plugin reads only the number at its start, " + number +
                          ", and ignores " + Quoted(rest) + ".";
    if (!whole && rest[0] == ',') {
        message += " Numbers take a point, not a comma.";
    } else if (whole && (rest[0] == '.' || rest[0] == 'e' || rest[0] == 'E')) {
        message += " " + key + " is a whole number.";
    }
    view.problems.push_back({line, message});
}

// A number as the plugin prints one: the text of a stored number reads whole.
bool IsNumberText(const std::string& text) {
    char* end = nullptr;
    (void)std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Where the file writes a value the plugin took, and how: "Key = <as written>".
struct Given {
    int line = 0;
    std::string written;
};

Given Locate(const toml::table* root, const std::vector<std::string>& lines, const std::string& section,
             const std::string& key, const std::string& text) {
    const toml::node* node = root ? (*root)[section][key].node() : nullptr;
    if (!node) {
        return {0, key + " = " + Quoted(text)};
    }
    return {static_cast<int>(node->source().begin.line), key + " = " + Written(*node, text, lines)};
}

// Traps of the values the plugin took, each judged on the value it stored.
void TakenValueTraps(const toml::table* root, const std::vector<std::string>& lines, const LegRun& run,
                     SettingsView& view) {
    for (const auto& [name, value] : view.plugin.values) {
        const std::string section = name.substr(0, name.find('.'));
        const std::string key = name.substr(name.find('.') + 1);
        const Given given = Locate(root, lines, section, key, value.written);
        const std::string& text = value.stored;
        if (name == "GeneralMajor.SpeedManagerKey1") {
            const auto modifier = view.plugin.values.find("GeneralMajor.SpeedManagerKey2");
            KeyTrap(text, given.written.substr(key.size() + 3),
                    modifier == view.plugin.values.end() ? std::string() : modifier->second.stored, run, given.line,
                    view);
        } else if (name == "GeneralMajor.SpeedManagerKey2") {
            ModifierTrap(text, given.written, given.line, view);
        } else if (name == "GeneralMajor.ControllerButton") {
            ButtonTrap(text, given.written, given.line, view);
        } else if (text == value.written) {
            continue; // a text, or a number written as the plugin prints it
        } else if (text == "false" && value.written != "False") {
            view.problems.push_back({given.line, given.written + " switches it off: only \"true\" or \"True\" switch "
                                                                 "on, any other text means false."});
        } else if (IsNumberText(text)) {
            NumberTrap(key, value.written, text, given.written, given.line, view);
        }
    }
}

// A number the plugin took, with where the file writes it.
struct GivenNumber {
    Given given;
    double number = 0.0;
};

std::optional<GivenNumber> Taken(const toml::table* root, const std::vector<std::string>& lines,
                                 const SettingsView& view, const std::string& name) {
    const auto value = view.plugin.values.find(name);
    if (value == view.plugin.values.end() || !IsNumberText(value->second.stored)) {
        return std::nullopt;
    }
    const std::string key = name.substr(name.find('.') + 1);
    return GivenNumber{Locate(root, lines, name.substr(0, name.find('.')), key, value->second.written),
                       std::strtod(value->second.stored.c_str(), nullptr)};
}

// Values the plugin takes that do more, or less, than a player may think.
void ValueNotes(const toml::table* root, const std::vector<std::string>& lines, const LegRun& run,
                SettingsView& view) {
    if (const auto pace = Taken(root, lines, view, "GeneralMinor.TimePerFrame")) {
        if (pace->number == 0) {
            view.problems.push_back({pace->given.line, pace->given.written +
                                                           " means no pause at all between the plugin's frames: it "
                                                           "then keeps one processor core busy the whole time the "
                                                           "game runs, and its rates, which count frames, act as "
                                                           "fast as that core allows. The default is \"50\"."});
        } else if (pace->number < 0) {
            const double measured = FrameMilliseconds(run);
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.0f ms", measured);
            view.notes.push_back({pace->given.line,
                                  pace->given.written + " is below 0, which is no pause the plugin can take: it "
                                                        "sleeps " + (measured > 0 ? std::string(ms) : "the default") +
                                      " between frames instead, the default pace, and its log says so."});
        }
    }
    if (const auto level = Taken(root, lines, view, "Debug.LogLevel"); level && level->number < 0) {
        view.notes.push_back({level->given.line, level->given.written +
                                                     " is below 0: the log holds what \"0\" writes but the "
                                                     "values of every frame (the console commands are there, "
                                                     "the \"debug:type:...\", \"SpeedAdjuster: ...\" and "
                                                     "\"jumpMult: ...\" lines are not)."});
    }
    if (const auto ratio = Taken(root, lines, view, "GeneralMajor.SprintPowerRatio"); ratio && ratio->number > 1) {
        char walking[32];
        std::snprintf(walking, sizeof walking, "%.3g", std::min(1.0, (ratio->number + 0.1) * 0.5));
        view.notes.push_back({ratio->given.line,
                              ratio->given.written + " is above 1, which counts as 1: a sprinting take-off's first "
                                                     "step is the whole cap, as after a slide. A walking take-off's "
                                                     "first step takes half of it plus 0.05, at most the whole cap: " +
                                  std::string(walking) + " of the cap."});
    }
    if (const auto count = Taken(root, lines, view, "GeneralMajor.SlidingBonusCount"); count && count->number < 0) {
        view.notes.push_back({count->given.line, count->given.written + " is below 0: there is no sliding bonus at "
                                                                        "all, as with \"0\"."});
    }
}

} // namespace

void TellTakenValues(const std::string& path, const std::string& bytes, const LegRun& run, SettingsView& view) {
    // The plugin took the file as TOML: the same parser says where each value it took stands.
    const std::vector<std::string> lines = Lines(bytes);
    std::optional<toml::table> root;
    try {
        root = toml::parse(bytes, path);
    } catch (const toml::parse_error&) {
    }
    const toml::table* table = root ? &*root : nullptr;
    TakenValueTraps(table, lines, run, view);
    ValueNotes(table, lines, run, view);
}

} // namespace Sim::Preview

#include "PluginInfo.h"
#include "Settings/NumberText.h"
#include "Settings/Settings.h"
#include "Settings/StoreGuard.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

namespace Settings {

namespace {

const std::string& PathText() {
    static const std::string text = fmt::format("Data/SFSE/Plugins/{}.ini", PluginName);
    return text;
}

std::string FailureNotice() {
    return fmt::format(
        "There is an error in editing {}.ini. _ Loading of ini file has been stopped and the contents "
        "of this file will not be reflected. _ Please correct ini file according to the error "
        "message. _ If you are unsure, please re-download the file for this mod or otherwise restore "
        "it to its original state.",
        PluginName);
}

// Kept between loads and touched only under the load mutex.
struct FileState {
    toml::table iniDocument;
    bool iniFileUnusable = false;
};

FileState& File() {
    static FileState state;
    return state;
}

// Texts that go into console commands, accepted only in the forms the commands are made for: the
// console splits a line at ";" and line breaks, a quote would end a quoted argument early, and any
// other character (a Unicode line separator, a look-alike, a dot) could make another command of it.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsSoundNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '.' || c == '-';
}
// A form ID is 32 bits; a sound event name longer than this is no event of the game.
constexpr std::size_t maxFormIDDigits = 8;
constexpr std::size_t maxSoundNameLength = 128;

struct CommandText {
    std::string_view section;
    std::string_view key;
    bool (*allowed)(char);
    std::size_t maxLength;
};
constexpr CommandText commandTexts[] = {
    {"GeneralMajor", "EffectShaderFormIDForSpeedUp", IsHexDigit, maxFormIDDigits},
    {"GeneralMinor", "FxWwiseEffectID", IsSoundNameCharacter, maxSoundNameLength},
};

bool SafeInCommand(std::string_view section, std::string_view key, std::string_view text) {
    for (const CommandText& rule : commandTexts) {
        if (rule.section == section && rule.key == key) {
            return text.size() <= rule.maxLength && std::all_of(text.begin(), text.end(), rule.allowed);
        }
    }
    return true;
}

// Ranges of the numbers the speed manager computes with, so that every value it writes to the game
// is a finite float and every speed-up ends (the README says why each bound is where it is):
// - a bonus decays by the down rate on the ground and drops to 0 once below the minimum, so the
//   minimum must be above 0 and the down rate in [0, 1);
// - in the air the bonus is held at the cap or grows by the up rate, at most to cap x upRate^2 (a
//   negative rate flips its sign once); a cap up to 1e18 and a rate up to 1e9 either way keep that
//   within 1e36, a finite float with room for the base value;
// - a negative first-step ratio would grow without bound in the air, away from the cap;
// - the jump multiplier is the first-jump multiplier, times the crouch ratio while sneaking.
// Every bound also refuses infinities and NaN.
struct NumberRule {
    std::string_view section;
    std::string_view key;
    bool (*accepts)(double);
    std::string_view range; // as the refusal line says it
};
constexpr double maxCap = 1e18;
constexpr double maxUpRate = 1e9;
constexpr double maxJumpFactor = 1e18;
// A reload acts at the next pass: a player waits at most this long for it, and the plugin's
// rates, which count passes, still make sense.
constexpr double maxTimePerFrame = 1000;

bool AboveZero(double v) {
    return v > 0.0 && std::isfinite(v);
}
bool DownRate(double v) {
    return v >= 0.0 && v < 1.0;
}
bool Cap(double v) {
    return v >= 0.0 && v <= maxCap;
}
bool UpRate(double v) {
    return v >= -maxUpRate && v <= maxUpRate;
}
bool NotNegative(double v) {
    return v >= 0.0 && std::isfinite(v);
}
bool JumpFactor(double v) {
    return v >= -maxJumpFactor && v <= maxJumpFactor;
}
bool FrameTime(double v) {
    return v <= maxTimePerFrame;
}

constexpr NumberRule numberRules[] = {
    {"GeneralMajor", "MultiplierMinThreshold", AboveZero, "a finite number above 0"},
    {"GeneralMajor", "FallspeedMultiplierMinThreshold", AboveZero, "a finite number above 0"},
    {"GeneralMajor", "MultiplierDownRate", DownRate, "at least 0 and below 1"},
    {"GeneralMajor", "FallspeedMultiplierDownRate", DownRate, "at least 0 and below 1"},
    {"GeneralMajor", "MultiplierMaxThreshold", Cap, "from 0 to 1e18"},
    {"GeneralMajor", "FallspeedMultiplierMaxThreshold", Cap, "from 0 to 1e18"},
    {"GeneralMajor", "MultiplierUpRate", UpRate, "from -1e9 to 1e9"},
    {"GeneralMajor", "FallspeedMultiplierUpRate", UpRate, "from -1e9 to 1e9"},
    {"GeneralMajor", "SprintPowerRatio", NotNegative, "a finite number, 0 or more"},
    {"GeneralMajor", "CrouchPowerRatio", JumpFactor, "from -1e18 to 1e18"},
    {"GeneralMajor", "FirstJumpMultiplier", JumpFactor, "from -1e18 to 1e18"},
    // Negative values are replaced by the frame loop itself.
    {"GeneralMinor", "TimePerFrame", FrameTime, "at most 1000"},
};

// The range a number breaks, or nothing when it may be stored. Float keys without a rule of their
// own still take only finite numbers.
std::optional<std::string_view> BrokenRange(std::string_view section, std::string_view key, double value) {
    for (const NumberRule& rule : numberRules) {
        if (rule.section == section && rule.key == key) {
            return rule.accepts(value) ? std::nullopt : std::optional(rule.range);
        }
    }
    return std::isfinite(value) ? std::nullopt : std::optional<std::string_view>("a finite number");
}

// File text as the log shows it: printable ASCII as it is, every other byte (line breaks, Unicode
// line separators, look-alikes) and the backslash escaped, so that one message stays one line.
std::string Escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += fmt::format("\\x{:02x}", byte);
        }
    }
    return shown;
}

// toml++ 3.3 follows a dotted key or table header with one recursive call per part, so a key of
// tens of thousands of parts overflows the stack. No settings file needs more than a few parts.
constexpr std::size_t maxKeyParts = 64;

bool IsBareKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// Whether the text holds a run of more than maxKeyParts words or strings joined by dots, outside
// strings and comments. Only a key can be such a run in a valid document (a number or a date has
// at most one dot), and the parser reads every key it reaches after a valid start, where this scan
// tells strings and comments apart as it does: no key the parser meets is longer than the longest
// run found here.
bool HasOverlongKey(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t parts = 0;
    bool afterPart = false; // the last thing seen was a word or a string, blanks aside
    bool afterDot = false;  // ... or a dot right after one
    // The end of a string that opens at `start` with `quote`; escapes only in basic strings.
    auto stringEnd = [&](std::size_t start, char quote) {
        const bool multiLine = start + 2 < size && text[start + 1] == quote && text[start + 2] == quote;
        std::size_t i = start + (multiLine ? 3 : 1);
        while (i < size) {
            const char c = text[i];
            if (c == '\\' && quote == '"') {
                i += 2;
            } else if (multiLine && c == quote && i + 2 < size && text[i + 1] == quote && text[i + 2] == quote) {
                // Up to two more quotes still belong to the content.
                i += 3;
                for (int extra = 0; extra < 2 && i < size && text[i] == quote; ++extra) {
                    ++i;
                }
                return i;
            } else if (!multiLine && (c == quote || c == '\n')) {
                return i + 1;
            } else {
                ++i;
            }
        }
        return size;
    };
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '.' && afterPart) {
            afterPart = false;
            afterDot = true;
            ++i;
            continue;
        }
        const bool bare = IsBareKeyCharacter(c);
        if (bare || c == '"' || c == '\'') {
            parts = afterDot ? parts + 1 : 1;
            if (parts > maxKeyParts) {
                return true;
            }
            afterPart = true;
            afterDot = false;
            if (bare) {
                while (i < size && IsBareKeyCharacter(text[i])) {
                    ++i;
                }
            } else {
                i = stringEnd(i, c);
            }
            continue;
        }
        if (c == '#') {
            const std::size_t lineEnd = text.find('\n', i);
            i = lineEnd == std::string_view::npos ? size : lineEnd;
        } else {
            ++i;
        }
        parts = 0;
        afterPart = false;
        afterDot = false;
    }
    return false;
}

// Thrown as the parser's own error, in its own wording, as toml++'s file parser does.
[[noreturn]] void FileFailure(const char* description) {
    throw toml::parse_error(description, toml::source_position{},
                            std::make_shared<const std::string>(PathText()));
}

// Read in blocks up to the end rather than sized first: two system calls fewer on every reload.
std::string ReadWholeFile(const std::filesystem::path& path, bool isDirectory) {
    // A folder opens as an empty stream on POSIX systems, while Windows refuses to open it.
    if (isDirectory) {
        FileFailure("File could not be opened for reading");
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        FileFailure("File could not be opened for reading");
    }
    std::string text;
    char block[4096];
    while (file.read(block, sizeof block) || file.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(file.gcount()));
    }
    // A read that failed part way must not pass for a shorter file.
    if (file.bad()) {
        FileFailure("File could not be opened for reading");
    }
    return text;
}

// Steps 4 to 6 of reading the file, for the text however it was obtained.
template <class GetText> void ParseIniText(GetText getText) {
    FileState& state = File();
    try {
        const auto text = getText();
        if (HasOverlongKey(text)) {
            FileFailure(
                fmt::format("A key or table header has more than {} parts joined by dots", maxKeyParts).c_str());
        }
        toml::table document = toml::parse(text, PathText());
        state.iniDocument = std::move(document);
        state.iniFileUnusable = false;
    } catch (const toml::parse_error& error) {
        state.iniFileUnusable = true;
        Utility::LogDebug(
            fmt::format("{}: Exception: {}\n{}", PluginName, error.description(), FailureNotice()));
    } catch (...) {
        state.iniFileUnusable = true;
        Utility::LogDebug(fmt::format("{}: Exception: Unknown Error.\n{}", PluginName, FailureNotice()));
    }
}

void ReadIniFile() {
    FileState& state = File();
    const std::filesystem::path path(PathText());
    // A test that fails for another reason than absence (access denied and the like) counts as absence.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        Utility::LogInfo(fmt::format("path:{} not found", PathText()));
        state.iniFileUnusable = true;
        return;
    }
    state.iniFileUnusable = false;
    Utility::LogDebug(fmt::format("{}: path={}", PluginName, PathText()));
    ParseIniText([&] { return ReadWholeFile(path, std::filesystem::is_directory(status)); });
}

void ReadIniText(std::string_view text) {
    File().iniFileUnusable = false;
    Utility::LogDebug(fmt::format("{}: path={}", PluginName, PathText()));
    ParseIniText([&] { return text; });
}

// The key's text in the document: empty unless the section is a table holding the key as a string.
std::string_view FileText(std::string_view section, std::string_view key) {
    const toml::node* table = File().iniDocument.get(section);
    const toml::node* value = table && table->is_table() ? table->as_table()->get(key) : nullptr;
    const toml::value<std::string>* text = value ? value->as_string() : nullptr;
    if (!text) {
        return {};
    }
    const std::string_view whole = text->get();
    return whole.substr(0, whole.find('\0'));
}

template <class T>
void Trace(std::string_view section, std::string_view key, std::string_view text, const T& stored) {
    const auto shown = [&] {
        if constexpr (std::is_same_v<T, std::string>) {
            return Escaped(stored);
        } else {
            return stored;
        }
    };
    Utility::LogTrace(fmt::format("{}: Category:{}, SettingName:{}, ConfigFileValue:{}, Settings:{}",
                                  PluginName, section, key, Escaped(text), shown()));
}

void ReadBoolSetting(Section& target, std::string_view section, const std::string& key) {
    const std::string_view text = FileText(section, key);
    if (text.empty()) {
        return;
    }
    bool& stored = target.bools.find(key)->second;
    stored = text == "True" || text == "true";
    Trace(section, key, text, stored);
}

void ReadStringSetting(Section& target, std::string_view section, const std::string& key) {
    const std::string_view text = FileText(section, key);
    if (text.empty()) {
        return;
    }
    if (!SafeInCommand(section, key, text)) {
        Utility::LogInfo(fmt::format(
            "can't accept value:{} for console command in Category:{}, SettingName:{}", Escaped(text), section,
            key));
        return;
    }
    std::string& stored = target.strings.find(key)->second;
    stored = text;
    Trace(section, key, text, stored);
}

template <class T, class Parse>
void ReadNumberSetting(Table<T>& table, std::string_view section, const std::string& key,
                       std::string_view typeName, Parse parse) {
    const std::string_view text = FileText(section, key);
    if (text.empty()) {
        return;
    }
    try {
        if (const auto parsed = parse(text)) {
            if (const auto range = BrokenRange(section, key, static_cast<double>(*parsed))) {
                Utility::LogInfo(fmt::format("can't accept value:{} to {} in Category:{}, SettingName:{}, must be {}",
                                             Escaped(text), typeName, section, key, *range));
                return;
            }
            T& stored = table.find(key)->second;
            stored = static_cast<T>(*parsed);
            Trace(section, key, text, stored);
            return;
        }
    } catch (const std::exception&) {
        // Reported below like a text that does not parse.
    }
    Utility::LogInfo(fmt::format("can't parse value:{} to {} in Category:{}, SettingName:{}", Escaped(text),
                                 typeName, section, key));
}

void ReadIntSetting(Section& target, std::string_view section, const std::string& key) {
    ReadNumberSetting(target.ints, section, key, "int", ParseIntText);
}

void ReadFloatSetting(Section& target, std::string_view section, const std::string& key) {
    ReadNumberSetting(target.floats, section, key, "float", ParseFloatText);
}

template <class ReadSource> void RunLoad(ReadSource readSource) noexcept {
    try {
        std::lock_guard lock(LoadMutex());
        readSource();
        // Built apart from the values in force and swapped in whole: readers never wait for the file.
        // An unusable file gives the key readers nothing to take, so they are not even asked.
        if (!File().iniFileUnusable) {
            auto next = std::make_shared<Values>(Published());
            for (std::size_t i = 0; i < settingSections.size(); ++i) {
                const std::string_view section = settingSections[i];
                Section& target = next->sections[i];
                for (const auto& entry : target.bools) {
                    ReadBoolSetting(target, section, entry.first);
                }
                for (const auto& entry : target.strings) {
                    ReadStringSetting(target, section, entry.first);
                }
                for (const auto& entry : target.ints) {
                    ReadIntSetting(target, section, entry.first);
                }
                for (const auto& entry : target.floats) {
                    ReadFloatSetting(target, section, entry.first);
                }
            }
            Publish(std::move(next));
        }
        // What GetLogLevel would read now, taken without passing the readers' guard.
        logLevel.store(Published().GetInt("Debug", "LogLevel"));
    } catch (...) {
        // Nothing may leave a load: it runs inside the game's event dispatch. Values stay as they were.
    }
}

} // namespace

void Load() noexcept {
    RunLoad(ReadIniFile);
}

void LoadFromText(std::string_view text) noexcept {
    RunLoad([text] { ReadIniText(text); });
}

} // namespace Settings

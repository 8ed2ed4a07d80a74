#include "PluginInfo.h"
#include "Settings/FileGuard.h"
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
// is a finite float and every speed-up ends soon after landing (the README says why each bound is
// where it is):
// - in the air the bonus is held at the cap or grows by the up rate, at most to cap x upRate:
//   1e6 x 10 = 1e7 (a negative rate makes it negative, which ends the speed-up at once);
// - on the ground it shrinks by the down rate each pass and drops to 0 once below the minimum:
//   from 1e7 down to 0.01 at 0.98 takes 1026 passes, and two more end the speed-up, under a
//   minute at the default 50 ms a pass;
// - a negative first-step ratio would grow without bound in the air, away from the cap;
// - the jump multiplier is the first-jump multiplier, times the crouch ratio while sneaking.
// Every bound also refuses infinities and NaN. Bounds are floats, as the values read are: the text
// "0.98" is the float nearest to 0.98, slightly above the double 0.98.
struct NumberRule {
    std::string_view section;
    std::string_view key;
    bool (*accepts)(double);
    std::string_view range; // as the refusal line says it
};
constexpr double minThreshold = 0.01f;
constexpr double maxCap = 1e6f;
constexpr double maxUpRate = 10.0f;
constexpr double maxDownRate = 0.98f;
constexpr double maxJumpFactor = 1e18f;
// A reload acts at the next pass: a player waits at most this long for it, and the plugin's
// rates, which count passes, still make sense.
constexpr double maxTimePerFrame = 1000;

bool Threshold(double v) {
    return v >= minThreshold && std::isfinite(v);
}
bool DownRate(double v) {
    return v >= 0.0 && v <= maxDownRate;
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
    {"GeneralMajor", "MultiplierMinThreshold", Threshold, "a finite number, 0.01 or more"},
    {"GeneralMajor", "FallspeedMultiplierMinThreshold", Threshold, "a finite number, 0.01 or more"},
    {"GeneralMajor", "MultiplierDownRate", DownRate, "from 0 to 0.98"},
    {"GeneralMajor", "FallspeedMultiplierDownRate", DownRate, "from 0 to 0.98"},
    {"GeneralMajor", "MultiplierMaxThreshold", Cap, "from 0 to 1e6"},
    {"GeneralMajor", "FallspeedMultiplierMaxThreshold", Cap, "from 0 to 1e6"},
    {"GeneralMajor", "MultiplierUpRate", UpRate, "from -10 to 10"},
    {"GeneralMajor", "FallspeedMultiplierUpRate", UpRate, "from -10 to 10"},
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

// Thrown as the parser's own error, in its own wording, as toml++'s file parser does.
[[noreturn]] void FileFailure(const char* description) {
    throw toml::parse_error(description, toml::source_position{},
                            std::make_shared<const std::string>(PathText()));
}

// One read of at most one byte more than a settings file may hold: a larger file (or a link to an
// endless device) is refused by the guard without being read whole.
std::string ReadWholeFile(const std::filesystem::path& path, bool isDirectory) {
    // A folder opens as an empty stream on POSIX systems, while Windows refuses to open it.
    if (isDirectory) {
        FileFailure("File could not be opened for reading");
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        FileFailure("File could not be opened for reading");
    }
    std::string text(maxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A read that failed part way must not pass for a shorter file.
    if (file.bad()) {
        FileFailure("File could not be opened for reading");
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// Steps 4 to 6 of reading the file, for the text however it was obtained.
template <class GetText> void ParseIniText(GetText getText) {
    FileState& state = File();
    try {
        const auto text = getText();
        if (const auto refusal = GuardRefusal(text)) {
            FileFailure(refusal->c_str());
        }
        toml::table document = toml::parse(text, PathText());
        state.iniDocument = std::move(document);
        state.iniFileUnusable = false;
    } catch (const toml::parse_error& error) {
        state.iniFileUnusable = true;
        // The parser quotes the file's own text (a redefined key as written), and passes some
        // line breaks and direction marks through: shown as every other file text is.
        if (Utility::DebugOn()) {
            Utility::LogDebug(fmt::format("{}: Exception: {}\n{}", PluginName, LogText(error.description()),
                                          FailureNotice()));
        }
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

// Lines about values are built only when their gate will write them: a reload at a quiet level
// costs no formatting.
template <class T>
void Trace(std::string_view section, std::string_view key, std::string_view text, const T& stored) {
    if (!Utility::TraceOn()) {
        return;
    }
    const auto shown = [&] {
        if constexpr (std::is_same_v<T, std::string>) {
            return LogText(stored);
        } else {
            return stored;
        }
    };
    Utility::LogTrace(fmt::format("{}: Category:{}, SettingName:{}, ConfigFileValue:{}, Settings:{}",
                                  PluginName, section, key, LogText(text), shown()));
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
        if (Utility::InfoOn()) {
            Utility::LogInfo(
                fmt::format("can't accept value:{} for console command in Category:{}, SettingName:{}",
                            LogText(text), section, key));
        }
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
                if (Utility::InfoOn()) {
                    Utility::LogInfo(
                        fmt::format("can't accept value:{} to {} in Category:{}, SettingName:{}, must be {}",
                                    LogText(text), typeName, section, key, *range));
                }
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
    if (Utility::InfoOn()) {
        Utility::LogInfo(fmt::format("can't parse value:{} to {} in Category:{}, SettingName:{}",
                                     LogText(text), typeName, section, key));
    }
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

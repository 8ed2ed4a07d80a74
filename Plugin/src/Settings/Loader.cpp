#include "PluginInfo.h"
#include "Settings/NumberText.h"
#include "Settings/Settings.h"
#include "Settings/StoreGuard.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

// Texts that go into console commands. The console splits a line at ";" and at line breaks, and a
// double quote would end the quoted argument early, so such a text could run a command of its own.
struct CommandText {
    std::string_view section;
    std::string_view key;
    bool blankAllowed; // only where the command quotes the text
};
constexpr CommandText commandTexts[] = {
    {"GeneralMajor", "EffectShaderFormIDForSpeedUp", false},
    {"GeneralMinor", "FxWwiseEffectID", true},
};

bool SafeInCommand(std::string_view section, std::string_view key, std::string_view text) {
    for (const CommandText& rule : commandTexts) {
        if (rule.section != section || rule.key != key) {
            continue;
        }
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == ';' || byte < 0x20 || byte == 0x7F || (c == ' ' && !rule.blankAllowed)) {
                return false;
            }
        }
    }
    return true;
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
        toml::table document = toml::parse(getText(), PathText());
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
    Utility::LogTrace(fmt::format("{}: Category:{}, SettingName:{}, ConfigFileValue:{}, Settings:{}",
                                  PluginName, section, key, text, stored));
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
            "can't accept value:{} for console command in Category:{}, SettingName:{}", text, section, key));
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
            T& stored = table.find(key)->second;
            stored = static_cast<T>(*parsed);
            Trace(section, key, text, stored);
            return;
        }
    } catch (const std::exception&) {
        // Reported below like a text that does not parse.
    }
    Utility::LogInfo(fmt::format("can't parse value:{} to {} in Category:{}, SettingName:{}", text, typeName,
                                 section, key));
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

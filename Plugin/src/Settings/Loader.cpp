#include "PluginInfo.h"
#include "Settings/FileGuard.h"
#include "Settings/NumberText.h"
#include "Settings/Store.h"
#include "Settings/StoreGuard.h"
#include "Settings/Table.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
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

// The row of a key the store holds: the store is made from the table, so every one has its row.
const Setting& RowOf(std::string_view section, std::string_view key) {
    return *FindSetting(section, key);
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
    if (!Accepts(RowOf(section, key).text, text)) {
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
            const NumberRule& rule = RowOf(section, key).number;
            if (!Accepts(rule, static_cast<double>(*parsed))) {
                if (Utility::InfoOn()) {
                    Utility::LogInfo(
                        fmt::format("can't accept value:{} to {} in Category:{}, SettingName:{}, must be {}",
                                    LogText(text), typeName, section, key, rule.refusal));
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
        logLevel.store(Published().Get(Keys::LogLevel));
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

#include "PluginInfo.h"
#include "Settings/FileGuard.h"
#include "Settings/NumberText.h"
#include "Settings/Store.h"
#include "Settings/StoreGuard.h"
#include "Settings/Table.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// The row of a key the store holds: the store is made from the table, so every one has its row,
// and no key stands in two sections.
const Setting& RowOf(std::string_view key) {
    static const auto rows = [] {
        std::unordered_map<std::string_view, const Setting*> byKey;
        for (const Setting& row : settingsTable) {
            byKey.emplace(row.key, &row);
        }
        return byKey;
    }();
    return *rows.at(key);
}

// Thrown as the parser's own error, in its own wording, as toml++'s file parser does.
[[noreturn]] void FileFailure(const char* description) {
    throw toml::parse_error(description, toml::source_position{},
                            std::make_shared<const std::string>(PathText()));
}

std::string ReadWholeFile(const std::filesystem::path& path, bool isDirectory) {
    // A folder opens as an empty stream on POSIX systems, while Windows refuses to open it.
    if (isDirectory) {
        FileFailure("File could not be opened for reading");
    }
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!file.is_open()) {
        FileFailure("File could not be opened for reading");
    }
    const std::streamoff reported = file.tellg();
    file.seekg(0);
    auto text = ReadBounded(file, reported);
    if (!text) {
        FileFailure("File could not be opened for reading");
    }
    return std::move(*text);
}

// Steps 4 to 6 of reading the file, for the text however it was obtained.
template <class GetText> void ParseIniText(GetText getText) {
    FileState& state = File();
    try {
        const auto text = getText();
        if (const auto refusal = GuardRefusal(text)) {
            FileFailure(refusal->c_str());
        }
        // Nothing reads the previous document once this load has the file: the key readers run only
        // after a parse that replaced it. Freed first, its memory serves the new one.
        state.iniDocument.clear();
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

// The section's table in the document, or null when the file has no table of that name.
const toml::table* FileSection(std::string_view section) {
    const toml::node* table = File().iniDocument.get(section);
    return table ? table->as_table() : nullptr;
}

// The key's text in the section: empty unless the section holds the key as a string.
std::string_view FileText(const toml::table* section, std::string_view key) {
    const toml::node* value = section ? section->get(key) : nullptr;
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
        if constexpr (std::is_arithmetic_v<T>) {
            return stored;
        } else {
            return LogText(stored);
        }
    };
    Utility::LogTrace(fmt::format("{}: Category:{}, SettingName:{}, ConfigFileValue:{}, Settings:{}",
                                  PluginName, section, key, LogText(text), shown()));
}

// The values this load puts in force: the set in force, copied at the first value the file
// changes. A reload of a file that changes nothing (the usual pause) copies and publishes nothing.
class Changes {
  public:
    explicit Changes(const Values& current) : current_(current) {}

    const Section& Current(std::size_t section) const { return current_.sections[section]; }

    template <class T> void Store(Table<T> Section::*table, std::size_t section, const std::string& key, T value) {
        const T& current = (Current(section).*table).find(key)->second;
        if (Same(current, value)) {
            return;
        }
        if (!next_) {
            next_ = std::make_shared<Values>(current_);
        }
        (next_->sections[section].*table).find(key)->second = std::move(value);
    }

    std::shared_ptr<Values> Take() { return std::move(next_); }

  private:
    // By bits for doubles: -0 is a change from 0, and a NaN the same as itself.
    template <class T> static bool Same(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, double>) {
            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        } else {
            return a == b;
        }
    }

    const Values& current_;
    std::shared_ptr<Values> next_;
};

// Where one section's keys are read from and stored to.
struct SectionLoad {
    Changes& changes;
    std::size_t index;
    std::string_view name;
    const toml::table* file;
};

void ReadBoolSetting(const SectionLoad& at, const std::string& key) {
    const std::string_view text = FileText(at.file, key);
    if (text.empty()) {
        return;
    }
    const bool value = text == "True" || text == "true";
    at.changes.Store(&Section::bools, at.index, key, value);
    Trace(at.name, key, text, value);
}

void ReadStringSetting(const SectionLoad& at, const std::string& key) {
    const std::string_view text = FileText(at.file, key);
    if (text.empty()) {
        return;
    }
    if (!Accepts(RowOf(key).text, text)) {
        if (Utility::InfoOn()) {
            Utility::LogInfo(
                fmt::format("can't accept value:{} for console command in Category:{}, SettingName:{}",
                            LogText(text), at.name, key));
        }
        return;
    }
    const std::string& current = at.changes.Current(at.index).strings.find(key)->second;
    if (current != text) {
        at.changes.Store(&Section::strings, at.index, key, std::string(text));
    }
    Trace(at.name, key, text, text);
}

template <class T, class Parse>
void ReadNumberSetting(const SectionLoad& at, Table<T> Section::*table, const std::string& key,
                       std::string_view typeName, Parse parse) {
    const std::string_view text = FileText(at.file, key);
    if (text.empty()) {
        return;
    }
    try {
        if (const auto parsed = parse(text)) {
            const NumberRule& rule = RowOf(key).number;
            if (!Accepts(rule, static_cast<double>(*parsed))) {
                if (Utility::InfoOn()) {
                    Utility::LogInfo(
                        fmt::format("can't accept value:{} to {} in Category:{}, SettingName:{}, must be {}",
                                    LogText(text), typeName, at.name, key, rule.refusal));
                }
                return;
            }
            const T value = static_cast<T>(*parsed);
            at.changes.Store(table, at.index, key, value);
            Trace(at.name, key, text, value);
            return;
        }
    } catch (const std::exception&) {
        // Reported below like a text that does not parse.
    }
    if (Utility::InfoOn()) {
        Utility::LogInfo(fmt::format("can't parse value:{} to {} in Category:{}, SettingName:{}",
                                     LogText(text), typeName, at.name, key));
    }
}

void ReadIntSetting(const SectionLoad& at, const std::string& key) {
    ReadNumberSetting(at, &Section::ints, key, "int", ParseIntText);
}

void ReadFloatSetting(const SectionLoad& at, const std::string& key) {
    ReadNumberSetting(at, &Section::floats, key, "float", ParseFloatText);
}

template <class ReadSource> void RunLoad(ReadSource readSource) noexcept {
    try {
        std::lock_guard lock(LoadMutex());
        readSource();
        // Built apart from the values in force and swapped in whole: readers never wait for the file.
        // An unusable file gives the key readers nothing to take, so they are not even asked.
        if (!File().iniFileUnusable) {
            Changes changes(Published());
            for (std::size_t i = 0; i < settingSections.size(); ++i) {
                const SectionLoad at{changes, i, settingSections[i], FileSection(settingSections[i])};
                const Section& current = changes.Current(i);
                for (const auto& entry : current.bools) {
                    ReadBoolSetting(at, entry.first);
                }
                for (const auto& entry : current.strings) {
                    ReadStringSetting(at, entry.first);
                }
                for (const auto& entry : current.ints) {
                    ReadIntSetting(at, entry.first);
                }
                for (const auto& entry : current.floats) {
                    ReadFloatSetting(at, entry.first);
                }
            }
            if (auto next = changes.Take()) {
                Publish(std::move(next));
            }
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

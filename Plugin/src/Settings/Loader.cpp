#include "PluginInfo.h"
#include "Platform/Platform.h"
#include "Settings/Charconv.h"
#include "Settings/DefaultFile.h"
#include "Settings/FileGuard.h"
#include "Settings/FileRead.h"
#include "Settings/LogText.h"
#include "Settings/Mistakes.h"
#include "Settings/NumberText.h"
#include "Settings/Store.h"
#include "Settings/StoreGuard.h"
#include "Settings/Table.h"
#include "Settings/Toml.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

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

// What starts a load: the worker at game start, the pause menu, or the worker trying again a file
// that was in use or being saved.
enum class LoadKind { Start, Reload, Retry };

// Kept between loads and touched only under the load mutex.
struct FileState {
    toml::table iniDocument;
    bool iniFileUnusable = false;
    bool loadedOnce = false;
    Verdict verdict;                       // of the load running
    std::vector<std::string> lastProblems; // the diagnostic lines of the last load that was told
    std::size_t lastUnworded = 0;          // and how many more problems it had
    LoadKind retried = LoadKind::Start;    // the kind of load the retries stand for
};

FileState& File() {
    static FileState state;
    return state;
}

Problem GuardProblem(std::string_view refusal) {
    std::string brief(refusal);
    if (!brief.empty() && brief.front() >= 'A' && brief.front() <= 'Z') {
        brief.front() = static_cast<char>(brief.front() - 'A' + 'a');
    }
    if (brief.rfind("file ", 0) == 0) {
        brief.insert(0, "the ");
    }
    return {0, 0, std::move(brief), "no settings file needs that much: fix it, or delete it and the next game start writes the default one", {}};
}

// A file refused for what it holds, before the parser sees it: told as a file that is no TOML.
void RefuseContent(std::string_view refusal) {
    FileState& state = File();
    state.iniFileUnusable = true;
    state.verdict.problems.push_back(GuardProblem(refusal));
    if (Utility::DebugOn()) {
        Utility::LogDebug(fmt::format("{}: Exception: {}\n{}", PluginName, refusal, FailureNotice()));
    }
}

// Steps 4 to 6 of reading the file, for its text however it was obtained.
void ParseIniText(std::string_view text) {
    FileState& state = File();
    if (const auto refusal = GuardRefusal(text)) {
        RefuseContent(*refusal);
        return;
    }
    try {
        // Nothing reads the previous document once this load has the file: the key readers run only
        // after a parse that replaced it. Freed first, its memory serves the new one.
        state.iniDocument.clear();
        toml::table document = toml::parse(text, PathText());
        state.iniDocument = std::move(document);
        state.iniFileUnusable = false;
        state.verdict.fileUsed = true;
        DocumentProblems(state.iniDocument, text, state.verdict);
    } catch (const toml::parse_error& error) {
        state.iniFileUnusable = true;
        if (state.verdict.problems.empty()) {
            state.verdict.problems.push_back(NotTomlProblem(text, error));
        }
        // The parser quotes the file's own text (a redefined key as written), and passes some
        // line breaks and direction marks through: shown as every other file text is.
        if (Utility::DebugOn()) {
            Utility::LogDebug(fmt::format("{}: Exception: {}\n{}", PluginName, LogText(error.description()),
                                          FailureNotice()));
        }
    } catch (...) {
        state.iniFileUnusable = true;
        state.verdict.problems.push_back({0, 0, "the file could not be read as TOML", {}, {}});
        Utility::LogDebug(fmt::format("{}: Exception: Unknown Error.\n{}", PluginName, FailureNotice()));
    }
}

// Takes what the read found: the lines of a file present or not, and its text parsed when it was
// read whole.
void ReadIniFile(const Platform::FileRead& read) {
    FileState& state = File();
    if (read.status == Platform::FileReadStatus::Missing) {
        Utility::LogInfo(fmt::format("path:{} not found", PathText()));
        state.iniFileUnusable = true;
        return;
    }
    state.iniFileUnusable = false;
    Utility::LogDebug(fmt::format("{}: path={}", PluginName, PathText()));
    if (ReadWhole(read)) {
        ParseIniText(read.text);
        return;
    }
    // The file is there but was not read whole (a file refused by its size is not read at all):
    // nothing of it is used, and it is no editing mistake.
    state.iniFileUnusable = true;
    state.verdict.problems.push_back(read.status == Platform::FileReadStatus::TooLarge ? GuardProblem(LargerThanTheBound())
                                                                                      : ReadProblem(read, PathText()));
}

// The section's table in the document, or null when the file has no table of that name.
const toml::table* FileSection(std::string_view section) {
    const toml::node* table = File().iniDocument.get(section);
    return table ? table->as_table() : nullptr;
}

// The key's text in the section: empty unless the section holds the key as a string.
struct FileValue {
    std::string_view text;
    const toml::node* node = nullptr;
};

FileValue FileText(const toml::table* section, std::string_view key) {
    const toml::node* value = section ? section->get(key) : nullptr;
    const toml::value<std::string>* text = value ? value->as_string() : nullptr;
    if (!text) {
        return {};
    }
    const std::string_view whole = text->get();
    return {whole.substr(0, whole.find('\0')), value};
}

// Lines about values are built only when their gate will write them: a reload at a quiet level
// costs no formatting. The settings preview reads the values in force from this line (README "What
// the preview reads of the plugin's log"): its form is held by the in-process test PreviewReading.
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

// Settings that the speed manager copies when it initialises: a change acts after the next
// loading screen, not at the next use.
bool CopiedAtInitialisation(std::string_view key) {
    return key == Keys::SlidingBonusCount.Row().key || key == Keys::EsmNotLoadCheckOn.Row().key;
}

// The values this load puts in force: the set in force, copied at the first value the file
// changes. A reload of a file that changes nothing (the usual pause) copies and publishes nothing.
class Changes {
  public:
    Changes(const Values& current, Verdict& verdict, bool reload)
        : current_(current), verdict_(verdict), reload_(reload) {}

    template <Type T> const ValueOf<T>& Current(std::size_t row) const { return current_.AtRow<T>(row); }
    Verdict& TheVerdict() const { return verdict_; }

    template <Type T> void Store(std::size_t row, ValueOf<T> value, const toml::node& node) {
        if (Same(Current<T>(row), value)) {
            return;
        }
        const bool changed = Changed(Current<T>(row), value);
        if (!next_) {
            next_ = std::make_shared<Values>(current_);
        }
        next_->AtRow<T>(row) = std::move(value);
        if (!changed) {
            return;
        }
        ++verdict_.changed;
        const std::string_view key = settingsTable[row].key;
        if (reload_ && CopiedAtInitialisation(key)) {
            verdict_.actLater.push_back(key);
            verdict_.notes.push_back({static_cast<std::uint32_t>(node.source().begin.line),
                                      static_cast<std::uint32_t>(node.source().begin.column),
                                      fmt::format("{} changed", key), "it acts after the next loading screen", {}});
        }
    }

    std::shared_ptr<Values> Take() { return std::move(next_); }

  private:
    // By bits for doubles: what is stored is what the file's text gives.
    template <class T> static bool Same(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, double>) {
            return Charconv::BitCast<std::uint64_t>(a) == Charconv::BitCast<std::uint64_t>(b);
        } else {
            return a == b;
        }
    }
    // What counts as a change: a float at the precision the file's texts are read, so that "1.05"
    // read over the built-in 1.05 changes nothing; -0 is a change from 0, a NaN the same as a NaN.
    template <class T> static bool Changed(const T& before, const T& after) {
        if constexpr (std::is_same_v<T, double>) {
            if (std::isnan(before) && std::isnan(after)) {
                return false;
            }
            return Charconv::BitCast<std::uint32_t>(static_cast<float>(before)) !=
                   Charconv::BitCast<std::uint32_t>(static_cast<float>(after));
        } else {
            return before != after;
        }
    }

    const Values& current_;
    Verdict& verdict_;
    bool reload_;
    std::shared_ptr<Values> next_;
};

// Where one section's keys are read from and stored to.
struct SectionLoad {
    Changes& changes;
    std::string_view name;
    const toml::table* file;
};

void Refused(const SectionLoad& at, const FileValue& value, std::string brief, std::string advice) {
    Verdict& verdict = at.changes.TheVerdict();
    ++verdict.refused;
    if (!verdict.Wants()) {
        return;
    }
    verdict.problems.push_back({static_cast<std::uint32_t>(value.node->source().begin.line),
                                static_cast<std::uint32_t>(value.node->source().begin.column), std::move(brief),
                                std::move(advice), {}});
}

void ReadBoolSetting(const SectionLoad& at, std::size_t row) {
    const std::string_view key = settingsTable[row].key;
    const FileValue value = FileText(at.file, key);
    if (value.text.empty()) {
        return;
    }
    const bool on = value.text == "True" || value.text == "true";
    at.changes.Store<Type::Bool>(row, on, *value.node);
    Trace(at.name, key, value.text, on);
}

void ReadStringSetting(const SectionLoad& at, std::size_t row) {
    const std::string_view key = settingsTable[row].key;
    const FileValue value = FileText(at.file, key);
    if (value.text.empty()) {
        return;
    }
    const TextRule& rule = settingsTable[row].text;
    if (!Accepts(rule, value.text)) {
        if (Utility::InfoOn()) {
            Utility::LogInfo(
                fmt::format("can't accept value:{} for console command in Category:{}, SettingName:{}",
                            LogText(value.text), at.name, key));
        }
        Refused(at, value, fmt::format("{} '{}' is refused", key, LogText(value.text)),
                fmt::format("it must be {}; the earlier value stays", rule.documented));
        return;
    }
    if (at.changes.Current<Type::String>(row) != value.text) {
        at.changes.Store<Type::String>(row, std::string(value.text), *value.node);
    }
    Trace(at.name, key, value.text, value.text);
}

template <Type T, class Parse>
void ReadNumberSetting(const SectionLoad& at, std::size_t row, std::string_view typeName, Parse parse) {
    const std::string_view key = settingsTable[row].key;
    const NumberRule& rule = settingsTable[row].number;
    const FileValue value = FileText(at.file, key);
    const std::string_view text = value.text;
    if (text.empty()) {
        return;
    }
    try {
        if (const auto parsed = parse(text)) {
            if (!Accepts(rule, static_cast<double>(*parsed))) {
                if (Utility::InfoOn()) {
                    Utility::LogInfo(
                        fmt::format("can't accept value:{} to {} in Category:{}, SettingName:{}, must be {}",
                                    LogText(text), typeName, at.name, key, rule.refusal));
                }
                Refused(at, value, fmt::format("{} '{}' is refused", key, LogText(text)),
                        fmt::format("it must be {}; the earlier value stays", rule.refusal));
                return;
            }
            const auto number = static_cast<ValueOf<T>>(*parsed);
            at.changes.Store<T>(row, number, *value.node);
            Trace(at.name, key, text, number);
            return;
        }
    } catch (const std::exception&) {
        // Reported below like a text that does not parse.
    }
    if (Utility::InfoOn()) {
        Utility::LogInfo(fmt::format("can't parse value:{} to {} in Category:{}, SettingName:{}",
                                     LogText(text), typeName, at.name, key));
    }
    const std::string_view words = rule.documented;
    const bool whole = typeName == "int";
    // A number all the same, beyond what the type holds: said with the range it holds.
    if (whole ? IntTextDoesNotFit(text) : FloatTextDoesNotFit(text)) {
        Refused(at, value, fmt::format("{} '{}' is a number that does not fit", key, LogText(text)),
                fmt::format("{}: write one{}{}; the earlier value stays",
                            whole ? "whole numbers here go from -2147483648 to 2147483647"
                                  : "numbers here are held in single precision, 0 or from 1.2e-38 to 3.4e38 in size",
                            words.empty() ? "" : ", ", words));
        return;
    }
    Refused(at, value, fmt::format("{} '{}' is not a number", key, LogText(text)),
            fmt::format("write {}{}{}; the earlier value stays", whole ? "a whole number" : "a number",
                        words.empty() ? (whole ? "" : " such as 1.5") : ", ", words));
}

void ReadSetting(const SectionLoad& at, std::size_t row) {
    switch (settingsTable[row].type) {
    case Type::Bool:
        ReadBoolSetting(at, row);
        break;
    case Type::String:
        ReadStringSetting(at, row);
        break;
    case Type::Int:
        ReadNumberSetting<Type::Int>(at, row, "int", ParseIntText);
        break;
    case Type::Float:
        ReadNumberSetting<Type::Float>(at, row, "float", ParseFloatText);
        break;
    }
}

void ReadKeys(Verdict& verdict, bool reload) {
    // Built apart from the values in force and swapped in whole: readers never wait for the file.
    Changes changes(Published(), verdict, reload);
    for (const std::string_view section : settingSections) {
        const SectionLoad at{changes, section, FileSection(section)};
        for (const Type type : {Type::Bool, Type::String, Type::Int, Type::Float}) {
            for (std::size_t row = 0; row < std::size(settingsTable); ++row) {
                if (settingsTable[row].section == section && settingsTable[row].type == type) {
                    ReadSetting(at, row);
                }
            }
        }
    }
    if (auto next = changes.Take()) {
        Publish(std::move(next));
    }
}

// Waiting retries of a file that was in use or being saved, counted in the worker's sleeps.
struct Retries {
    std::atomic<bool> wanted{false};
    std::atomic<std::int64_t> leftMilliseconds{0};
    int tries = 0;                     // under the load mutex
    std::optional<std::string> notice; // told only if the tries give up; under the load mutex
};

Retries& Retry() {
    static Retries retries;
    return retries;
}

// The lines a load writes, held until the load knows whether they are news; whatever is still held
// when the load ends (by a throw too) is written.
class HeldLog {
  public:
    HeldLog() : before_(Utility::HoldLines(&lines_)) {}
    ~HeldLog() {
        Utility::HoldLines(before_);
        try {
            Write([](const Utility::HeldLine&) { return true; });
        } catch (...) {
            // Out of memory for a line: the load's lines are lost, the load is not.
        }
    }
    HeldLog(const HeldLog&) = delete;
    HeldLog& operator=(const HeldLog&) = delete;

    // Writes the held lines that `keep` keeps, in their order, and forgets them all.
    template <class Keep> void Write(Keep keep) {
        std::vector<Utility::HeldLine> lines = std::move(lines_);
        lines_.clear();
        auto* const holding = Utility::HoldLines(nullptr);
        for (const Utility::HeldLine& line : lines) {
            if (keep(line)) {
                Utility::Notification(line.text);
            }
        }
        Utility::HoldLines(holding);
    }

  private:
    std::vector<Utility::HeldLine> lines_;
    std::vector<Utility::HeldLine>* before_;
};

// The verdict's lines after the lines of the load itself, then what the game is told. A reload that
// finds the same problems as the load before and changes nothing is news to no one: its lines give
// way to one (the values' trace lines stay, as the log level asks for them).
void Tell(LoadKind kind, int tries, HeldLog& held) {
    FileState& state = File();
    Verdict& verdict = state.verdict;
    std::stable_sort(verdict.problems.begin(), verdict.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    const bool logged = Utility::InfoOn();
    std::vector<std::string> lines;
    lines.reserve(verdict.problems.size());
    for (const Problem& problem : verdict.problems) {
        lines.push_back(DiagnosticLine(problem));
    }
    const bool sameAsLast = lines == state.lastProblems && verdict.unworded == state.lastUnworded;
    const bool reload = kind == LoadKind::Reload || (kind == LoadKind::Retry && state.retried == LoadKind::Reload);
    if (kind == LoadKind::Reload && sameAsLast && !lines.empty() && verdict.changed == 0) {
        held.Write([](const Utility::HeldLine& line) { return line.gate == 0; });
        if (logged) {
            Utility::LogInfo(SameProblemsLine(verdict));
        }
    } else {
        held.Write([](const Utility::HeldLine&) { return true; });
        if (logged) {
            for (const std::string& line : lines) {
                Utility::LogInfo(line);
            }
            if (verdict.unworded > 0) {
                Utility::LogInfo(MoreProblemsLine(verdict.unworded));
            }
            for (const Problem& note : verdict.notes) {
                Utility::LogInfo(DiagnosticLine(note));
            }
            if (kind == LoadKind::Retry) {
                Utility::LogInfo(
                    fmt::format("{}: read on try {} after it was in use or being saved", settingsFileName, tries));
            }
            Utility::LogInfo(ClosingLine(verdict));
        }
    }
    auto notice = NoticeText(verdict, reload, sameAsLast, logged);
    if (!Published().Get(Keys::SettingsNoticeOn)) {
        notice.reset();
    }
    // A file in use for a moment is no news for the player: told only if it stays so.
    if (Retry().wanted.load()) {
        Retry().notice = std::move(notice);
    } else if (notice) {
        PostNotice(std::move(*notice));
    }
    state.lastProblems = std::move(lines);
    state.lastUnworded = verdict.unworded;
}

inline constexpr std::int64_t retryMilliseconds = 5000;

using ReadSource = std::function<Platform::FileRead()>;

// The file at the settings path, and whether a game start that finds nothing there writes the
// default file first.
struct FileSource {
    ReadSource read;
    bool writesDefault = false;
};

// The read after a game start's write of the default file where the path looked empty.
Platform::FileRead ReadAfterDefaultFile(Platform::FileWriteStatus written, const FileSource& source,
                                        Platform::FileRead missing) {
    if (written != Platform::FileWriteStatus::Written && written != Platform::FileWriteStatus::Exists) {
        return missing;
    }
    Platform::FileRead read = source.read();
    if (written == Platform::FileWriteStatus::Exists && read.status == Platform::FileReadStatus::Missing) {
        // Something stands at the path that the read calls nothing: a link to nothing, where the
        // system shows none (wine).
        read.status = Platform::FileReadStatus::Failed;
        read.detail = "a link to a file that does not exist";
    }
    return read;
}

void RunLoad(LoadKind kind, const FileSource& source) noexcept {
    try {
        std::lock_guard lock(LoadMutex());
        HeldLog held;
        FileState& state = File();
        Retries& retry = Retry();
        if (kind == LoadKind::Retry && !retry.wanted.load()) {
            return;
        }
        Platform::FileRead read = source.read();
        // Only a game start writes: a file deleted while the game runs comes back at the next one.
        if (source.writesDefault && !state.loadedOnce && read.status == Platform::FileReadStatus::Missing) {
            read = ReadAfterDefaultFile(WriteDefaultFile(std::filesystem::path(PathText()), PathText()), source, std::move(read));
        }
        const bool again = Passing(read);
        if (kind == LoadKind::Retry) {
            ++retry.tries;
            // Still in use: the earlier try already said so.
            if (again) {
                return;
            }
            retry.wanted.store(false);
        } else {
            kind = state.loadedOnce ? LoadKind::Reload : LoadKind::Start;
            retry.wanted.store(again);
            if (again) {
                retry.leftMilliseconds.store(retryMilliseconds);
                retry.tries = 1;
                state.retried = kind;
            }
        }
        state.loadedOnce = true;
        state.verdict = Verdict{};
        ReadIniFile(read);
        // An unusable file gives the key readers nothing to take, so they are not even asked.
        if (!state.iniFileUnusable) {
            ReadKeys(state.verdict, kind == LoadKind::Reload || (kind == LoadKind::Retry && state.retried == LoadKind::Reload));
        }
        Tell(kind, retry.tries, held);
        // What GetLogLevel would read now, taken without passing the readers' guard.
        logLevel.store(Published().Get(Keys::LogLevel));
    } catch (...) {
        // Nothing may leave a load: it runs inside the game's event dispatch. Values stay as they were.
    }
}

Platform::FileRead ReadTheFile() {
    return ReadSettingsFile(std::filesystem::path(PathText()));
}

} // namespace

void Load() noexcept {
    RunLoad(LoadKind::Start, {ReadTheFile, true});
}

void LoadFromText(std::string_view text) noexcept {
    RunLoad(LoadKind::Start, {[text] {
                Platform::FileRead read;
                read.status = Platform::FileReadStatus::Read;
                read.text = std::string(text);
                read.before.size = read.after.size = text.size();
                // A text that never changes: as if saved long ago.
                read.readAt = Platform::FileSystemNow();
                return read;
            }});
}

void ForgetLoads() noexcept {
    std::lock_guard lock(LoadMutex());
    // All of it, as a new process has it: the last file read and its verdict too.
    File() = FileState{};
    Retry().wanted.store(false);
    Retry().leftMilliseconds.store(0);
    Retry().tries = 0;
    Retry().notice.reset();
}

void RetryWaiting(std::uint32_t sleptMilliseconds) noexcept {
    Retries& retry = Retry();
    if (!retry.wanted.load()) {
        return;
    }
    // A pass of no sleep still counts, so that the tries end.
    const std::int64_t left = retry.leftMilliseconds.fetch_sub(std::max<std::int64_t>(sleptMilliseconds, 1)) -
                              std::max<std::int64_t>(sleptMilliseconds, 1);
    if (left <= 0) {
        try {
            std::lock_guard lock(LoadMutex());
            if (retry.wanted.exchange(false)) {
                Utility::LogInfo(fmt::format("{}: still not readable after {} seconds: it is read again at the next pause",
                                             settingsFileName, retryMilliseconds / 1000));
                if (retry.notice) {
                    PostNotice(std::move(*retry.notice));
                }
            }
        } catch (...) {
            // Out of memory for the line: the tries end all the same.
        }
        return;
    }
    RunLoad(LoadKind::Retry, {ReadTheFile});
}

} // namespace Settings

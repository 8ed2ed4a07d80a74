#pragma once
// The scenario reader's shared pieces. Each part of the format (Simulator/README.md) has its own
// file: ScenarioHeader.cpp (the header, [folders], [address_library], [host], [running_game]),
// ScenarioGameState.cpp ([game] and what a [[frame]] sets), ScenarioFrames.cpp (the [[frame]]
// timeline), ScenarioFrameExpect.cpp (what a [[frame]] expects), ScenarioRunExpect.cpp ([expect]),
// ScenarioSettingsCases.cpp ([settings_cases]) and ScenarioNames.cpp (key, button, fault names);
// the Reader and the values read alike are in ScenarioReader.cpp.

#include "Scenario.h"

#include "Toml.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace Sim::ScenarioParsing {

std::string Upper(std::string text);

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// Reads typed values from the scenario's nodes; every failure names the file and line.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void Fail(const toml::node& node, const std::string& message) const;
    void CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                   const std::string& where) const;
    void CheckKeys(const toml::table& table, const std::vector<const char*>& allowed,
                   const std::string& where) const;
    // The node as a table; otherwise `failure` ("[host] is a table").
    const toml::table& Table(const toml::node& node, const std::string& failure) const;

    std::string String(const toml::node& node, const char* what) const;
    std::vector<std::string> Strings(const toml::node& node, const char* what) const;
    std::int64_t Integer(const toml::node& node, const char* what) const;
    double Number(const toml::node& node, const char* what) const;
    bool Bool(const toml::node& node, const char* what) const;
    std::vector<std::uint32_t> Unsigneds(const toml::node& node, const char* what) const;

    // `key` of `table` into `into` when it is there, read as the field's type: a string or strings,
    // true or false, a number, an integer (cast to the field's type) or integers; a set from a list.
    template <typename T> void Read(const toml::table& table, const char* key, T& into) const {
        if (const toml::node* node = table.get(key)) {
            into = Value<T>(*node, key);
        }
    }

    const std::string& Source() const { return source_; }

  private:
    template <typename T> T Value(const toml::node& node, const char* key) const {
        if constexpr (IsOptional<T>::value) {
            return Value<typename T::value_type>(node, key);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return String(node, key);
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            return Strings(node, key);
        } else if constexpr (std::is_same_v<T, std::set<std::string>>) {
            auto names = Strings(node, key);
            return T(names.begin(), names.end());
        } else if constexpr (std::is_same_v<T, std::vector<std::uint32_t>>) {
            return Unsigneds(node, key);
        } else if constexpr (std::is_same_v<T, std::set<std::uint32_t>>) {
            auto ids = Unsigneds(node, key);
            return T(ids.begin(), ids.end());
        } else if constexpr (std::is_same_v<T, bool>) {
            return Bool(node, key);
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(Number(node, key));
        } else {
            static_assert(std::is_integral_v<T>);
            return static_cast<T>(Integer(node, key));
        }
    }

    std::string source_;
};

// Values several parts read alike.
std::set<int> ParseKeys(const Reader& reader, const toml::node& node, const char* what = "hold");
std::string LibraryFaultNames(); // "none, missing-file, ..."

// The keys each table allows, beside the reader of that table; ScenarioKeys (Scenario.h) lists them
// all. The keys of a [[frame]] that set the state of the game, and those that expect something of
// it (the output keys among them).
extern const std::vector<const char*> frameStateKeys;
const std::vector<const char*>& FrameExpectKeys();
// The keys of the output a [[frame]] and [expect] alike expect (OutputExpect).
const std::vector<const char*>& OutputExpectKeys();
extern const std::vector<const char*> headerKeys;
extern const std::vector<const char*> foldersKeys;
extern const std::vector<const char*> addressLibraryKeys;
extern const std::vector<const char*> hostKeys;
extern const std::vector<const char*> runningGameKeys;
extern const std::vector<const char*> gameKeys;
extern const std::vector<const char*> writeKeys;         // of a write written as a table
extern const std::vector<const char*> runExpectKeys;     // besides the output keys
extern const std::vector<const char*> versionRecordKeys;
extern const std::vector<const char*> settingsCasesKeys;

// Files fed one by one as the settings file, each read by a pause-menu opening. They are spliced in
// at frame `at`: case i opens the pause menu on frame at + 2i (the reload) and closes it on the next.
struct SettingsCases {
    struct Case {
        std::string path; // as listed
        std::string bytes;
    };
    int at = 0;
    std::vector<Case> cases;
    FrameExpect onReload;
    FrameExpect afterReload;

    int Frames() const { return 2 * static_cast<int>(cases.size()); }
};

// One [[frame]] table and the frames it covers (after the settings cases are spliced in).
struct Entry {
    int at = 0;
    int to = 0;
    bool ranged = false;
    const toml::table* table = nullptr;
};

// The state carried from frame to frame, and what ranged entries put back on a later frame.
struct Timeline {
    FrameState current;
    std::multimap<int, std::function<void(FrameState&, Frame&)>> reverts;
};

// The header and host.
void ParseHeader(const Reader& reader, const toml::table& root, Scenario& scenario);
void ParseFolders(const Reader& reader, const toml::table& root, Scenario& scenario);
void ParseAddressLibrary(const Reader& reader, const toml::table& root, Scenario& scenario);
void ParseHost(const Reader& reader, const toml::table& root, Scenario& scenario);
void ParseRunningGame(const Reader& reader, const toml::table& root, Scenario& scenario);

// The game's state: at the start, and as a [[frame]] entry sets it on its first frame.
FrameState ParseGame(const Reader& reader, const toml::table& root, Scenario& scenario);
void ApplyFrameState(const Reader& reader, const Entry& entry, Timeline& timeline, Frame& frame);

// The frames, with the settings cases spliced in.
std::optional<SettingsCases> ParseSettingsCases(const Reader& reader, const toml::table& root,
                                                Scenario& scenario);
void PlaySettingsCase(const SettingsCases& cases, int f, Timeline& timeline, Frame& frame);
void ParseFrames(const Reader& reader, const toml::table& root, Scenario& scenario, FrameState initial,
                 const SettingsCases* cases);

// Expectations.
void ParseOutputExpect(const Reader& reader, const toml::table& table, OutputExpect& expect);
FrameExpect ParseFrameExpect(const Reader& reader, const toml::table& table);
void ParseRunExpect(const Reader& reader, const toml::table& root, RunExpect& expect);

} // namespace Sim::ScenarioParsing

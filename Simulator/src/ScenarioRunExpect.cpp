// [expect]: what the whole run is expected to show, with [expect.version_record].
#include "ScenarioParsing.h"

#include "VersionRecord.h"

namespace Sim::ScenarioParsing {

namespace {

// A packed version: the number itself, or its text "1.14.74.0".
std::uint32_t ParseVersion(const Reader& reader, const toml::node& node, const char* what) {
    // The string form is tried first. value_exact yields nothing for a node of another type, so a
    // plain number falls through to the integer path below.
    if (auto text = node.value_exact<std::string>()) {
        if (auto packed = ParsePackedVersion(*text)) {
            return *packed;
        }
        reader.Fail(node, std::string(what) + ": `" + *text + "` is not a version MAJOR.MINOR.PATCH.BUILD");
    }
    auto value = reader.Integer(node, what);
    // The range is checked before the cast, because narrowing would wrap: 4294967296 would turn
    // into version 0 and -1 into 4294967295.
    if (value < 0 || value > 0xFFFFFFFFLL) {
        reader.Fail(node, std::string(what) + " lies outside 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

// A field of the record: a plain integer, or (`version`) a packed version.
void ParseRecordNumber(const Reader& reader, const toml::table& table, const char* key,
                       std::optional<std::uint32_t>& into, bool version) {
    // An absent key leaves `into` unset, which keeps a field the scenario does not mention apart
    // from one expected to be 0.
    if (auto* n = table.get(key)) {
        if (!version && !n->is_integer()) {
            reader.Fail(*n, std::string(key) + " must be an integer");
        }
        into = ParseVersion(reader, *n, key);
    }
}

VersionExpect ParseVersionExpect(const Reader& reader, const toml::node& node) {
    const toml::table& table = reader.Table(node, "[expect.version_record]");
    // The list repeats the keys read below, so a field added to the record needs its name here as
    // well as its own parsing step.
    reader.CheckKeys(table,
                     {"layout", "plugin_version", "name", "author", "compatible", "address_independence",
                      "structure_independence", "minimum_host"},
                     "[expect.version_record]");
    VersionExpect expect;
    // The last argument decides whether dotted text is accepted: `plugin_version` and
    // `minimum_host` pass true, the three plain numbers pass false.
    ParseRecordNumber(reader, table, "layout", expect.layout, false);
    ParseRecordNumber(reader, table, "plugin_version", expect.pluginVersion, true);
    ParseRecordNumber(reader, table, "address_independence", expect.addressIndependence, false);
    ParseRecordNumber(reader, table, "structure_independence", expect.structureIndependence, false);
    ParseRecordNumber(reader, table, "minimum_host", expect.minimumHost, true);
    if (auto* n = table.get("name")) {
        expect.name = reader.String(*n, "name");
    }
    if (auto* n = table.get("author")) {
        expect.author = reader.String(*n, "author");
    }
    if (auto* n = table.get("compatible")) {
        const toml::array* array = n->as_array();
        if (!array) {
            // Fail has to leave this function, since the loop below dereferences `array`.
            reader.Fail(*n, "compatible is an array of versions");
        }
        // Engaging the optional before the loop keeps `compatible = []`, an expected empty list,
        // apart from a missing key, which expects nothing.
        expect.compatible.emplace();
        for (auto&& item : *array) {
            // Items are parsed one by one, so packed numbers and dotted texts may stand in the
            // same array.
            expect.compatible->push_back(ParseVersion(reader, item, "compatible"));
        }
    }
    return expect;
}

// `load`: true, false, "rejected" or "missing"; with `reject`, the host's reason.
void Load(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("load")) {
        // A TOML boolean is stored as text, so `load = true` and `load = "true"` give the same
        // expectation and later code compares strings only.
        if (n->is_boolean()) {
            expect.load = reader.Bool(*n, "load") ? "true" : "false";
        } else {
            expect.load = reader.String(*n, "load");
            if (*expect.load != "rejected" && *expect.load != "missing" && *expect.load != "true" &&
                *expect.load != "false") {
                reader.Fail(*n, "load is true, false, \"rejected\" or \"missing\"");
            }
        }
    }
    // The reasons are read whatever `load` says; this function does not tie the two keys together.
    if (auto* n = table.get("reject")) {
        expect.reject = reader.Strings(*n, "reject");
    }
}

// How the process ended, what it printed and the fatal report it showed.
void Ending(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("exit_code")) {
        expect.exitCode = static_cast<int>(reader.Integer(*n, "exit_code"));
    }
    // Unlike `load`, the outcome is not compared with a list of allowed words here, so a misspelt
    // one gets through this step.
    if (auto* n = table.get("outcome")) {
        expect.outcome = reader.String(*n, "outcome");
    }
    if (auto* n = table.get("stdout")) {
        expect.stdoutContains = reader.Strings(*n, "stdout");
    }
    if (auto* n = table.get("report")) {
        expect.report = reader.Strings(*n, "report");
    }
}

// Replaces the whole list when the key is present and leaves it as it was otherwise. For a list
// that starts empty, a missing key and an empty array therefore look the same afterwards.
void StringsOf(const Reader& reader, const toml::table& table, const char* key, std::vector<std::string>& into) {
    if (auto* n = table.get(key)) {
        into = reader.Strings(*n, key);
    }
}

// The log, the console, message boxes and sounds over the whole run.
void Output(const Reader& reader, const toml::table& table, RunExpect& expect) {
    StringsOf(reader, table, "log", expect.log);
    StringsOf(reader, table, "log_contains", expect.logContains);
    StringsOf(reader, table, "no_log", expect.noLog);
    StringsOf(reader, table, "console", expect.console);
    StringsOf(reader, table, "console_contains", expect.consoleContains);
    StringsOf(reader, table, "no_console", expect.noConsole);
    StringsOf(reader, table, "messagebox", expect.messageBoxes);
    StringsOf(reader, table, "sound", expect.sounds);
}

// What the plugin asked of the host: interfaces, listeners, sinks; and the game strings it made.
void HostUse(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("queried")) {
        expect.queried = reader.Unsigneds(*n, "queried");
    }
    if (auto* n = table.get("listeners")) {
        expect.listeners = static_cast<int>(reader.Integer(*n, "listeners"));
    }
    if (auto* n = table.get("sinks")) {
        expect.sinks = static_cast<int>(reader.Integer(*n, "sinks"));
    }
    if (auto* n = table.get("balanced_strings")) {
        expect.balancedStrings = reader.Bool(*n, "balanced_strings");
    }
}

// The log's first messages, counts and levels.
void LogDetail(const Reader& reader, const toml::table& table, RunExpect& expect) {
    StringsOf(reader, table, "log_first", expect.logFirst);
    if (auto* n = table.get("log_count")) {
        expect.logCount = ParseCounts(reader, *n);
    }
    if (auto* n = table.get("log_levels")) {
        const toml::table* levels = n->as_table();
        if (!levels) {
            reader.Fail(*n, "log_levels must be a table, e.g. { \"Zephyrun v10000 loaded\" = \"info\" }");
        }
        // The message text is the key and the level its value, so the example in the error above
        // stores "info" under "Zephyrun v10000 loaded". TOML forbids repeated keys in a table, so
        // one message cannot carry two levels.
        for (auto&& [key, value] : *levels) {
            expect.logLevels[std::string(key.str())] = reader.String(value, "a level name");
        }
    }
}

void SleepsAndNotes(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("sleeps")) {
        expect.sleeps = static_cast<int>(reader.Integer(*n, "sleeps"));
    }
    StringsOf(reader, table, "host_notes", expect.hostNotes);
    if (auto* n = table.get("no_host_notes")) {
        expect.noHostNotes = ParseNone(reader, *n, "no_host_notes");
    }
}

} // namespace

// Fills `expect` from the scenario's root table. Without an [expect] table it returns at once and
// leaves the caller's defaults untouched.
void ParseRunExpect(const Reader& reader, const toml::table& root, RunExpect& expect) {
    const toml::node* node = root.get("expect");
    if (!node) {
        return;
    }
    const toml::table& table = reader.Table(*node, "[expect]");
    // These names are spread over the helpers below; a key that a helper starts to read has to be
    // added here too.
    reader.CheckKeys(table,
                     {"load",       "reject",           "exit_code",      "outcome",   "stdout",
                      "log",        "log_contains",     "no_log",         "console",   "console_contains",
                      "no_console", "messagebox",       "sound",          "queried",   "listeners",
                      "sinks",      "balanced_strings", "log_first",      "log_count", "sleeps",
                      "host_notes", "no_host_notes",    "version_record", "log_levels", "report"},
                     "[expect]");
    // The helpers read separate keys and write separate fields, so their order only decides which
    // of several mistakes is reported first.
    Load(reader, table, expect);
    Ending(reader, table, expect);
    Output(reader, table, expect);
    HostUse(reader, table, expect);
    LogDetail(reader, table, expect);
    SleepsAndNotes(reader, table, expect);
    // The nested record is assigned only once it has been parsed as a whole; without the key it
    // keeps its default.
    if (auto* n = table.get("version_record")) {
        expect.versionRecord = ParseVersionExpect(reader, *n);
    }
}

} // namespace Sim::ScenarioParsing

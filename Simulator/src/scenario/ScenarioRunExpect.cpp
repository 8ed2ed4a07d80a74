// [expect]: what the whole run is expected to show, with [expect.version_record].
#include "ScenarioParsing.h"

#include "VersionText.h"

namespace Sim::ScenarioParsing {

// CheckKeys refuses a key that is neither here nor among the output keys before a reader below
// sees it, so a new key needs both an entry here and a line that reads it.
const std::vector<const char*> runExpectKeys = {"load",      "reject",  "exit_code", "outcome",
                                                "stdout",    "report",  "queried",   "listeners",
                                                "sinks",     "balanced_strings", "log_first", "log_levels",
                                                "sleeps",    "version_record",   "settings_file"};
const std::vector<const char*> versionRecordKeys = {"layout",  "plugin_version", "name",
                                                    "author",  "compatible",     "address_independence",
                                                    "structure_independence",    "minimum_host"};

namespace {

// A packed version: the number itself, or its text "1.14.74.0".
std::uint32_t ParseVersion(const Reader& reader, const toml::node& node, const char* what) {
    // Text is tried first; anything else must be an integer, so a float fails in Integer.
    if (auto text = node.value_exact<std::string>()) {
        if (auto packed = ParsePackedVersion(*text)) {
            return *packed;
        }
        reader.Fail(node, std::string(what) + ": `" + *text + "` is not a version MAJOR.MINOR.PATCH.BUILD");
    }
    auto value = reader.Integer(node, what);
    // The range is checked on the 64-bit value, before the cast: 4294967296 would otherwise become
    // 0.
    if (value < 0 || value > 0xFFFFFFFFLL) {
        reader.Fail(node, std::string(what) + " lies outside 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

// A field of the record: a plain integer, or (`version`) a packed version.
void ParseRecordNumber(const Reader& reader, const toml::table& table, const char* key,
                       std::optional<std::uint32_t>& into, bool version) {
    if (auto* n = table.get(key)) {
        if (!version && !n->is_integer()) {
            reader.Fail(*n, std::string(key) + " must be an integer");
        }
        into = ParseVersion(reader, *n, key);
    }
}

VersionExpect ParseVersionExpect(const Reader& reader, const toml::node& node) {
    const toml::table& table = reader.Table(node, "[expect.version_record] is a table");
    // The keys are checked before any value is read, so a misspelt field is an error and not an
    // expectation that silently goes missing.
    reader.CheckKeys(table, versionRecordKeys, "[expect.version_record]");
    VersionExpect expect;
    ParseRecordNumber(reader, table, "layout", expect.layout, false);
    ParseRecordNumber(reader, table, "plugin_version", expect.pluginVersion, true);
    ParseRecordNumber(reader, table, "address_independence", expect.addressIndependence, false);
    ParseRecordNumber(reader, table, "structure_independence", expect.structureIndependence, false);
    ParseRecordNumber(reader, table, "minimum_host", expect.minimumHost, true);
    reader.Read(table, "name", expect.name);
    reader.Read(table, "author", expect.author);
    if (auto* n = table.get("compatible")) {
        const toml::array* array = n->as_array();
        if (!array) {
            reader.Fail(*n, "compatible is an array of versions");
        }
        // Made before the loop, so `compatible = []` gives a list that is present but empty,
        // distinct from leaving the key out.
        expect.compatible.emplace();
        for (auto&& item : *array) {
            expect.compatible->push_back(ParseVersion(reader, item, "compatible"));
        }
    }
    return expect;
}

// `load`: true, false, "rejected" or "missing"; with `reject`, the host's reason.
void Load(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("load")) {
        // A TOML boolean becomes its word, so `load = true` and `load = "true"` end up the same
        // and one text field holds all four answers.
        if (n->is_boolean()) {
            expect.load = reader.Bool(*n, "load") ? "true" : "false";
        } else {
            expect.load = reader.String(*n, "load");
            // The value is stored before it is checked; a wrong word gets no further, because Fail
            // throws.
            if (*expect.load != "rejected" && *expect.load != "missing" && *expect.load != "true" &&
                *expect.load != "false") {
                reader.Fail(*n, "load is true, false, \"rejected\" or \"missing\"");
            }
        }
    }
    reader.Read(table, "reject", expect.reject);
}

// How the process ended, what it printed and the fatal report it showed.
void Ending(const Reader& reader, const toml::table& table, RunExpect& expect) {
    // Read writes a field only when its key is there, so one left out keeps the value RunExpect
    // began with.
    reader.Read(table, "exit_code", expect.exitCode);
    reader.Read(table, "outcome", expect.outcome);
    reader.Read(table, "stdout", expect.stdoutContains);
    reader.Read(table, "report", expect.report);
}

// What the plugin asked of the host: interfaces, listeners, sinks; and the game strings it made.
void HostUse(const Reader& reader, const toml::table& table, RunExpect& expect) {
    reader.Read(table, "queried", expect.queried);
    reader.Read(table, "listeners", expect.listeners);
    reader.Read(table, "sinks", expect.sinks);
    reader.Read(table, "balanced_strings", expect.balancedStrings);
}

// The log's first messages and levels.
void LogDetail(const Reader& reader, const toml::table& table, RunExpect& expect) {
    reader.Read(table, "log_first", expect.logFirst);
    if (auto* n = table.get("log_levels")) {
        const toml::table& levels =
            reader.Table(*n, "log_levels must be a table, e.g. { \"Zephyrun v10000 loaded\" = \"info\" }");
        // Each key is a log message and each value the name of its level. The name must be a
        // string; it is not compared with a list of levels here.
        for (auto&& [key, value] : levels) {
            expect.logLevels[std::string(key.str())] = reader.String(value, "a level name");
        }
    }
}

void Sleeps(const Reader& reader, const toml::table& table, RunExpect& expect) {
    reader.Read(table, "sleeps", expect.sleeps);
}

void SettingsFileAfter(const Reader& reader, const toml::table& table, RunExpect& expect) {
    if (auto* n = table.get("settings_file")) {
        expect.settingsFile = reader.String(*n, "settings_file");
        // Only these three words pass. Unlike `load`, a boolean is not taken: String has already
        // refused it.
        if (*expect.settingsFile != "default" && *expect.settingsFile != "unchanged" && *expect.settingsFile != "none") {
            reader.Fail(*n, "settings_file is \"default\", \"unchanged\" or \"none\"");
        }
    }
}

} // namespace

// Fills `expect` in place; without an `expect` key it returns at once and leaves the caller's
// object as it was. The key check has to come before the readers, which look up only the keys they
// know and would pass over a misspelt one. Among themselves the readers need no order, as each
// takes its own keys.
void ParseRunExpect(const Reader& reader, const toml::table& root, RunExpect& expect) {
    const toml::node* node = root.get("expect");
    if (!node) {
        return;
    }
    const toml::table& table = reader.Table(*node, "[expect] is a table");
    // A copy, because OutputExpectKeys returns a reference to one shared static list that must not
    // grow.
    std::vector<const char*> allowed = OutputExpectKeys();
    allowed.insert(allowed.end(), runExpectKeys.begin(), runExpectKeys.end());
    reader.CheckKeys(table, allowed, "[expect]");
    Load(reader, table, expect);
    Ending(reader, table, expect);
    // The output keys sit in the same table as the rest, so ParseOutputExpect gets the whole table
    // and picks out its own.
    ParseOutputExpect(reader, table, expect.output);
    HostUse(reader, table, expect);
    LogDetail(reader, table, expect);
    Sleeps(reader, table, expect);
    SettingsFileAfter(reader, table, expect);
    // The check above covers only the name `version_record`; ParseVersionExpect checks the keys
    // inside it.
    if (auto* n = table.get("version_record")) {
        expect.versionRecord = ParseVersionExpect(reader, *n);
    }
}

} // namespace Sim::ScenarioParsing

// The output a [[frame]] or [expect] expects of the plugin: console lines, log messages, message
// boxes, sounds and the host's notes. One reading for both.
#include "ScenarioParsing.h"

namespace Sim::ScenarioParsing {

const std::vector<const char*>& OutputExpectKeys() {
    static const std::vector<const char*> keys = {
        "console", "strict_console", "console_contains", "no_console", "log",        "log_contains",
        "no_log",  "log_count",      "messagebox",       "sound",      "host_notes", "no_host_notes"};
    return keys;
}

namespace {

// `{ "message" = 2 }`: how many times each exact message is written.
std::map<std::string, int> ParseCounts(const Reader& reader, const toml::node& node) {
    const toml::table& table =
        reader.Table(node, "log_count must be a table, e.g. { \"Jumped => true\" = 1 }");
    std::map<std::string, int> counts;
    for (auto&& [key, value] : table) {
        auto count = reader.Integer(value, "a count");
        if (count < 0) {
            reader.Fail(value, "a count is 0 or more");
        }
        counts[std::string(key.str())] = static_cast<int>(count);
    }
    return counts;
}

// `true` (none at all: the empty text, found in every line) or the substrings that must not appear.
std::vector<std::string> ParseNone(const Reader& reader, const toml::node& node, const char* what) {
    if (node.is_boolean()) {
        return reader.Bool(node, what) ? std::vector<std::string>{""} : std::vector<std::string>{};
    }
    return reader.Strings(node, what);
}

// `no_console = true` asks for no console line at all: strictly none.
void Console(const Reader& reader, const toml::table& table, OutputExpect& expect) {
    reader.Read(table, "console", expect.console);
    reader.Read(table, "strict_console", expect.strictConsole);
    reader.Read(table, "console_contains", expect.consoleContains);
    if (auto* node = table.get("no_console")) {
        if (!node->is_boolean()) {
            expect.noConsole = reader.Strings(*node, "no_console");
        } else if (reader.Bool(*node, "no_console")) {
            expect.strictConsole = true;
            expect.console.clear();
        }
    }
}

void Log(const Reader& reader, const toml::table& table, OutputExpect& expect) {
    reader.Read(table, "log", expect.log);
    reader.Read(table, "log_contains", expect.logContains);
    reader.Read(table, "no_log", expect.noLog);
    if (auto* node = table.get("log_count")) {
        expect.logCount = ParseCounts(reader, *node);
    }
}

void Shown(const Reader& reader, const toml::table& table, OutputExpect& expect) {
    reader.Read(table, "messagebox", expect.messageBoxes);
    reader.Read(table, "sound", expect.sounds);
}

void HostNotes(const Reader& reader, const toml::table& table, OutputExpect& expect) {
    reader.Read(table, "host_notes", expect.hostNotes);
    if (auto* node = table.get("no_host_notes")) {
        expect.noHostNotes = ParseNone(reader, *node, "no_host_notes");
    }
}

} // namespace

void ParseOutputExpect(const Reader& reader, const toml::table& table, OutputExpect& expect) {
    Console(reader, table, expect);
    Log(reader, table, expect);
    Shown(reader, table, expect);
    HostNotes(reader, table, expect);
}

} // namespace Sim::ScenarioParsing

// What a [[frame]] (or a settings case's reload frame) expects of the plugin's pass.
#include "ScenarioParsing.h"

#include <cmath>

namespace Sim::ScenarioParsing {

// The output keys, then what only a pass shows.
const std::vector<const char*>& FrameExpectKeys() {
    static const std::vector<const char*> keys = [] {
        std::vector<const char*> all = OutputExpectKeys();
        all.insert(all.end(), {"writes", "no_writes", "sleep", "values", "shader", "script", "sequence",
                               "asked_menus", "no_menus_asked", "polled_keys", "pad_polled"});
        return all;
    }();
    return keys;
}

const std::vector<const char*> writeKeys = {"av", "value"};

namespace {

// `NAME VALUE` (or `NAME=VALUE`); the value may be "nan".
ActorValueWrite ParseWriteText(const Reader& reader, const toml::node& node, const std::string& text) {
    ActorValueWrite write;
    auto split = text.find_first_of(" =");
    if (split == std::string::npos) {
        reader.Fail(node, "a write reads `NAME VALUE`, e.g. `SPEEDMULT 100.0`");
    }
    write.name = text.substr(0, split);
    auto valueAt = text.find_first_not_of(" =", split);
    if (valueAt == std::string::npos) {
        reader.Fail(node, "a write reads `NAME VALUE`, e.g. `SPEEDMULT 100.0`");
    }
    std::string value = text.substr(valueAt);
    if (Upper(value) == "NAN") {
        write.value = std::nan("");
    } else {
        try {
            write.value = std::stod(value);
        } catch (const std::exception&) {
            reader.Fail(node, "cannot read the value of `" + text + "`");
        }
    }
    return write;
}

// A write's text, or a table `{ av = NAME, value = VALUE }`.
ActorValueWrite ParseWrite(const Reader& reader, const toml::node& node) {
    ActorValueWrite write;
    if (const toml::table* table = node.as_table()) {
        reader.CheckKeys(*table, writeKeys, "a write");
        const toml::node* av = table->get("av");
        const toml::node* value = table->get("value");
        if (!av || !value) {
            reader.Fail(node, "a write table holds `av` and `value`");
        }
        write.name = reader.String(*av, "av");
        write.value = reader.Number(*value, "value");
        return write;
    }
    return ParseWriteText(reader, node, reader.String(node, "writes"));
}

void Writes(const Reader& reader, const toml::table& table, FrameExpect& expect) {
    if (auto* node = table.get("writes")) {
        if (const toml::array* array = node->as_array()) {
            for (auto&& item : *array) {
                expect.writes.push_back(ParseWrite(reader, item));
            }
        } else {
            expect.writes.push_back(ParseWrite(reader, *node));
        }
    }
    reader.Read(table, "no_writes", expect.noWrites);
}

// The Sleep that began the pass, and the game at the end of the frame.
void Game(const Reader& reader, const toml::table& table, FrameExpect& expect) {
    reader.Read(table, "sleep", expect.sleep);
    if (auto* node = table.get("values")) {
        const toml::table& values = reader.Table(*node, "values must be a table, e.g. { SPEEDMULT = 100.0 }");
        for (auto&& [key, value] : values) {
            expect.values[std::string(key.str())] = reader.Number(value, "a value");
        }
    }
    reader.Read(table, "shader", expect.shaderOn);
    reader.Read(table, "script", expect.scriptRunning);
}

// Console lines and writes together: `console LINE` or `write NAME VALUE`.
void Sequence(const Reader& reader, const toml::table& table, FrameExpect& expect) {
    auto* node = table.get("sequence");
    if (!node) {
        return;
    }
    for (const auto& item : reader.Strings(*node, "sequence")) {
        FrameOutput output;
        if (item.rfind("console ", 0) == 0) {
            output.line = item.substr(8);
        } else if (item.rfind("write ", 0) == 0) {
            output.isWrite = true;
            output.write = ParseWriteText(reader, *node, item.substr(6));
        } else {
            reader.Fail(*node,
                        "a sequence item reads `console LINE` or `write NAME VALUE`, not `" + item + "`");
        }
        expect.sequence.push_back(std::move(output));
    }
}

// What the plugin asked of the game: menus, keys, the pad.
void Asked(const Reader& reader, const toml::table& table, FrameExpect& expect) {
    reader.Read(table, "asked_menus", expect.askedMenus);
    if (auto* node = table.get("no_menus_asked")) {
        if (expect.askedMenus && !expect.askedMenus->empty()) {
            reader.Fail(*node, "no_menus_asked contradicts asked_menus");
        }
        if (reader.Bool(*node, "no_menus_asked")) {
            expect.askedMenus = std::set<std::string>();
        }
    }
    if (auto* node = table.get("polled_keys")) {
        expect.polledKeys = ParseKeys(reader, *node, "polled_keys");
    }
    reader.Read(table, "pad_polled", expect.padPolled);
}

} // namespace

FrameExpect ParseFrameExpect(const Reader& reader, const toml::table& table) {
    FrameExpect expect;
    expect.sourceLine = static_cast<int>(table.source().begin.line);
    ParseOutputExpect(reader, table, expect.output);
    Writes(reader, table, expect);
    Game(reader, table, expect);
    Sequence(reader, table, expect);
    Asked(reader, table, expect);
    return expect;
}

} // namespace Sim::ScenarioParsing

// The default settings file the plugin writes (Plugin/src/Settings/Zephyrun.ini) and the README's
// settings table, held against the table of settings (Settings/Table.h) and the store's defaults key
// by key: each key, its default and the words of its range. The default file differs on purpose in LogLevel only.
// Each failure names the place that disagrees with the table.
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Table.h"
#include "Settings/Toml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<std::string, std::string>; // section, key

// The one key the default file sets apart from the built-in default, and its text there.
const Key quietKey{"Debug", "LogLevel"};
constexpr const char* quietText = "1";

std::string ReadSource(const char* relative) {
    std::ifstream in(std::string(ZEPHYRUN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys of the store's typed tables.
std::set<Key> StoreKeys(const Settings::Values& values) {
    using Settings::Type;
    std::set<Key> keys;
    for (const std::string_view name : Settings::settingSections) {
        const std::string section(name);
        for (const auto& [k, v] : Settings::TableOf<Type::Bool>(values, name)) keys.emplace(section, k);
        for (const auto& [k, v] : Settings::TableOf<Type::String>(values, name)) keys.emplace(section, k);
        for (const auto& [k, v] : Settings::TableOf<Type::Int>(values, name)) keys.emplace(section, k);
        for (const auto& [k, v] : Settings::TableOf<Type::Float>(values, name)) keys.emplace(section, k);
    }
    return keys;
}

// Every value of `loaded` against the defaults; a file value is read at single precision, so a
// float default is compared as the float it is written as.
std::vector<std::string> Differences(const Settings::Values& loaded, const Settings::Values& defaults) {
    using Settings::Type;
    std::vector<std::string> out;
    for (std::size_t row = 0; row < std::size(Settings::settingsTable); ++row) {
        const Settings::Setting& setting = Settings::settingsTable[row];
        bool same = true;
        switch (setting.type) {
        case Type::Bool:
            same = loaded.AtRow<Type::Bool>(row) == defaults.AtRow<Type::Bool>(row);
            break;
        case Type::String:
            same = loaded.AtRow<Type::String>(row) == defaults.AtRow<Type::String>(row);
            break;
        case Type::Int:
            same = loaded.AtRow<Type::Int>(row) == defaults.AtRow<Type::Int>(row);
            break;
        case Type::Float:
            same = static_cast<float>(loaded.AtRow<Type::Float>(row)) ==
                   static_cast<float>(defaults.AtRow<Type::Float>(row));
            break;
        }
        if (!same) {
            out.push_back(std::string(setting.section) + "." + std::string(setting.key));
        }
    }
    return out;
}

std::vector<std::string> DifferencesAfterLoading(const std::string& text) {
    Settings::ResetToDefaults();
    Settings::LoadFromText(text);
    auto result = Differences(*Settings::Current(), Settings::DefaultValues());
    Settings::ResetToDefaults();
    return result;
}

struct Documented {
    std::string defaultText;
    std::string words; // the README row's description, or the comment above the key in the default file
};

// The settings table of the README: rows "| table | `Key` | "default" | what it does |".
std::map<Key, Documented> ReadmeRows() {
    std::map<Key, Documented> rows;
    std::istringstream readme(ReadSource("README.md"));
    std::string line;
    while (std::getline(readme, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        std::string cell;
        while (std::getline(row, cell, '|')) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        // cells[0] is the text before the first bar.
        if (cells.size() < 5 || !cells[0].empty()) continue;
        const std::string& section = cells[1];
        if (section != "GeneralMajor" && section != "GeneralMinor" && section != "Debug") continue;
        const std::string& key = cells[2];
        const std::string& value = cells[3];
        if (key.size() < 3 || key.front() != '`' || key.back() != '`' || value.size() < 2 ||
            value.front() != '"' || value.back() != '"')
            continue;
        const bool fresh =
            rows.emplace(Key{section, key.substr(1, key.size() - 2)},
                         Documented{value.substr(1, value.size() - 2), cells.size() > 4 ? cells[4] : ""})
                .second;
        EXPECT_TRUE(fresh) << "README.md lists " << section << "." << key << " twice";
    }
    return rows;
}

std::map<Key, std::string> ReadmeDefaults() {
    std::map<Key, std::string> defaults;
    for (const auto& [k, row] : ReadmeRows()) defaults.emplace(k, row.defaultText);
    return defaults;
}

// The default file's keys with their texts and the comment lines just above each, joined by blanks.
std::map<Key, Documented> ShippedRows() {
    std::map<Key, Documented> rows;
    std::istringstream file(ReadSource("Plugin/src/Settings/Zephyrun.ini"));
    std::string line, section, comment;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            comment.clear();
        } else if (line.front() == '#') {
            comment += (comment.empty() ? "" : " ") + line.substr(line.find_first_not_of("# ") == std::string::npos
                                                                     ? line.size()
                                                                     : line.find_first_not_of("# "));
        } else if (line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            comment.clear();
        } else if (const auto equals = line.find(" = \""); equals != std::string::npos && line.back() == '"') {
            const std::string value = line.substr(equals + 4, line.size() - equals - 5);
            rows[{section, line.substr(0, equals)}] = Documented{value, comment};
            comment.clear();
        }
    }
    return rows;
}

// Whether the text says the words as a whole: "0 to 1e6" is not said by "10 to 1e6" nor by "0 to 1e60"
// (a full stop may end the words).
bool Says(const std::string& text, std::string_view words) {
    const auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
        const std::size_t end = at + words.size();
        const bool before = at == 0 || !(digit(at - 1) || text[at - 1] == '.' || text[at - 1] == '-');
        const bool after = !digit(end) && !((text[end] == '.' || text[end] == 'e') && digit(end + 1));
        if (before && after) {
            return true;
        }
    }
    return false;
}

// Each row of the table in a document's rows: its default and, where the rule has words for
// people, those words; and no row the table does not have.
void ExpectTheTable(const std::map<Key, Documented>& rows, const std::string& place, bool quietLog) {
    for (const Settings::Setting& row : Settings::settingsTable) {
        const Key k{std::string(row.section), std::string(row.key)};
        const std::string name = k.first + "." + k.second;
        const auto found = rows.find(k);
        if (found == rows.end()) {
            ADD_FAILURE() << place << " does not list " << name << ", a row of Plugin/src/Settings/Table.h";
            continue;
        }
        const std::string expected = quietLog && k == quietKey ? quietText : std::string(row.defaultText);
        EXPECT_EQ(found->second.defaultText, expected)
            << place << " gives " << name << " another default than its row in Plugin/src/Settings/Table.h";
        const std::string_view words =
            row.type == Settings::Type::String ? row.text.documented
            : row.type == Settings::Type::Bool ? std::string_view()
                                               : row.number.documented;
        if (!words.empty()) {
            EXPECT_TRUE(Says(found->second.words, words))
                << place << " does not say the range of " << name
                << " as its row in Plugin/src/Settings/Table.h does: \"" << words
                << "\"; it says: " << found->second.words;
        }
    }
    for (const auto& [k, documented] : rows) {
        EXPECT_NE(Settings::FindSetting(k.first, k.second), nullptr)
            << place << " lists " << k.first << "." << k.second
            << ", which is no row of Plugin/src/Settings/Table.h";
    }
}

toml::table ShippedDocument() {
    const std::string text = ReadSource("Plugin/src/Settings/Zephyrun.ini");
    EXPECT_FALSE(text.empty()) << "Plugin/src/Settings/Zephyrun.ini is missing";
    return toml::parse(text, std::string_view("Plugin/src/Settings/Zephyrun.ini"));
}

TEST(DefaultSettingsFile, EveryKeyOnceAsAQuotedTextAndNoOther) {
    const toml::table document = ShippedDocument();
    const std::set<Key> store = StoreKeys(Settings::DefaultValues());
    std::set<Key> shipped;
    for (const auto& [section, node] : document) {
        const toml::table* table = node.as_table();
        ASSERT_NE(table, nullptr) << section.str() << " is not a table";
        for (const auto& [key, value] : *table) {
            const Key k{std::string(section.str()), std::string(key.str())};
            const std::string where = "Plugin/src/Settings/Zephyrun.ini: " + k.first + "." + k.second;
            EXPECT_TRUE(store.count(k)) << where << " is no row of Plugin/src/Settings/Table.h";
            EXPECT_TRUE(value.is_string()) << where << " is not a quoted text";
            EXPECT_FALSE(value.value_or(std::string()).empty()) << where << " is empty";
            shipped.insert(k);
        }
    }
    for (const Key& k : store)
        EXPECT_TRUE(shipped.count(k))
            << "Plugin/src/Settings/Zephyrun.ini does not set " << k.first << "." << k.second
            << ": add it with its default and a comment saying its rule";
}

TEST(DefaultSettingsFile, EveryValueIsItsDefaultButAQuietLog) {
    const std::string text = ReadSource("Plugin/src/Settings/Zephyrun.ini");
    EXPECT_EQ(DifferencesAfterLoading(text), std::vector<std::string>{quietKey.first + "." + quietKey.second});
    EXPECT_EQ(ShippedDocument()[quietKey.first][quietKey.second].value_or(std::string()), quietText);
}

// Every key of the store has its row in the README's settings table, whose default, loaded as a
// settings file, is the store's default.
TEST(DefaultSettingsFile, ReadmeTableListsEverySettingWithItsDefault) {
    const std::map<Key, std::string> readme = ReadmeDefaults();
    for (const Key& k : StoreKeys(Settings::DefaultValues())) {
        EXPECT_TRUE(readme.count(k))
            << "README.md: the settings table (under \"## Settings\") has no row for " << k.first << "."
            << k.second << ": add one with its default and what it does";
    }
    std::map<std::string, std::string> bySection;
    for (const auto& [k, value] : readme) {
        bySection[k.first] += k.second + " = '" + value + "'\n";
    }
    std::string asFile;
    for (const auto& [section, body] : bySection) asFile += "[" + section + "]\n" + body;
    for (const std::string& name : DifferencesAfterLoading(asFile)) {
        ADD_FAILURE() << "README.md: the settings table's default of " << name
                      << " does not load as the default of its row in Plugin/src/Settings/Table.h";
    }
}

TEST(DefaultSettingsFile, ReadmeTableAgreesWithTheShippedFile) {
    const toml::table document = ShippedDocument();
    for (const auto& [k, value] : ReadmeDefaults()) {
        const std::string shipped = document[k.first][k.second].value_or(std::string());
        if (k == quietKey) {
            EXPECT_EQ(shipped, quietText);
        } else {
            EXPECT_EQ(shipped, value) << "README.md and Plugin/src/Settings/Zephyrun.ini give " << k.first
                                      << "." << k.second << " different defaults";
        }
    }
}

TEST(DefaultSettingsFile, ShippedFileHoldsTheTablesKeysDefaultsAndRanges) {
    ExpectTheTable(ShippedRows(), "Plugin/src/Settings/Zephyrun.ini", true);
}

TEST(DefaultSettingsFile, ReadmeTableHoldsTheTablesKeysDefaultsAndRanges) {
    ExpectTheTable(ReadmeRows(), "README.md (its settings table)", false);
}

} // namespace

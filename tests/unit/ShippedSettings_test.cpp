// The settings file players get (Plugin/dist/Zephyrun.ini) and the README's settings table, held
// against the store's defaults key by key. The shipped file differs on purpose in LogLevel only.
#include "Settings/Settings.h"
#include "Settings/Store.h"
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

// The one key the shipped file sets apart from the built-in default, and its shipped text.
const Key quietKey{"Debug", "LogLevel"};
constexpr const char* quietText = "1";

// A file that can't be opened gives an empty string and no error here, so a wrong path shows up
// only in the callers' checks. Binary mode keeps the line ends as they are on disk.
std::string ReadSource(const char* relative) {
    std::ifstream in(std::string(ZEPHYRUN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folds the four typed maps of each section into one set of names, dropping the type. Slot i of
// `sections` belongs to name i of `settingSections`, so both must keep the same order.
std::set<Key> StoreKeys(const Settings::Values& values) {
    std::set<Key> keys;
    for (std::size_t i = 0; i < Settings::settingSections.size(); ++i) {
        const std::string section(Settings::settingSections[i]);
        const Settings::Section& s = values.sections[i];
        for (const auto& [k, v] : s.bools) keys.emplace(section, k);
        for (const auto& [k, v] : s.strings) keys.emplace(section, k);
        for (const auto& [k, v] : s.ints) keys.emplace(section, k);
        for (const auto& [k, v] : s.floats) keys.emplace(section, k);
    }
    return keys;
}

// Every value of `loaded` against the defaults; a file value is read at single precision, so a
// float default is compared as the float it is written as.
std::vector<std::string> Differences(const Settings::Values& loaded, const Settings::Values& defaults) {
    // Walks the defaults, so a key that only `loaded` has goes unreported, while one that `loaded`
    // lacks makes `at` throw.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < Settings::settingSections.size(); ++i) {
        const std::string section(Settings::settingSections[i]);
        const Settings::Section& d = defaults.sections[i];
        const Settings::Section& l = loaded.sections[i];
        for (const auto& [k, v] : d.bools)
            if (l.bools.at(k) != v) out.push_back(section + "." + k);
        for (const auto& [k, v] : d.strings)
            if (l.strings.at(k) != v) out.push_back(section + "." + k);
        for (const auto& [k, v] : d.ints)
            if (l.ints.at(k) != v) out.push_back(section + "." + k);
        // Both sides are narrowed: 1.05 read as a float and widened again is about 1.04999995,
        // which is unequal to the double 1.05.
        for (const auto& [k, v] : d.floats)
            if (static_cast<float>(l.floats.at(k)) != static_cast<float>(v)) out.push_back(section + "." + k);
    }
    return out;
}

// The store is shared by the whole test program: the first reset keeps an earlier load out of the
// comparison, the second keeps this one from later tests. Only values are compared, so the result
// doesn't tell whether the text named a key.
std::vector<std::string> DifferencesAfterLoading(const std::string& text) {
    Settings::ResetToDefaults();
    Settings::LoadFromText(text);
    auto result = Differences(*Settings::Current(), Settings::DefaultValues());
    Settings::ResetToDefaults();
    return result;
}

// The settings table of the README: rows "| table | `Key` | "default" | ...".
std::map<Key, std::string> ReadmeDefaults() {
    std::map<Key, std::string> rows;
    std::istringstream readme(ReadSource("README.md"));
    std::string line;
    while (std::getline(readme, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        std::string cell;
        // A row `| Debug | `LogLevel` | "0" | words |` splits into an empty cell, then Debug,
        // `LogLevel`, "0" and words; nothing is added after the last bar.
        while (std::getline(row, cell, '|')) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            // A blank cell has no first character, and `substr` would throw on npos, so it becomes
            // an empty string.
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        // cells[0] is the text before the first bar.
        if (cells.size() < 5 || !cells[0].empty()) continue;
        const std::string& section = cells[1];
        // Drops heading rows, dash rows and other tables. A section new to the store must be named
        // here too, or its rows are skipped and the key comparison fails.
        if (section != "GeneralMajor" && section != "GeneralMinor" && section != "Debug") continue;
        const std::string& key = cells[2];
        const std::string& value = cells[3];
        // The sizes are tested before `front` and `back`, which need a non-empty string. A key
        // needs one character between its ticks, while a default may be an empty pair of quotes.
        if (key.size() < 3 || key.front() != '`' || key.back() != '`' || value.size() < 2 ||
            value.front() != '"' || value.back() != '"')
            continue;
        // `emplace` keeps the first of two rows for the same key and returns false for the second.
        // Taking two off the size strips the marks: `LogLevel` with its ticks is 10 characters,
        // leaving 8.
        const bool fresh = rows.emplace(Key{section, key.substr(1, key.size() - 2)},
                                        value.substr(1, value.size() - 2)).second;
        EXPECT_TRUE(fresh) << "README lists " << section << "." << key << " twice";
    }
    return rows;
}

toml::table ShippedDocument() {
    const std::string text = ReadSource("Plugin/dist/Zephyrun.ini");
    // ASSERT_ macros need a function returning void, so this only records the failure and parsing
    // goes on with the empty text.
    EXPECT_FALSE(text.empty()) << "Plugin/dist/Zephyrun.ini is missing";
    return toml::parse(text, std::string_view("Plugin/dist/Zephyrun.ini"));
}

// Compares both ways: each shipped key must be in the store, then each store key must have been
// shipped. A set can't show a repeat; that rests on TOML forbidding a key to be defined twice in a
// table.
TEST(ShippedSettings, EveryKeyOnceAsAQuotedTextAndNoOther) {
    const toml::table document = ShippedDocument();
    const std::set<Key> store = StoreKeys(Settings::DefaultValues());
    std::set<Key> shipped;
    for (const auto& [section, node] : document) {
        const toml::table* table = node.as_table();
        // Stops the test here, since the pointer is dereferenced next.
        ASSERT_NE(table, nullptr) << section.str() << " is not a table";
        for (const auto& [key, value] : *table) {
            const Key k{std::string(section.str()), std::string(key.str())};
            EXPECT_TRUE(store.count(k)) << k.first << "." << k.second << " is not a setting";
            EXPECT_TRUE(value.is_string()) << k.first << "." << k.second << " is not a quoted text";
            EXPECT_FALSE(value.value_or(std::string()).empty()) << k.first << "." << k.second << " is empty";
            shipped.insert(k);
        }
    }
    for (const Key& k : store) EXPECT_TRUE(shipped.count(k)) << k.first << "." << k.second << " is not shipped";
}

TEST(ShippedSettings, EveryValueIsItsDefaultButAQuietLog) {
    const std::string text = ReadSource("Plugin/dist/Zephyrun.ini");
    // Exactly one difference is expected, so this also fails if the built-in LogLevel becomes
    // equal to the shipped one.
    EXPECT_EQ(DifferencesAfterLoading(text), std::vector<std::string>{quietKey.first + "." + quietKey.second});
    EXPECT_EQ(ShippedDocument()[quietKey.first][quietKey.second].value_or(std::string()), quietText);
}

TEST(ShippedSettings, ReadmeTableListsEverySettingWithItsDefault) {
    const std::map<Key, std::string> readme = ReadmeDefaults();
    std::set<Key> listed;
    std::map<std::string, std::string> bySection;
    for (const auto& [k, value] : readme) {
        listed.insert(k);
        // A row with default 0 becomes the line LogLevel = '0'. Single quotes make a TOML literal
        // string, where backslashes stand for themselves. Lines are gathered by section because a
        // table header may appear only once.
        bySection[k.first] += k.second + " = '" + value + "'\n";
    }
    // Checked apart from the values, because a setting missing from the README wouldn't show up as
    // a differing value.
    EXPECT_EQ(listed, StoreKeys(Settings::DefaultValues()));
    std::string asFile;
    for (const auto& [section, body] : bySection) asFile += "[" + section + "]\n" + body;
    // No exception for LogLevel here: the README gives the built-in default, not the shipped text.
    EXPECT_EQ(DifferencesAfterLoading(asFile), std::vector<std::string>{});
}

TEST(ShippedSettings, ReadmeTableAgreesWithTheShippedFile) {
    const toml::table document = ShippedDocument();
    for (const auto& [k, value] : ReadmeDefaults()) {
        const std::string shipped = document[k.first][k.second].value_or(std::string());
        if (k == quietKey) {
            EXPECT_EQ(shipped, quietText);
        } else {
            // Compared as text, so 1 and 1.0 count as different here even though they are the same
            // number.
            EXPECT_EQ(shipped, value) << k.first << "." << k.second;
        }
    }
}

} // namespace

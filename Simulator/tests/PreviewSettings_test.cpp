// The defaults the report shows beside the player's values, held here against the settings file
// players get, which the plugin's tests hold against the plugin's own defaults.
#include "Paths.h"
#include "Preview.h"
#include "Toml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>; // table, key

std::map<Key, std::string> ShippedSettings() {
    std::ifstream in(Sim::PathOf(std::string(ZEPHYRUN_SOURCE_DIR) + "/Plugin/src/Settings/Zephyrun.ini"),
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::map<Key, std::string> settings;
    const toml::table root = toml::parse(text.str());
    for (const auto& [table, node] : root) {
        for (const auto& [key, value] : *node.as_table()) {
            settings[{std::string(table.str()), std::string(key.str())}] = value.value_or(std::string("?"));
        }
    }
    return settings;
}

TEST(PreviewSettings, ShownDefaultsAreTheShippedFileValues) {
    const std::map<Key, std::string> shipped = ShippedSettings();
    ASSERT_FALSE(shipped.empty()) << "Plugin/src/Settings/Zephyrun.ini not read";
    for (const auto& s : Sim::Preview::ShownDefaults()) {
        const auto found = shipped.find({s.section, s.key});
        ASSERT_NE(found, shipped.end()) << s.section << "." << s.key << " is not in the default file";
        // The file players get is quieter than the plugin's default (the README says so).
        const std::string wanted = std::string(s.section) == "Debug" && std::string(s.key) == "LogLevel"
                                       ? "1"
                                       : s.defaultText;
        EXPECT_EQ(found->second, wanted) << s.section << "." << s.key;
    }
}

// The plugin's words escape file text as its log does; the page shows an escaped character that can
// be seen as itself, and leaves what cannot be seen (a no-break space, a control) as the log wrote it.
TEST(PreviewSettings, PluginWordsShowTheCharactersTheyEscape) {
    const std::pair<std::string, std::string> cases[] = {
        {"R\\xc3\\xa9glage is no setting", "R\xc3\xa9glage is no setting"},
        {"\\xe2\\x80\\x9c300\\xe2\\x80\\x9d", "\xe2\x80\x9c" "300" "\xe2\x80\x9d"},
        {"\\xf0\\x9f\\x98\\x80", "\xf0\x9f\x98\x80"},
        {"a\\xc2\\xa0b", "a\\xc2\\xa0b"},
        {"tab\\x09here", "tab\\x09here"},
        {"zero\\xe2\\x80\\x8bwidth", "zero\\xe2\\x80\\x8bwidth"},
        {"a \\\\ b", "a \\ b"},
        {"\\\\xc3\\xa9", "\\xc3\\xa9"},
        {"cut \\xc3", "cut \\xc3"},
        {"lone \\xa9 byte", "lone \\xa9 byte"},
    };
    for (const auto& [words, shown] : cases) {
        EXPECT_EQ(Sim::Preview::ShownWords(words), shown) << words;
    }
}

} // namespace

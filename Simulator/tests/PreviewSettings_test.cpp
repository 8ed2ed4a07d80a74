// The preview's own list of settings (names, tables, defaults) tells a player's misspelt or wrongly
// cased key from a real one and shows the defaults' curve. It is held here against the settings
// file players get, which the plugin's tests hold against the plugin's own defaults.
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
    std::ifstream in(Sim::PathOf(std::string(ZEPHYRUN_SOURCE_DIR) + "/Plugin/dist/Zephyrun.ini"),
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

TEST(PreviewSettings, AreTheShippedFileSettingsWithTheirDefaults) {
    std::map<Key, std::string> known;
    for (const auto& s : Sim::Preview::KnownSettings()) {
        known[{s.section, s.key}] = s.defaultText;
    }
    std::map<Key, std::string> shipped = ShippedSettings();
    ASSERT_FALSE(shipped.empty()) << "Plugin/dist/Zephyrun.ini not read";
    // The shipped file logs less than the built-in default, on purpose.
    const Key quiet{"Debug", "LogLevel"};
    ASSERT_EQ(shipped[quiet], "1");
    shipped[quiet] = "0";
    EXPECT_EQ(known, shipped);
}

} // namespace

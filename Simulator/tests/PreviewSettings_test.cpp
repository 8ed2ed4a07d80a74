// The defaults the report shows beside the player's values (the caps, the sliding bonus, the
// button), held here against the settings file players get, which the plugin's tests hold against
// the plugin's own defaults.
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

TEST(PreviewSettings, ShownDefaultsAreTheShippedFileValues) {
    const std::map<Key, std::string> shipped = ShippedSettings();
    ASSERT_FALSE(shipped.empty()) << "Plugin/dist/Zephyrun.ini not read";
    for (const auto& s : Sim::Preview::ShownDefaults()) {
        const auto found = shipped.find({s.section, s.key});
        ASSERT_NE(found, shipped.end()) << s.section << "." << s.key << " is not in the shipped file";
        EXPECT_EQ(found->second, s.defaultText) << s.section << "." << s.key;
    }
}

} // namespace

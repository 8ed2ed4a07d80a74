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

// What the report says about a text the plugin refused for its console command: the plugin's rule
// and what in the value breaks it.
TEST(PreviewSettings, RefusedCommandTextsNameWhatBreaksTheRule) {
    struct Case {
        const char* key;
        std::string text;
        std::string reason;
    };
    const std::string id = "a form ID is 1 to 8 hexadecimal digits (0 to 9, a to f) and nothing else; this one ";
    const std::string sound = "a sound name is up to 128 ASCII letters, digits, \"_\", \".\" and \"-\", and nothing "
                              "else; this one ";
    const Case cases[] = {
        {"EffectShaderFormIDForSpeedUp", "0x1", id + "begins with \"0x\" (leave it out: write \"1\")."},
        {"EffectShaderFormIDForSpeedUp", "0X", id + "begins with \"0X\" (leave it out)."},
        {"EffectShaderFormIDForSpeedUp", "123456789", id + "is 9 characters long."},
        {"EffectShaderFormIDForSpeedUp", "00G", id + "holds \"G\"."},
        {"EffectShaderFormIDForSpeedUp", "0x0001F4aB", id + "begins with \"0x\" (leave it out: write \"0001F4aB\")."},
        {"EffectShaderFormIDForSpeedUp", "0x123456789", id + "begins with \"0x\" (leave it out: write "
                                                             "\"123456789\") and is 9 characters long."},
        {"FxWwiseEffectID", std::string(129, 'A'), sound + "is 129 characters long."},
        {"FxWwiseEffectID", "My_Sound!", sound + "holds \"!\"."},
        {"FxWwiseEffectID", "R\xc3\xa9paration", sound + "holds \"\xc3\xa9\"."},
        {"FxWwiseEffectID", "a b", sound + "holds a blank."},
        {"FxWwiseEffectID", "a\\b", sound + "holds a backslash."},
        {"FxWwiseEffectID", "a;b", sound + "holds \";\"."},
    };
    for (const Case& c : cases) {
        const char* table = std::string(c.key) == "FxWwiseEffectID" ? "GeneralMinor" : "GeneralMajor";
        std::string written;
        for (char ch : c.text) {
            written += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        }
        const std::string file = std::string("[") + table + "]\n" + c.key + " = \"" + written + "\"\n";
        Sim::Preview::LegRun run;
        run.completed = true;
        run.switchedOn = true;
        // The plugin's refusal, as its log writes it.
        run.log = {std::string("can't accept value:x for console command in Category:") + table +
                   ", SettingName:" + c.key};
        const auto view = Sim::Preview::ExamineSettings("Zephyrun.ini", true, file, run);
        ASSERT_EQ(view.problems.size(), 1u) << file;
        EXPECT_EQ(view.problems[0].line, 2);
        const std::string& text = view.problems[0].text;
        EXPECT_EQ(text.substr(text.find(": ") + 2), c.reason) << file;
        EXPECT_EQ(text.find("would change the game's console command"), std::string::npos);
    }
}

} // namespace

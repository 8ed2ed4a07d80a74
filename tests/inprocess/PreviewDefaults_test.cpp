// The settings the preview's report lists with their defaults (Sim::Preview::ShownDefaults in
// Simulator/src/preview/SettingsView.cpp) held against the plugin's table of settings: each is a
// setting of that table, with the same default, and every setting of the table is listed. The
// simulator knows the plugin only through its files, so it keeps its own list.
#include "Settings/FileGuard.h"
#include "Settings/Table.h"

#include "Preview.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PreviewDefaults, AreTheTableOfSettings) {
    const std::string place = "Simulator/src/preview/SettingsView.cpp (Sim::Preview::ShownDefaults)";
    for (const auto& shown : Sim::Preview::ShownDefaults()) {
        const Settings::Setting* row = Settings::FindSetting(shown.section, shown.key);
        if (!row) {
            ADD_FAILURE() << place << " shows " << shown.section << "." << shown.key
                          << ", which is no setting of Settings/Table.h";
            continue;
        }
        EXPECT_EQ(row->defaultText, shown.defaultText)
            << place << " gives " << shown.section << "." << shown.key << " another default than Settings/Table.h";
    }
}

TEST(PreviewDefaults, ListEverySettingOfTheTable) {
    std::set<std::string> listed;
    for (const auto& shown : Sim::Preview::ShownDefaults()) {
        EXPECT_TRUE(listed.insert(std::string(shown.section) + "." + shown.key).second)
            << shown.section << "." << shown.key << " is listed twice";
    }
    for (const Settings::Setting& row : Settings::settingsTable) {
        EXPECT_EQ(listed.count(std::string(row.section) + "." + std::string(row.key)), 1u)
            << "Simulator/src/preview/SettingsView.cpp (Sim::Preview::ShownDefaults) does not list " << row.section
            << "." << row.key;
    }
}

} // namespace

namespace {

// What the simulator reads of a player's file reaches the plugin as larger than its bound when the
// file is: one byte past it.
TEST(PreviewDefaults, ReadAsMuchOfAFileAsThePluginBoundsIt) {
    EXPECT_EQ(Sim::Text::settingsFileReadBytes, Settings::maxFileBytes + 1);
}

} // namespace

// The defaults the preview's report shows beside the player's values (Sim::Preview::ShownDefaults in
// Simulator/src/preview/SettingsView.cpp) held against the plugin's table of settings: each is a
// setting of that table, with the same default. The simulator knows the plugin only through its
// files, so it keeps its own few.
#include "Settings/Table.h"

#include "Preview.h"

#include <gtest/gtest.h>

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

} // namespace

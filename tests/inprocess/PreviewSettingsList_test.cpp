// The preview's own list of settings (Sim::Preview::KnownSettings in
// Simulator/src/preview/KnownSettings.cpp) held against the plugin's table of settings: the same
// keys in the same tables, with the same defaults and kinds. The simulator knows the plugin only through its files, so it keeps its own list.
#include "Settings/Table.h"

#include "Preview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

char KindOf(Settings::Type type) {
    switch (type) {
    case Settings::Type::Bool:
        return 'b';
    case Settings::Type::String:
        return 's';
    case Settings::Type::Int:
        return 'i';
    case Settings::Type::Float:
        return 'f';
    }
    return '?';
}

TEST(PreviewSettingsList, IsTheTableOfSettings) {
    const std::string place = "Simulator/src/preview/KnownSettings.cpp (the preview's list, Sim::Preview::KnownSettings)";
    std::map<std::pair<std::string, std::string>, const Sim::Preview::KnownSetting*> listed;
    for (const auto& setting : Sim::Preview::KnownSettings()) {
        const bool fresh = listed.emplace(std::pair{std::string(setting.section), std::string(setting.key)}, &setting).second;
        EXPECT_TRUE(fresh) << place << " lists " << setting.section << "." << setting.key << " twice";
    }
    for (const Settings::Setting& row : Settings::settingsTable) {
        const std::string name = std::string(row.section) + "." + std::string(row.key);
        const auto found = listed.find({std::string(row.section), std::string(row.key)});
        if (found == listed.end()) {
            ADD_FAILURE() << place << " does not list " << name << ", a setting of Settings/Table.h";
            continue;
        }
        EXPECT_EQ(found->second->defaultText, row.defaultText)
            << place << " gives " << name << " another default than Settings/Table.h";
        EXPECT_EQ(found->second->kind, KindOf(row.type))
            << place << " reads " << name << " as another kind than Settings/Table.h";
        listed.erase(found);
    }
    for (const auto& [key, setting] : listed) {
        ADD_FAILURE() << place << " lists " << key.first << "." << key.second
                      << ", which is no setting of Settings/Table.h";
    }
}

} // namespace

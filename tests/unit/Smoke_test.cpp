/*
 * Checks that the plugin's name constant equals the expected name.
 */
#include <gtest/gtest.h>
#include "PluginInfo.h"
TEST(Smoke, Name) { EXPECT_EQ(PluginName, "Zephyrun"); }

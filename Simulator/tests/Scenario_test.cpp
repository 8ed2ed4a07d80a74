#include "Scenario.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {


using Sim::LoadScenarioText;

Sim::Scenario Load(const std::string& text) {
    return LoadScenarioText("name = \"t\"\n" + text, "test.toml");
}

TEST(Scenario, StateIsCarriedUntilChanged) {
    auto s = Load(R"(
frames = 6
[[frame]]
at = 2
hold = ["T"]
movement = "sprinting"
[[frame]]
at = 4
hold = []
)");
    ASSERT_EQ(s.frames.size(), 7u);
    const std::set<int> t{'T'};
    const bool held[] = {false, false, true, true, false, false, false};
    for (int f = 0; f <= 6; ++f) {
        EXPECT_EQ(s.frames[f].state.keys == t, held[f]) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.movement.sprinting, f >= 2) << "frame " << f;
    }
}

TEST(Scenario, RangesPutTheStateBackAfterwards) {
    auto s = Load(R"(
frames = 8
[[frame]]
at = "3..5"
hold = ["SHIFT", "t"]
pad = ["RB"]
set_globals = { SPWalkState = 10.0 }
open = ["PauseMenu"]
console = ["x"]
)");
    for (int f = 0; f <= 8; ++f) {
        bool inside = f >= 3 && f <= 5;
        EXPECT_EQ(s.frames[f].state.keys.size(), inside ? 2u : 0u) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.pad.buttons, inside ? 0x0200 : 0) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.globalOverrides.count("SPWalkState"), inside ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.openMenus.count("PauseMenu"), inside ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(s.frames[f].expects.size(), inside ? 1u : 0u) << "frame " << f;
    }
    // The menu opens with an event at the start of the range and closes with one after it.
    ASSERT_EQ(s.frames[3].events.size(), 1u);
    EXPECT_TRUE(s.frames[3].events[0].opening);
    ASSERT_EQ(s.frames[6].events.size(), 1u);
    EXPECT_FALSE(s.frames[6].events[0].opening);
    EXPECT_TRUE(s.frames[4].events.empty());
}

TEST(Scenario, DefaultsAreAPlayableGame) {
    auto s = Load("");
    EXPECT_EQ(s.platform, Sim::Platform::MicrosoftStore);
    EXPECT_EQ(s.frames[0].state.openMenus, (std::set<std::string>{"HUDMenu"}));
    EXPECT_TRUE(s.frames[0].state.player);
    EXPECT_TRUE(s.frames[0].state.pad.connected);
    EXPECT_EQ(s.messages, (std::vector<std::uint32_t>{0}));
    EXPECT_FALSE(s.ini.has_value());
}

struct Bad {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const Bad& c, std::ostream* out) {
    *out << c.name;
}

class ScenarioErrors : public testing::TestWithParam<Bad> {};

TEST_P(ScenarioErrors, SayWhatIsWrongAndWhere) {
    try {
        Load(GetParam().text);
        FAIL() << "accepted";
    } catch (const Sim::ScenarioError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("test.toml:"), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScenarioErrors,
    testing::Values(
        Bad{"unknown_header_key", "frame_count = 3", "unknown key `frame_count`"},
        Bad{"unknown_frame_key", "[[frame]]\nat = 1\nhodl = [\"T\"]", "unknown key `hodl`"},
        Bad{"unknown_key_name", "[[frame]]\nat = 1\nhold = [\"NOKEY\"]", "unknown key name `NOKEY`"},
        Bad{"unknown_pad_button", "[[frame]]\nat = 1\npad = [\"Z\"]", "unknown pad button `Z`"},
        Bad{"unknown_movement", "[[frame]]\nat = 1\nmovement = \"flying\"", "unknown movement `flying`"},
        Bad{"frame_beyond_the_end", "frames = 3\n[[frame]]\nat = 5", "beyond `frames = 3`"},
        Bad{"frame_without_at", "[[frame]]\nhold = []", "needs `at`"},
        Bad{"unknown_fault", "[address_library]\nfault = \"broken\"", "unknown fault"},
        Bad{"missing_id_without_id", "[address_library]\nfault = \"missing-id\"", "needs `missing_id`"},
        Bad{"unknown_platform", "platform = \"GOG\"", "platform is"},
        Bad{"unknown_load_result", "[expect]\nload = \"maybe\"", "load is"},
        Bad{"write_without_value", "[[frame]]\nat = 1\nwrites = [\"SPEEDMULT\"]", "a write reads"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioNames, KeysAndButtons) {
    EXPECT_EQ(Sim::VirtualKeyFromName("t"), 'T');
    EXPECT_EQ(Sim::VirtualKeyFromName("F5"), 0x74);
    EXPECT_EQ(Sim::VirtualKeyFromName("shift"), 0x10);
    EXPECT_EQ(Sim::VirtualKeyFromName("0x54"), 0x54);
    EXPECT_EQ(Sim::PadButtonFromName("rb"), 0x0200);
    EXPECT_EQ(Sim::PadButtonFromName("Y"), 0x8000);
    EXPECT_EQ(Sim::VirtualKeyName(0x11), "CTRL");
}

} // namespace

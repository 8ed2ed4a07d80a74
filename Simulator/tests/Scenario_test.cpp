/*
 * Checks how scenario text in TOML becomes a list of frames, and that faulty text is refused with
 * a useful message. A Load helper puts a name in front of a snippet and hands it to
 * LoadScenarioText, and the test then compares the returned Scenario frame by frame. The settings
 * cases work on real files in a temporary folder, because their lists and settings files are found
 * relative to the scenario's path. Wrong snippets must throw ScenarioError with an expected
 * fragment in its text. The README tests at the end tie the written reference to the keys the
 * reader allows.
 */
#include "Paths.h"
#include "Os.h"
#include "Scenario.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using Sim::LoadScenarioText;

// The name goes first because TOML takes a bare key after a table header as part of that table. A
// snippet must likewise put its own top-level keys before its first `[table]`. The file name
// "test.toml" is what ScenarioErrors later looks for in the messages.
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
at = 3
pad_connected = false
[[frame]]
at = 4
hold = []
)");
    // `frames = 6` gives seven entries: frame 0, the state before the first numbered frame, and
    // frames 1 to 6. An entry's `at` is therefore the index into `frames` directly.
    ASSERT_EQ(s.frames.size(), 7u);
    const std::set<int> t{'T'};
    // T goes down at 2, stays down at 3 because that entry says nothing of keys, and goes up at 4
    // because an empty `hold` replaces the set. Leaving `hold` out and giving it empty are thus
    // different things.
    const bool held[] = {false, false, true, true, false, false, false};
    for (int f = 0; f <= 6; ++f) {
        EXPECT_EQ(s.frames[f].state.keys == t, held[f]) << "frame " << f;
        // No later entry names a movement, so sprinting lasts from frame 2 to the end.
        EXPECT_EQ(s.frames[f].state.movement.sprinting, f >= 2) << "frame " << f;
        // A frame that sets only the pad's connection sets it all the same.
        EXPECT_EQ(s.frames[f].state.pad.connected, f < 3) << "frame " << f;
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
        // Both ends of "3..5" belong to the range, so frame 5 still has the changes and frame 6 is
        // the first without them.
        bool inside = f >= 3 && f <= 5;
        EXPECT_EQ(s.frames[f].state.keys.size(), inside ? 2u : 0u) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.pad.buttons, inside ? 0x0200 : 0) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.globalOverrides.count("SPWalkState"), inside ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.openMenus.count("PauseMenu"), inside ? 1u : 0u) << "frame " << f;
        // `console` is an expectation, not state. The range repeats it on each of its frames, and
        // nothing is carried over to frame 6.
        EXPECT_EQ(s.frames[f].expects.size(), inside ? 1u : 0u) << "frame " << f;
    }
    // The menu opens with an event at the start of the range and closes with one after it.
    ASSERT_EQ(s.frames[3].events.size(), 1u);
    EXPECT_TRUE(s.frames[3].events[0].opening);
    ASSERT_EQ(s.frames[6].events.size(), 1u);
    EXPECT_FALSE(s.frames[6].events[0].opening);
    // Events mark changes, not states: on frame 4 the menu is still in `openMenus`, but nothing
    // opened or closed there.
    EXPECT_TRUE(s.frames[4].events.empty());
}

// A range puts back only what it set: another entry's change inside the range, of another global or
// of the same one, is not undone by the range's end.
TEST(Scenario, ARangePutsBackOnlyWhatItSet) {
    auto s = Load(R"(
frames = 9
[[frame]]
at = 1
set_globals = { SPSneakState = 5.0 }
[[frame]]
at = "2..6"
set_globals = { SPWalkState = 10.0 }
release_globals = ["SPSneakState"]
[[frame]]
at = 4
set_globals = { SPJumpState = 1.0 }
)");
    // SPSneakState is set at 1, released during 2..6 and back from 7 on. SPJumpState is set at 4,
    // in the middle of the range, by an entry without an end, so it must outlast the range and
    // still be there at 9.
    for (int f = 0; f <= 9; ++f) {
        const auto& globals = s.frames[f].state.globalOverrides;
        const bool inside = f >= 2 && f <= 6;
        EXPECT_EQ(globals.count("SPWalkState"), inside ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(globals.count("SPSneakState"), f >= 1 && !inside ? 1u : 0u) << "frame " << f;
        EXPECT_EQ(globals.count("SPJumpState"), f >= 4 ? 1u : 0u) << "frame " << f;
    }
    // The presence check above would also pass with a wrong number, so this makes sure that the
    // released override returns with its old value.
    EXPECT_EQ(s.frames[7].state.globalOverrides.at("SPSneakState"), 5.0f);
}

TEST(Scenario, DefaultsAreAPlayableGame) {
    auto s = Load("");
    EXPECT_EQ(s.platform, Sim::Platform::MicrosoftStore);
    // The whole set is compared, so a further menu open by default would fail here too.
    EXPECT_EQ(s.frames[0].state.openMenus, (std::set<std::string>{"HUDMenu"}));
    EXPECT_TRUE(s.frames[0].state.player);
    EXPECT_TRUE(s.frames[0].state.pad.connected);
    EXPECT_EQ(s.messages, (std::vector<std::uint32_t>{0}));
    EXPECT_FALSE(s.ini.has_value());
    EXPECT_FALSE(s.runningGame.has_value()) << "no stand-in game unless asked for";
}

// TOML has its own literals for nan and inf, and the reader also takes nan as a string. These
// values have to reach the overrides unchanged, without being refused or clamped.
TEST(Scenario, GlobalsMayHoldNoFiniteNumber) {
    auto s = Load(R"(
frames = 1
[[frame]]
at = 1
set_globals = { SPJumpMultBase = nan, SPJumpMult = inf, SPWalkState = -inf, SPSneakState = "nan" }
)");
    const auto& globals = s.frames[1].state.globalOverrides;
    // A NaN is unequal even to itself, so EXPECT_EQ could never pass here.
    EXPECT_TRUE(std::isnan(globals.at("SPJumpMultBase")));
    EXPECT_TRUE(std::isnan(globals.at("SPSneakState")));
    EXPECT_EQ(globals.at("SPJumpMult"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(globals.at("SPWalkState"), -std::numeric_limits<float>::infinity());
}

TEST(Scenario, PaddedFoldersGoBeforeTheLastName) {
    auto s = Load(R"(
[folders]
game = "Games/Starfield"
game_padding = 401
documents_padding = 10
)");
    // 401 characters take three folders of 200 (each with its separator), before "Starfield".
    const std::string pad0 = "padding-0-" + std::string(189, 'x') + "/";
    // Each padding folder is 10 characters of numbered prefix, 189 of filler and a separator, 200
    // together. The number in the prefix keeps the nested folders' names apart.
    const std::string pad1 = "padding-1-" + std::string(189, 'x') + "/";
    const std::string pad2 = "padding-2-" + std::string(189, 'x') + "/";
    ASSERT_EQ(pad0.size(), 200u);
    // Padding is rounded up to whole folders: 401 / 200 gives three, 600 characters in all. They
    // go between "Games/" and the last name, so the path still ends in the folder that was asked
    // for.
    EXPECT_EQ(s.gameFolder, "Games/" + pad0 + pad1 + pad2 + "Starfield");
    EXPECT_TRUE(s.gameFolderNamed);
    // Ten characters also cost one whole folder. The documents folder may be padded without being
    // named, and then keeps its default name at the end.
    EXPECT_EQ(s.documentsFolder, pad0 + "Documents");
}

TEST(Scenario, BuildsNameWhereItRuns) {
    const std::string here = Sim::Os::BuildName();
    // The test has to hold on both builds, so it asks which one it is running on and takes the
    // other as the one that must be skipped.
    const std::string other = here == "native" ? "windows" : "native";
    EXPECT_FALSE(Load("builds = [\"" + here + "\"]").skipped);
    EXPECT_FALSE(Load("builds = [\"windows\", \"native\"]").skipped);
    // `skipped` is an optional text: empty means that the scenario runs, otherwise it holds the
    // reason. A build that does not match is no error, so Load returns normally.
    auto skipped = Load("builds = [\"" + other + "\"]").skipped;
    ASSERT_TRUE(skipped);
    EXPECT_EQ(*skipped, "it runs on the " + other + " build only");
}

TEST(Scenario, RunningGame) {
    auto held = Load("frames = 4\n[running_game]\nholds_sections = true\nlook_at = 3");
    ASSERT_TRUE(held.runningGame);
    EXPECT_TRUE(held.runningGame->holdsSections);
    EXPECT_EQ(held.runningGame->lookAt, 3);
    // The bare table header is enough to ask for a running game. Its defaults are then no held
    // sections and a look at frame 1.
    auto later = Load("frames = 2\n[running_game]");
    ASSERT_TRUE(later.runningGame);
    EXPECT_FALSE(later.runningGame->holdsSections);
    EXPECT_EQ(later.runningGame->lookAt, 1);
}

// A folder with a case list and its files, for the settings cases.
class SettingsCases : public testing::Test {
  protected:
    // The folder carries the name of the current test, so the tests of this fixture do not share
    // files. It is removed first as well, since a run that was cut short never reached TearDown.
    void SetUp() override {
        folder_ =
            std::filesystem::path(testing::TempDir()) /
            ("zephyrun-sim-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data" / "invalid");
        std::filesystem::create_directories(folder_ / "scenarios");
        // The list mixes what the reader has to cope with: CRLF line ends, a blank line, an entry
        // outside "invalid/" and one with another suffix. With the filters of casesTable two cases
        // remain, b.toml and c.toml. The two filtered files are never created.
        Write("data/list", "valid/a.toml\r\ninvalid/b.toml\r\ninvalid/b.json\r\n\r\ninvalid/c.toml\r\n");
        // The length is given because the bytes contain a NUL, where a string built from the bare
        // literal would end. The 0xFF byte is not valid UTF-8, so passing the file through a text
        // conversion would show.
        Write("data/invalid/b.toml", std::string("x = \"\xff\0\"\r\n", 8));
        Write("data/invalid/c.toml", "[a]\n[a]\n");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Binary mode keeps Windows from turning "\n" into "\r\n". The stream is a temporary, so the
    // file is closed, and its bytes written, when the statement ends.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // Hides the free Load inside this fixture. The scenario's path lies in `scenarios`, so
    // "../data/list" leads to the files written by SetUp. The scenario itself is never saved: its
    // path serves to resolve the others.
    Sim::Scenario Load(const std::string& text) {
        return LoadScenarioText("name = \"t\"\n" + text, (folder_ / "scenarios" / "s.toml").string());
    }

    std::filesystem::path folder_;
};

// The text ends inside `[settings_cases.after_reload]`, so whatever a test appends lands in that
// table. Top-level keys and frames have to come before it.
constexpr const char* casesTable = R"(
[settings_cases]
list = "../data/list"
select = "invalid/"
suffix = ".toml"
at = 2
[settings_cases.on_reload]
log_contains = ["Exception"]
[settings_cases.after_reload]
sleep = 37
)";

TEST_F(SettingsCases, AreSplicedInWithTheirBytes) {
    auto s = Load(std::string("frames = 4\n[[frame]]\nat = 1\nhold = [\"T\"]\n[[frame]]\nat = 2\nhold = []\n"
                              "sleep = 5\n") +
                  casesTable);
    // The streamed part is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced when the scenario runs.
    ASSERT_FALSE(s.skipped) << *s.skipped;
    EXPECT_EQ(s.settingsCases, 2);
    // Four frames of the scenario's own, plus two cases of two frames each: 4 + 2 * 2 = 8.
    ASSERT_EQ(s.frameCount, 8);
    // Frames 2..5 are the two cases; the scenario's frame 2 follows them as frame 6.
    for (int f = 2; f <= 5; ++f) {
        // A case takes a pair of frames. The even one puts the settings file in place and opens
        // the menu, the odd one closes it. With `at = 2` the pairs are 2 and 3 for b.toml, then 4
        // and 5 for c.toml.
        bool reload = f % 2 == 0;
        EXPECT_EQ(s.frames[f].ini.has_value(), reload) << "frame " << f;
        ASSERT_EQ(s.frames[f].events.size(), 1u) << "frame " << f;
        EXPECT_EQ(s.frames[f].events[0].menu, "PauseMenu");
        EXPECT_EQ(s.frames[f].events[0].opening, reload) << "frame " << f;
        EXPECT_EQ(s.frames[f].state.openMenus.count("PauseMenu"), reload ? 1u : 0u) << "frame " << f;
        // T is held from frame 1 and carried through the cases, because the entry that releases it
        // has moved from frame 2 to frame 6.
        EXPECT_EQ(s.frames[f].state.keys.size(), 1u) << "frame " << f;
        ASSERT_EQ(s.frames[f].expects.size(), 1u) << "frame " << f;
        EXPECT_EQ(s.frames[f].expects[0].label, f < 4 ? "invalid/b.toml" : "invalid/c.toml");
        // `sleep` stands in the after_reload table alone, so finding it on the odd frames shows
        // that the two expectation tables were not mixed up.
        EXPECT_EQ(s.frames[f].expects[0].sleep.has_value(), !reload) << "frame " << f;
    }
    EXPECT_EQ(s.frames[2].ini->bytes, std::string("x = \"\xff\0\"\r\n", 8));
    EXPECT_EQ(s.frames[4].ini->origin, "invalid/c.toml");
    EXPECT_TRUE(s.frames[6].state.keys.empty());
    ASSERT_EQ(s.frames[6].expects.size(), 1u);
    // The expectation moved along with its entry: `sleep = 5`, written for frame 2, is now checked
    // at frame 6.
    EXPECT_EQ(s.frames[6].expects[0].sleep, 5u);
}

// A file larger than the plugin reads is read only as far as it still counts as larger: a sparse
// file of gigabytes costs the simulator no more than that.
TEST_F(SettingsCases, IniFileIsReadNoFurtherThanThePluginReads) {
    Write("data/large.ini", "[GeneralMinor]\n");
    // The width matters: 10 << 30 is 10,737,418,240 and would overflow an int. Growing the file
    // this way fills it with zeros, without writing them one by one from here.
    std::filesystem::resize_file(folder_ / "data/large.ini", std::uintmax_t{10} << 30);
    auto s = Load("ini_file = \"../data/large.ini\"\n");
    ASSERT_TRUE(s.ini);
    EXPECT_EQ(s.ini->size(), Sim::Text::settingsFileReadBytes);
    EXPECT_EQ(s.ini->substr(0, 15), "[GeneralMinor]\n");
}

TEST_F(SettingsCases, AbsentListSkipsTheScenario) {
    std::string table = casesTable;
    // 12 is the length of "../data/list", so exactly that path is replaced and the rest of the
    // table stays as it was.
    table.replace(table.find("../data/list"), 12, "../none/list");
    auto s = Load("frames = 4\n" + table);
    ASSERT_TRUE(s.skipped);
    // The reason has to name the path that was looked for. The frame count stays at 4, since there
    // were no cases to splice in.
    EXPECT_NE(s.skipped->find("none"), std::string::npos) << *s.skipped;
    EXPECT_EQ(s.frameCount, 4);
}

// A settings file in any encoding reaches the run byte for byte from a file beside the scenario.
TEST_F(SettingsCases, IniFileIsReadByteForByte) {
    auto s = Load("ini_file = \"../data/invalid/b.toml\"\n");
    ASSERT_TRUE(s.ini);
    EXPECT_EQ(*s.ini, std::string("x = \"\xff\0\"\r\n", 8));
    struct {
        const char* text;
        const char* message;
    } mistakes[] = {
        {"ini = \"x\"\nini_file = \"../data/invalid/b.toml\"\n", "not both"},
        {"ini_file = \"../data/none.ini\"\n", "cannot be read"},
    };
    for (const auto& m : mistakes) {
        try {
            Load(m.text);
            // ADD_FAILURE lets the loop go on, so one accepted mistake does not hide the result of
            // the next. FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << m.text;
        } catch (const Sim::ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find(m.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(SettingsCases, MistakesAreErrors) {
    // In turn: a range 1..3 would be torn apart by cases spliced in at 2; the filter "other/"
    // matches nothing in the list; the appended `hold` falls into after_reload, which does not
    // know it; and with `frames = 0` the highest allowed `at` is 0 + 1 = 1, below the table's 2.
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"frames = 4\n[[frame]]\nat = \"1..3\"\nhold = [\"T\"]\n" + std::string(casesTable), "reach across"},
        {"frames = 4\n" +
             std::string(casesTable).replace(std::string(casesTable).find("invalid/"), 8, "other/"),
         "holds no case"},
        {"frames = 4\n" + std::string(casesTable) + "hold = [\"T\"]\n", "unknown key `hold`"},
        {"frames = 0\n" + std::string(casesTable), "from 1 to `frames` + 1"},
    };
    for (const auto& c : cases) {
        try {
            Load(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Sim::ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Scenario, SettingsPathEdits) {
    auto s = Load("frames = 3\n[[frame]]\nat = 1\nini_folder = true\n[[frame]]\nat = 2\nini = \"x\"\n"
                  "[[frame]]\nat = 3\nini_delete = true\n");
    // The three keys `ini_folder`, `ini` and `ini_delete` all fill the frame's one `ini` edit, and
    // its kind tells them apart. Frames without such a key have no edit at all.
    EXPECT_EQ(s.frames[1].ini->kind, Sim::SettingsEdit::Kind::Folder);
    EXPECT_EQ(s.frames[2].ini->kind, Sim::SettingsEdit::Kind::Write);
    EXPECT_EQ(s.frames[2].ini->bytes, "x");
    EXPECT_EQ(s.frames[3].ini->kind, Sim::SettingsEdit::Kind::Delete);
    EXPECT_FALSE(s.frames[0].ini);
    EXPECT_EQ(Load("ini_start = \"dangling_link\"").iniStart, Sim::Scenario::IniStart::DanglingLink);
    // `ini_start` and `ini` stand before `[folders]`, because after that header they would be read
    // as keys of the table.
    const auto link = Load("ini_start = \"link\"\nini = \"x\"\n[folders]\nplugins_read_only = true\n"
                           "[expect]\nsettings_file = \"unchanged\"");
    EXPECT_EQ(link.iniStart, Sim::Scenario::IniStart::Link);
    EXPECT_EQ(*link.ini, "x");
    EXPECT_TRUE(link.pluginsReadOnly);
    EXPECT_EQ(*link.expect.settingsFile, "unchanged");
}

// A snippet that must be refused. `name` becomes part of the gtest name, so it has to be unique
// and made of letters, digits and underscores. `message` is a fragment of the error, which leaves
// the rest of the wording free.
struct Bad {
    const char* name;
    const char* text;
    const char* message;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Bad.
// Without it, a failure would show the struct as raw bytes.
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
        // Besides the reason, the message must start its position with the file name and a colon,
        // so that an author can find the place.
        EXPECT_NE(std::string(error.what()).find("test.toml:"), std::string::npos) << error.what();
    }
}

// Entries escape twice: the four backslashes of folder_backslash are two in the TOML text and one
// in the folder name. The limits are tried just outside the range where it matters, as with
// `look_at` 0 and 4 for `frames = 3`.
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
        Bad{"write_without_value", "[[frame]]\nat = 1\nwrites = [\"SPEEDMULT\"]", "a write reads"},
        Bad{"sequence_item", "[[frame]]\nat = 1\nsequence = [\"sms 1\"]",
            "`console LINE` or `write NAME VALUE`"},
        Bad{"sequence_write_without_value", "[[frame]]\nat = 1\nsequence = [\"write SPEEDMULT\"]",
            "a write reads"},
        Bad{"polled_unknown_key", "[[frame]]\nat = 1\npolled_keys = [\"NOKEY\"]", "unknown key name `NOKEY`"},
        Bad{"log_count_negative", "[[frame]]\nat = 1\nlog_count = { \"x\" = -1 }", "0 or more"},
        Bad{"menus_contradict", "[[frame]]\nat = 1\nasked_menus = [\"HUDMenu\"]\nno_menus_asked = true",
            "contradicts"},
        Bad{"version_text", "[expect.version_record]\ncompatible = [\"1.14\"]", "is not a version"},
        Bad{"version_unknown_field", "[expect.version_record]\nbuild = 1", "unknown key `build`"},
        Bad{"look_beyond_the_end", "frames = 3\n[running_game]\nlook_at = 4", "from 1 to `frames`"},
        Bad{"look_at_the_load", "frames = 3\n[running_game]\nlook_at = 0", "from 1 to `frames`"},
        Bad{"running_game_without_frames", "frames = 0\n[running_game]", "`frames` is at least 1"},
        Bad{"running_game_unknown_key", "[running_game]\nholds = true", "unknown key `holds`"},
        Bad{"folder_above_the_run", "[folders]\ngame = \"../Starfield\"", "game is a relative folder"},
        Bad{"folder_absolute", "[folders]\ndocuments = \"/home/Documents\"",
            "documents is a relative folder"},
        Bad{"folder_backslash", "[folders]\ngame = \"Games\\\\Starfield\"", "game is a relative folder"},
        Bad{"folder_drive", "[folders]\ngame = \"D:/Games\"", "game is a relative folder"},
        Bad{"folders_the_same", "[folders]\ngame = \"Docs\"\ndocuments = \"Docs\"", "two folders"},
        Bad{"padding_unnamed_game", "[folders]\ngame_padding = 300", "game_padding lengthens a game folder"},
        Bad{"padding_zero", "[folders]\ndocuments_padding = 0", "documents_padding lies between 1 and 40000"},
        Bad{"builds_unknown", "builds = [\"linux\"]", "builds are \"windows\" and \"native\""},
        Bad{"builds_none", "builds = []", "builds names at least one build"},
        Bad{"ini_start_unknown", "ini_start = \"pipe\"", "ini_start is \"folder\", \"link\" or \"dangling_link\""},
        Bad{"ini_start_folder_with_text", "ini = \"x\"\nini_start = \"folder\"", "only a link has a file text"},
        Bad{"settings_file_unknown", "[expect]\nsettings_file = \"kept\"", "settings_file is"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioNames, KeysAndButtons) {
    // Names are matched without regard to case, "t" and "shift" as well as "F5". A key may also be
    // given by its code in hexadecimal.
    EXPECT_EQ(Sim::VirtualKeyFromName("t"), 'T');
    EXPECT_EQ(Sim::VirtualKeyFromName("F5"), 0x74);
    EXPECT_EQ(Sim::VirtualKeyFromName("shift"), 0x10);
    EXPECT_EQ(Sim::VirtualKeyFromName("0x54"), 0x54);
    EXPECT_EQ(Sim::PadButtonFromName("rb"), 0x0200);
    EXPECT_EQ(Sim::PadButtonFromName("Y"), 0x8000);
    EXPECT_EQ(Sim::VirtualKeyName(0x11), "CTRL");
}

} // namespace

namespace {

// The part of Simulator/README.md that is the format's reference: its example scenario and the
// settings cases' example.
std::string ScenarioReference() {
    std::ifstream in(Sim::PathOf(std::string(ZEPHYRUN_SOURCE_DIR) + "/Simulator/README.md"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::size_t start = readme.find("## Scenario files");
    const std::size_t end = readme.find("### Output expectations and strictness", start);
    // A missing start heading gives an empty text, which the caller reports, and so does an
    // unreadable file. If only the end heading is missing, `end - start` exceeds what is left and
    // substr stops at the end of the file.
    return start == std::string::npos ? std::string() : readme.substr(start, end - start);
}

// `key = ...` (commented out or inside an inline table too), or the table `[key]`, `[[key]]`,
// `[parent.key]`.
bool Names(const std::string& reference, const std::string& key) {
    // The character before the key must not belong to a name, so "no_log =" does not count for
    // `log`. The key goes into the pattern unescaped, so it may hold no characters with a meaning
    // in a regex.
    const std::regex assigned("(^|[^A-Za-z0-9_])" + key + "\\s*=");
    const std::regex table("\\[\\[?([A-Za-z_]+\\.)?" + key + "\\]");
    return std::regex_search(reference, assigned) || std::regex_search(reference, table);
}

// A key added to the reader without a word in the README fails here. Names gets the key without
// its table, so the place of the mention is not checked.
TEST(ScenarioReference, NamesEveryKeyTheReaderAllows) {
    const std::string reference = ScenarioReference();
    ASSERT_FALSE(reference.empty()) << "Simulator/README.md has no section \"## Scenario files\"";
    for (const Sim::TableKeys& table : Sim::ScenarioKeys()) {
        // An empty list would let the inner loop pass without checking anything.
        ASSERT_FALSE(table.keys.empty()) << table.table;
        for (const std::string& key : table.keys) {
            EXPECT_TRUE(Names(reference, key))
                << "Simulator/README.md: the key `" << key << "` of " << table.table
                << " is missing from \"Scenario files\": add it to the example there with what it does";
        }
    }
}

TEST(ScenarioReference, TellsAKeyFromAWordOfItsName) {
    // The reference test's own reading: a key named only inside another's name, or without `=`, is
    // not named.
    EXPECT_TRUE(Names("frames = 12", "frames"));
    EXPECT_TRUE(Names("# ini_file = \"x\"", "ini_file"));
    EXPECT_TRUE(Names("writes = [{ av = \"A\", value = 1 }]", "value"));
    EXPECT_TRUE(Names("[expect.version_record]", "version_record"));
    EXPECT_TRUE(Names("[[frame]]", "frame"));
    EXPECT_FALSE(Names("no_log = []", "log"));
    EXPECT_FALSE(Names("log_count = {}", "log"));
    EXPECT_FALSE(Names("the log holds", "log"));
}

} // namespace

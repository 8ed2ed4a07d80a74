/*
 * Checks how a run is judged against its scenario, without playing one: a scenario is loaded from
 * TOML text, a run record is filled by hand, and Sim::Compare returns the failures. In the case
 * tables an empty failure text asks for no failures at all; otherwise the text must occur
 * somewhere in the joined failures, so further failures beside it do not matter. The tables cover
 * console lines, outputs judged by frame and by run, and the rest of the record. Plain tests then
 * cover the settings path, frames that did not run, float precision and log prefixes.
 */
#include "Paths.h"
#include "Runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>

namespace {

// A completed run whose frame 1 sent `console` and wrote `writes`.
Sim::RunResult FakeRun(const std::string& scenario, std::vector<std::string> console,
                       std::vector<Sim::ActorValueWrite> writes = {}, std::vector<std::string> log = {}) {
    Sim::RunResult result;
    // The given text follows `name` and `frames` while still at the top level, so it may begin
    // with keys of the scenario itself before it opens a table.
    result.scenario = Sim::LoadScenarioText("name = \"t\"\nframes = 2\n" + scenario, "compare.toml");
    result.outcome = "completed";
    result.record.ended = true;
    // Frames 0, 1 and 2 all count as run, so that an expectation on frame 2 is judged by its
    // content. A test about a frame that was not played has to clear the flag itself.
    for (int f = 0; f <= 2; ++f) {
        result.record.At(f).ran = true;
    }
    result.record.At(1).console = std::move(console);
    result.record.At(1).writes = std::move(writes);
    result.record.At(1).log = std::move(log);
    return result;
}

// Binary mode keeps the line ends as they are in the file, which a byte-for-byte comparison needs.
// A file that cannot be opened gives an empty text and no error, so the caller has to check for
// that.
std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(Sim::PathOf(std::string(ZEPHYRUN_SOURCE_DIR) + "/" + relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each failure ends in a line feed, so one search covers them all and the result is empty only
// when there were none.
std::string Joined(const std::vector<std::string>& failures) {
    std::string text;
    for (const auto& f : failures) {
        text += f + "\n";
    }
    return text;
}

struct Case {
    // Becomes part of the test's name unchanged, so it may hold only letters, digits and
    // underscores, and must be unique within its suite.
    const char* name;
    const char* scenario;
    std::vector<std::string> console;
    const char* failure; // empty: passes
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Expectations : public testing::TestWithParam<Case> {};

TEST_P(Expectations, AreJudged) {
    const Case& c = GetParam();
    // No writes and no log are given, so frame 1 holds nothing but the case's console lines.
    auto failures = Sim::Compare(FakeRun(c.scenario, c.console));
    if (std::string(c.failure).empty()) {
        EXPECT_TRUE(failures.empty()) << Joined(failures);
    } else {
        EXPECT_NE(Joined(failures).find(c.failure), std::string::npos) << Joined(failures);
    }
}

// Listed lines are matched as a subsequence: "a", "c" is found in "a", "b", "c" with "b" skipped,
// while "c", "a" fails for its order and "d" as missing, each with its own message. Strictness
// forbids the skipping. In strict_header_silent_frames the only table is for frame 2, yet the line
// sent on frame 1 fails, so the scenario's strictness also reaches frames that have no table.
INSTANTIATE_TEST_SUITE_P(
    Console, Expectations,
    testing::Values(
        Case{"subsequence_passes", "[[frame]]\nat = 1\nconsole = [\"a\", \"c\"]", {"a", "b", "c"}, ""},
        Case{"order_matters",
             "[[frame]]\nat = 1\nconsole = [\"c\", \"a\"]",
             {"a", "b", "c"},
             "not in the expected order"},
        Case{"missing_line", "[[frame]]\nat = 1\nconsole = [\"d\"]", {"a"}, "`d` is missing"},
        Case{"strict_frame_rejects_extra",
             "[[frame]]\nat = 1\nstrict_console = true\nconsole = [\"a\"]",
             {"a", "b"},
             "not exactly the ones listed"},
        Case{"strict_header_silent_frames",
             "strict_console = true\n[[frame]]\nat = 2\nconsole = [\"x\"]",
             {"a"},
             "frame 1: strict_console"},
        Case{"no_console_true", "[[frame]]\nat = 1\nno_console = true", {"a"}, "not exactly"},
        Case{"no_console_substring",
             "[[frame]]\nat = 1\nno_console = [\"sms\"]",
             {"0x14.sms 1"},
             "should not be sent"},
        Case{"run_level_strict", "strict_console = true\n[expect]\nconsole = [\"a\"]", {"a"}, ""},
        Case{"outcome_default_completed", "[expect]\nexit_code = 1", {}, "outcome: expected exit"}),
    [](const auto& info) { return std::string(info.param.name); });

// One output expectation: the same keys, as a [[frame]] on frame 1 and as [expect] over the run,
// judge the same way.
struct OutputCase {
    const char* name;
    // A strict_console here is the scenario's, while one in `keys` belongs to the table under
    // test; the cases set the two against each other.
    const char* header; // the scenario's own keys, before either table
    const char* keys;
    std::vector<std::string> console;
    // Given without the log prefix, which the test puts on.
    std::vector<std::string> messages; // log messages of frame 1
    std::vector<std::string> sounds;
    const char* failure; // empty: passes
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputExpectations : public testing::TestWithParam<OutputCase> {};

// All output lies on frame 1, so that frame and the whole run hold the same lines, messages and
// sounds. That is why one expected failure can serve for both tables.
TEST_P(OutputExpectations, JudgeAFrameAndTheRunAlike) {
    const OutputCase& c = GetParam();
    for (const char* table : {"[[frame]]\nat = 1\n", "[expect]\n"}) {
        std::vector<std::string> log;
        for (const auto& m : c.messages) {
            // `Utility.cpp` and `info` occur in this prefix and in none of the messages. A search
            // that included the prefix would therefore wrongly satisfy log_contains and wrongly
            // trip no_log.
            log.push_back("[12/31/26 05:00:00][info](Utility.cpp:12) " + m);
        }
        auto run = FakeRun(std::string(c.header) + table + c.keys, c.console, {}, log);
        run.record.At(1).sounds = c.sounds;
        auto failures = Sim::Compare(run);
        if (std::string(c.failure).empty()) {
            EXPECT_TRUE(failures.empty()) << table << Joined(failures);
        } else {
            EXPECT_NE(Joined(failures).find(c.failure), std::string::npos) << table << Joined(failures);
        }
    }
}

// A table's own strict_console outranks the scenario's: with its own false the extra "b" passes
// under a strict scenario, and without a value of its own it fails. Under a strict scenario
// console_contains does not count as listing a line, so "a" fails although it contains "a". A
// log_count is exact in both directions: one message fails against 2, and two fail against 1.
INSTANTIATE_TEST_SUITE_P(
    Output, OutputExpectations,
    testing::Values(
        OutputCase{"own_strictness_rejects_extra", "", "strict_console = true\nconsole = [\"a\"]", {"a", "b"},
                   {}, {}, "the console lines are not exactly the ones listed"},
        OutputCase{"own_strictness_without_lines", "", "strict_console = true", {"a"}, {}, {},
                   "the console lines are not exactly the ones listed"},
        OutputCase{"no_console_true", "", "no_console = true", {"a"}, {}, {}, "not exactly the ones listed"},
        OutputCase{"own_false_wins_over_the_scenario", "strict_console = true\n",
                   "strict_console = false\nconsole = [\"a\"]", {"a", "b"}, {}, {}, ""},
        OutputCase{"own_false_without_lines_leaves_it_free", "strict_console = true\n", "strict_console = false",
                   {"a"}, {}, {}, ""},
        OutputCase{"scenario_strictness_holds_listed_lines", "strict_console = true\n", "console = [\"a\"]",
                   {"a", "b"}, {}, {}, "the console lines are not exactly the ones listed"},
        OutputCase{"scenario_strictness_silences_the_unlisted", "strict_console = true\n",
                   "console_contains = [\"a\"]", {"a"}, {}, {},
                   "frame 1: strict_console, but lines were sent that no expectation lists"},
        OutputCase{"log_contains_reads_the_message", "", "log_contains = [\"Utility.cpp\"]", {}, {"x"}, {},
                   "log line containing `Utility.cpp` is missing"},
        OutputCase{"no_log_reads_the_message", "", "no_log = [\"info\"]", {}, {"Jumped => true"}, {}, ""},
        OutputCase{"no_log_found", "", "no_log = [\"Jump\"]", {}, {"Jumped => true"}, {},
                   "log line `Jumped => true` should not be written"},
        OutputCase{"log_count", "", "log_count = { \"Jumped => true\" = 2 }", {}, {"Jumped => true"}, {},
                   "written 1 time(s), not 2"},
        OutputCase{"log_count_over", "", "log_count = { \"Jumped => true\" = 1 }", {},
                   {"Jumped => true", "Jumped => true"}, {}, "written 2 time(s), not 1"},
        OutputCase{"sounds_in_order", "", "sound = [\"B\", \"A\"]", {}, {}, {"A", "B"},
                   "sound `A` appears, but not in the expected order"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the plugin asked and the host noted, and the order of what it sent, judged on frame 1 (and
// over the run).
struct RecordCase {
    const char* name;
    const char* scenario;
    // Runs after the scenario is loaded and before the judging, on a record whose frames are
    // empty, so a case sets only the part it is about.
    std::function<void(Sim::RunRecord&)> fill;
    const char* failure; // empty: passes
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordExpectations : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordExpectations, AreJudged) {
    const RecordCase& c = GetParam();
    auto result = FakeRun(c.scenario, {});
    c.fill(result.record);
    auto failures = Sim::Compare(result);
    if (std::string(c.failure).empty()) {
        EXPECT_TRUE(failures.empty()) << Joined(failures);
    } else {
        EXPECT_NE(Joined(failures).find(c.failure), std::string::npos) << Joined(failures);
    }
}

// A set keeps neither order nor repeats, so a case can tell which menus were asked about but not
// how often or in what sequence.
void Asked(Sim::RunRecord& r, std::set<std::string> menus) {
    r.At(1).askedMenus = std::move(menus);
}

// Console lines and writes share the one `outputs` list, told apart by the flag, which is what
// keeps their order relative to each other. The frame's separate `console` and `writes` lists stay
// empty, so this helper and the next serve the sequence expectations.
void Output(Sim::RunRecord& r, const std::string& line) {
    r.At(1).outputs.push_back({false, line, {}});
}

// The flag is true for a write, and the console text stays empty.
void Write(Sim::RunRecord& r, const std::string& name, double value) {
    r.At(1).outputs.push_back({true, {}, {name, value}});
}

// Appends to what the frame already logged and gives each message the full prefix, as Compare
// matches only the part after it.
void Log(Sim::RunRecord& r, std::vector<std::string> messages) {
    for (auto& m : messages) {
        r.At(1).log.push_back("[12/31/26 05:00:00][info](Utility.cpp:12) " + m);
    }
}

void VersionFields(Sim::RunRecord& r) {
    r.host = {{"version.layout", "1"},
              {"version.plugin", std::to_string(0x10000000)},
              {"version.name", "Zephyrun"},
              {"version.author", "Zephyrun contributors"},
              {"version.compatible", std::to_string(0x010E04A0)},
              {"version.address-independence", "0"},
              {"version.structure-independence", "0"},
              {"version.minimum-host", "0"}};
}

// Many of these cases come in pairs that differ in one detail, so that a rule is seen both to
// accept and to reject. The key lists hold Windows virtual-key codes: a letter is its own
// upper-case character, and 0x11 is the control key that the scenario calls "ctrl".
INSTANTIATE_TEST_SUITE_P(
    Record, RecordExpectations,
    testing::Values(
        RecordCase{"asked_menus_exact", "[[frame]]\nat = 1\nasked_menus = [\"HUDMenu\", \"BarterMenu\"]",
                   [](auto& r) {
                       // The scenario names the same two menus the other way round, which must not
                       // matter.
                       Asked(r, {"BarterMenu", "HUDMenu"});
                   },
                   ""},
        RecordCase{"asked_menus_extra", "[[frame]]\nat = 1\nasked_menus = [\"HUDMenu\", \"BarterMenu\"]",
                   [](auto& r) {
                       // The list is exact: a menu asked about but not listed fails here, and one
                       // listed but not asked about fails in the next case.
                       Asked(r, {"BarterMenu", "HUDMenu", "SpaceshipEditorMenu"});
                   },
                   "asked besides: SpaceshipEditorMenu"},
        RecordCase{"asked_menus_missing", "[[frame]]\nat = 1\nasked_menus = [\"HUDMenu\", \"Console\"]",
                   [](auto& r) { Asked(r, {"HUDMenu"}); }, "not asked: Console"},
        RecordCase{"no_menus_asked", "[[frame]]\nat = 1\nno_menus_asked = true",
                   [](auto& r) { Asked(r, {"HUDMenu"}); }, "asked besides: HUDMenu"},
        RecordCase{"polled_keys_none", "[[frame]]\nat = 1\npolled_keys = []",
                   [](auto& r) { r.At(1).polledKeys = {'T'}; }, "asked besides: T"},
        RecordCase{"polled_keys_by_name", "[[frame]]\nat = 1\npolled_keys = [\"ctrl\"]",
                   [](auto& r) { r.At(1).polledKeys = {0x11}; }, ""},
        RecordCase{"pad_polled_false", "[[frame]]\nat = 1\npad_polled = false",
                   [](auto& r) { r.At(1).padPolls = 1; }, "XInputGetState was called 1 time(s)"},
        RecordCase{"pad_polled_true", "[[frame]]\nat = 1\npad_polled = true", [](auto&) {},
                   "XInputGetState was not called"},
        RecordCase{"frame_note_forbidden", "[[frame]]\nat = 1\nno_host_notes = [\"IsMenuOpen\"]",
                   [](auto& r) { r.At(1).notes = {"IsMenuOpen asked with a null menu manager"}; },
                   "should not be made"},
        RecordCase{"frame_note_other_passes", "[[frame]]\nat = 1\nno_host_notes = [\"IsMenuOpen\"]",
                   [](auto& r) { r.At(1).notes = {"Sleep(0) on the game thread"}; }, ""},
        RecordCase{"run_no_notes_at_all", "[expect]\nno_host_notes = true",
                   [](auto& r) {
                       // This note stands among the run's host entries and not in frame 1's notes,
                       // so it shows that the run's no_host_notes reads that list.
                       r.host = {{"note", "Sleep(0) on the game thread"}};
                   },
                   "should not be made"},
        RecordCase{"sequence_in_order",
                   "[[frame]]\nat = 1\nsequence = [\"console a\", \"write SPEEDMULT 276.4\", \"console b\"]",
                   [](auto& r) {
                       // The "x" in between is skipped, so a sequence need not list everything.
                       // The value is the float nearest to 276.4 widened to double, and it must
                       // match the decimal text.
                       Output(r, "a");
                       Write(r, "SPEEDMULT", 276.3999938964844);
                       Output(r, "x");
                       Output(r, "b");
                   },
                   ""},
        RecordCase{"sequence_order_across_kinds",
                   "[[frame]]\nat = 1\nsequence = [\"write FALLSPEEDMULT 100\", \"console 0x14.sms 1\"]",
                   [](auto& r) {
                       // Both entries are there, but the console line came first. Only the shared
                       // list can show this, as two separate lists would each look complete.
                       Output(r, "0x14.sms 1");
                       Write(r, "FALLSPEEDMULT", 100);
                   },
                   "not in the expected order"},
        RecordCase{"sequence_kind_matters", "[[frame]]\nat = 1\nsequence = [\"console SPEEDMULT 100\"]",
                   [](auto& r) { Write(r, "SPEEDMULT", 100); }, "`console SPEEDMULT 100` is missing"},
        RecordCase{"log_count_short", "[[frame]]\nat = 1\nlog_count = { \"Ratio:0.4\" = 2 }",
                   [](auto& r) {
                       // "Ratio:0.45" begins with the listed text but is a different message, so
                       // the count is 1 and not 2. The same whole-message rule lets the next case
                       // expect zero of "Jumped" while "Jumped => true" was written.
                       Log(r, {"Ratio:0.4", "Ratio:0.45"});
                   },
                   "written 1 time(s), not 2"},
        RecordCase{"log_count_zero", "[[frame]]\nat = 1\nlog_count = { \"Jumped\" = 0 }",
                   [](auto& r) { Log(r, {"Jumped => true"}); }, ""},
        RecordCase{"log_first_in_place", "[expect]\nlog_first = [\"A\", \"B\"]",
                   [](auto& r) {
                       // The "C" that follows is allowed, as only the beginning of the log is held
                       // to the list.
                       Log(r, {"A", "B", "C"});
                   },
                   ""},
        RecordCase{"log_first_not_first", "[expect]\nlog_first = [\"B\"]",
                   [](auto& r) {
                       // "B" was written, but second, so being present is not enough.
                       Log(r, {"A", "B"});
                   },
                   "does not begin with"},
        RecordCase{"log_first_too_short", "[expect]\nlog_first = [\"A\", \"B\"]",
                   [](auto& r) { Log(r, {"A"}); }, "does not begin with"},
        RecordCase{"sleeps_stray_worker", "[expect]\nsleeps = 0",
                   [](auto& r) {
                       // One recorded call fails against an expected zero. The next case leaves
                       // the entry out and must fail too, so a count that was not recorded is not
                       // taken for zero.
                       r.host = {{"sleeps", "1"}};
                   },
                   "expected 0 Sleep call(s) by the worker, got 1"},
        RecordCase{"sleeps_unrecorded", "[expect]\nsleeps = 0", [](auto&) {}, "got none recorded"},
        RecordCase{
            "version_record_matches",
            "[expect.version_record]\nlayout = 1\nplugin_version = \"16.0.0.0\"\nname = \"Zephyrun\"\n"
            "author = \"Zephyrun contributors\"\ncompatible = [\"1.14.74.0\"]\naddress_independence = 0\n"
            "structure_independence = 0\nminimum_host = 0",
            VersionFields, ""},
        RecordCase{"version_record_list_exact",
                   "[expect.version_record]\ncompatible = [\"1.14.74.0\", \"1.14.73.0\"]", VersionFields,
                   "are [1.14.74.0], not [1.14.74.0, 1.14.73.0]"},
        RecordCase{"version_record_plugin_version", "[expect.version_record]\nplugin_version = 0x01000000",
                   VersionFields, "0x10000000 (16.0.0.0), not 0x01000000 (1.0.0.0)"},
        RecordCase{"version_record_none", "[expect.version_record]\nlayout = 1", [](auto&) {},
                   "the host read none"}),
    [](const auto& info) { return std::string(info.param.name); });

// What stood at the settings path after the run, against the scenario's start or the default file.
TEST(Expectations, SettingsPathAfterTheRun) {
    // Read from the plugin's own file, so the cases follow a change of its defaults. An unreadable
    // file would come back as empty text, and the check below stops the test before the cases
    // compare against that.
    const std::string defaultText = ReadSourceFile("Plugin/src/Settings/Zephyrun.ini");
    ASSERT_FALSE(defaultText.empty());
    struct SettingsCase {
        const char* name;
        std::string scenario;
        // In the order the cases fill it: the kind of thing found at the path, its text, the
        // link's target, whether the link leads to something, and the names of files left beside
        // it.
        Sim::SettingsPathSeen seen;
        const char* failure; // empty: passes
    };
    // What "unchanged" asks for depends on the start: the same text for a file, still a folder for
    // a folder, still nothing when there was nothing. A link that led nowhere must still do so;
    // writing through it would create its target, which the followed case shows by text behind the
    // same link. The default file is held to the byte, so one added space fails. A leftover fails
    // even though its scenario says nothing about the settings file.
    const SettingsCase cases[] = {
        {"default written", "[expect]\nsettings_file = \"default\"", {"file", defaultText, "", false, {}}, ""},
        {"default one byte off", "[expect]\nsettings_file = \"default\"",
         {"file", defaultText + " ", "", false, {}}, "holds a file of"},
        {"default missing", "[expect]\nsettings_file = \"default\"", {"none", "", "", false, {}},
         "holds nothing, not the plugin's default settings file"},
        {"unchanged file", "ini = \"a\"\n[expect]\nsettings_file = \"unchanged\"", {"file", "a", "", false, {}}, ""},
        {"file overwritten", "ini = \"a\"\n[expect]\nsettings_file = \"unchanged\"",
         {"file", defaultText, "", false, {}}, "not the scenario's file"},
        {"no file stays none", "[expect]\nsettings_file = \"unchanged\"", {"none", "", "", false, {}}, ""},
        {"folder kept", "ini_start = \"folder\"\n[expect]\nsettings_file = \"unchanged\"",
         {"folder", "", "", false, {}}, ""},
        {"folder replaced", "ini_start = \"folder\"\n[expect]\nsettings_file = \"unchanged\"",
         {"file", defaultText, "", false, {}}, "not the folder"},
        {"dangling link kept", "ini_start = \"dangling_link\"\n[expect]\nsettings_file = \"unchanged\"",
         {"link", "", "nothing.ini", false, {}}, ""},
        {"dangling link followed", "ini_start = \"dangling_link\"\n[expect]\nsettings_file = \"unchanged\"",
         {"link", defaultText, "nothing.ini", true, {}}, "leading nowhere"},
        {"linked file kept", "ini_start = \"link\"\nini = \"b\"\n[expect]\nsettings_file = \"unchanged\"",
         {"link", "b", "Zephyrun-linked.ini", true, {}}, ""},
        {"none left", "[expect]\nsettings_file = \"none\"", {"file", "x", "", false, {}}, "not nothing"},
        {"a write's leftover", "", {"none", "", "", false, {"Zephyrun.ini.12-0.new"}},
         "Zephyrun.ini.12-0.new was left beside"},
    };
    for (const SettingsCase& c : cases) {
        // All cases run inside one test, so the trace is what names the failing one. The checks in
        // the loop do not end the test, so the later cases still run.
        SCOPED_TRACE(c.name);
        Sim::RunResult run = FakeRun(c.scenario, {});
        run.settingsSeen = c.seen;
        const std::string failures = Joined(Sim::Compare(run));
        if (std::string(c.failure).empty()) {
            EXPECT_EQ(failures, "");
        } else {
            EXPECT_NE(failures.find(c.failure), std::string::npos) << failures;
        }
    }
}

// A run ended by end_after_stop plays no frame after its end; any other run that stops early fails
// the frames it did not play.
TEST(Expectations, FramesAfterAnEarlyEndAreNotPlayed) {
    // Frame 2 carries an expectation but is marked as not run in both rounds; only end_after_stop
    // differs.
    for (const bool early : {true, false}) {
        Sim::RunResult run = FakeRun(std::string(early ? "end_after_stop = 1\n" : "") +
                                         "[[frame]]\nat = 2\nmovement = \"standing\"",
                                     {});
        run.record.At(2).ran = false;
        const std::string failures = Joined(Sim::Compare(run));
        // Checks both directions at once: "never ran" must be absent after the allowed early end
        // and present otherwise. Other failures are left out of account.
        EXPECT_EQ(failures.find("frame 2: never ran") != std::string::npos, !early) << failures;
    }
}

TEST(Expectations, WritesCompareAtFloatPrecision) {
    // The decimal 276.4 has to match 276.3999938964844, the nearest float seen as a double, so an
    // exact comparison of doubles would fail. NaN needs a rule of its own, because it is not equal
    // even to itself.
    std::string scenario = "[[frame]]\nat = 1\nwrites = [\"SPEEDMULT 276.4\", \"FALLSPEEDMULT nan\"]";
    auto ok = Sim::Compare(
        FakeRun(scenario, {}, {{"SPEEDMULT", 276.3999938964844}, {"FALLSPEEDMULT", std::nan("")}}));
    EXPECT_TRUE(ok.empty()) << Joined(ok);
    // 276.5 is many float steps away from 276.4, and 1.0 is not NaN. The test asks for at least
    // one failure and does not say which write must cause it.
    auto wrong = Sim::Compare(FakeRun(scenario, {}, {{"SPEEDMULT", 276.5}, {"FALLSPEEDMULT", 1.0}}));
    EXPECT_FALSE(wrong.empty());
}

TEST(Expectations, LogMessagesAreMatchedWithoutTheirPrefix) {
    std::string scenario = "[[frame]]\nat = 1\nlog = [\"Main Start\"]";
    auto ok =
        Sim::Compare(FakeRun(scenario, {}, {}, {"[12/31/26 05:00:00][info](Utility.cpp:12) Main Start"}));
    EXPECT_TRUE(ok.empty()) << Joined(ok);
    // One more character after the listed text must fail: `log` compares the whole message, unlike
    // log_contains.
    auto partial =
        Sim::Compare(FakeRun(scenario, {}, {}, {"[12/31/26 05:00:00][info](Utility.cpp:12) Main Start!"}));
    EXPECT_FALSE(partial.empty());
}

TEST(Expectations, FramesThatNeverRanFail) {
    auto result = FakeRun("[[frame]]\nat = 2\nconsole = [\"x\"]", {});
    // The run still counts as completed, so the cleared flag alone has to bring the failure.
    result.record.frames[2].ran = false;
    EXPECT_NE(Joined(Sim::Compare(result)).find("frame 2: never ran"), std::string::npos);
}

// Only the leading time, level and source groups are taken off, so brackets within the message
// stay. A line without that prefix comes back whole, which keeps the later lines of a message that
// spans several.
TEST(LogMessage, StripsThePattern) {
    EXPECT_EQ(Sim::LogMessage("[12/31/26 05:00:00][warning](REL.cpp:87) text (with) parts"),
              "text (with) parts");
    EXPECT_EQ(Sim::LogMessage("continuation line"), "continuation line");
}

} // namespace

#include "Runner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A completed run whose frame 1 sent `console` and wrote `writes`.
Sim::RunResult FakeRun(const std::string& scenario, std::vector<std::string> console,
                       std::vector<Sim::ActorValueWrite> writes = {}, std::vector<std::string> log = {}) {
    Sim::RunResult result;
    result.scenario = Sim::LoadScenarioText("name = \"t\"\nframes = 2\n" + scenario, "compare.toml");
    result.outcome = "completed";
    result.record.ended = true;
    for (int f = 0; f <= 2; ++f) {
        result.record.At(f).ran = true;
    }
    result.record.At(1).console = std::move(console);
    result.record.At(1).writes = std::move(writes);
    result.record.At(1).log = std::move(log);
    return result;
}

std::string Joined(const std::vector<std::string>& failures) {
    std::string text;
    for (const auto& f : failures) {
        text += f + "\n";
    }
    return text;
}

struct Case {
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
    auto failures = Sim::Compare(FakeRun(c.scenario, c.console));
    if (std::string(c.failure).empty()) {
        EXPECT_TRUE(failures.empty()) << Joined(failures);
    } else {
        EXPECT_NE(Joined(failures).find(c.failure), std::string::npos) << Joined(failures);
    }
}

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

TEST(Expectations, WritesCompareAtFloatPrecision) {
    std::string scenario = "[[frame]]\nat = 1\nwrites = [\"SPEEDMULT 276.4\", \"FALLSPEEDMULT nan\"]";
    auto ok = Sim::Compare(
        FakeRun(scenario, {}, {{"SPEEDMULT", 276.3999938964844}, {"FALLSPEEDMULT", std::nan("")}}));
    EXPECT_TRUE(ok.empty()) << Joined(ok);
    auto wrong = Sim::Compare(FakeRun(scenario, {}, {{"SPEEDMULT", 276.5}, {"FALLSPEEDMULT", 1.0}}));
    EXPECT_FALSE(wrong.empty());
}

TEST(Expectations, LogMessagesAreMatchedWithoutTheirPrefix) {
    std::string scenario = "[[frame]]\nat = 1\nlog = [\"Main Start\"]";
    auto ok =
        Sim::Compare(FakeRun(scenario, {}, {}, {"[12/31/26 05:00:00][info](Utility.cpp:12) Main Start"}));
    EXPECT_TRUE(ok.empty()) << Joined(ok);
    auto partial =
        Sim::Compare(FakeRun(scenario, {}, {}, {"[12/31/26 05:00:00][info](Utility.cpp:12) Main Start!"}));
    EXPECT_FALSE(partial.empty());
}

TEST(Expectations, FramesThatNeverRanFail) {
    auto result = FakeRun("[[frame]]\nat = 2\nconsole = [\"x\"]", {});
    result.record.frames[2].ran = false;
    EXPECT_NE(Joined(Sim::Compare(result)).find("frame 2: never ran"), std::string::npos);
}

TEST(LogMessage, StripsThePattern) {
    EXPECT_EQ(Sim::LogMessage("[12/31/26 05:00:00][warning](REL.cpp:87) text (with) parts"),
              "text (with) parts");
    EXPECT_EQ(Sim::LogMessage("continuation line"), "continuation line");
}

} // namespace

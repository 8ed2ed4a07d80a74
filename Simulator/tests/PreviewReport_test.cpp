// The preview's report made from a course whose runs are given here: a run that did not complete
// is never summarised as numbers, only named with what became of it.
#include "Preview.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace Sim::Preview;

// A completed run: the bonus rises by `bonus` in the air and is gone two frames after landing.
LegRun Run(const Leg& leg, double bonus) {
    LegRun run;
    run.plan = PlanLeg(leg, DefaultPace);
    run.completed = true;
    run.switchedOn = true;
    run.polledKeys = {'T'};
    run.padPolled = true;
    run.sounds = {"OBJ_MQ104B_Computer_Repair"};
    run.log = {"one line", "Zephyrun.ini: loaded: 0 values changed, 0 refused, 0 ignored", "another line"};
    run.logBytes = 3072;
    for (int f = 1; f <= run.plan.frames; ++f) {
        const bool raised = f >= run.plan.takeOff && f < run.plan.landing + 2;
        run.samples.push_back({f, static_cast<std::uint64_t>(f) * 50, f * 0.05, BaseSpeed + (raised ? bonus : 0.0), BaseFall - (raised ? 10.0 : 0.0),
                               f > run.plan.press ? 3.0 : BaseJump, "walking"});
    }
    return run;
}

Course TwoCourses() {
    Course course;
    for (const auto& leg : Legs()) {
        course.yours.push_back(Run(leg, 50.0));
        course.defaults.push_back(Run(leg, 40.0));
    }
    course.settings = ExamineSettings("Zephyrun.ini", true, "", course.yours.front());
    return course;
}

// The cells of the summary row named `what`, as text.
std::vector<std::string> Cells(const std::string& html, const std::string& what) {
    const std::regex row("<tr[^>]*><th>" + what + "</th><td>([^<]*)</td><td>([^<]*)</td></tr>");
    std::smatch match;
    if (!std::regex_search(html, match, row)) {
        return {};
    }
    return {match[1], match[2]};
}

TEST(PreviewReport, SummarisesCompletedRuns) {
    const std::string html = Report(TwoCourses());
    EXPECT_EQ(Cells(html, "Peak speed"),
              (std::vector<std::string>{"SPEEDMULT 150 (1.5 × the normal 100), Walking take-off",
                                        "SPEEDMULT 140 (1.4 × the normal 100), Walking take-off"}));
    EXPECT_EQ(Cells(html, "First-step bonus: Sprinting take-off, long flight"),
              (std::vector<std::string>{"+50 SPEEDMULT, −10 FALLSPEEDMULT", "+40 SPEEDMULT, −10 FALLSPEEDMULT"}));
    EXPECT_EQ(html.find("did not complete"), std::string::npos);
    EXPECT_NE(html.find("<section id=\"problems\" class=\"none\">"), std::string::npos);
}

// A bonus that dies in the air, and spans of one frame, said as they are.
TEST(PreviewReport, SaysWhenTheBonusIsGone) {
    struct Case {
        const char* what;
        bool frames;   // no pause: a time axis in frames
        int goneAfter; // frames from landing to the first frame without a bonus (below 0: before it)
        const char* cell;
    };
    const Case cases[] = {
        {"two frames after landing", false, 2, "0.1 s after landing"},
        {"at the landing", false, 0, "0 s after landing"},
        {"in the air", false, -8, "gone in the air, 0.4 s before landing"},
        {"one frame after landing, in frames", true, 1, "1 frame after landing"},
        {"in the air, in frames", true, -1, "gone in the air, 1 frame before landing"},
    };
    for (const Case& c : cases) {
        Course course = TwoCourses();
        LegRun& run = course.yours[0];
        for (auto& s : run.samples) {
            const bool raised = s.frame >= run.plan.takeOff && s.frame < run.plan.landing + c.goneAfter;
            s.speed = BaseSpeed + (raised ? 50.0 : 0.0);
            s.fall = BaseFall - (raised ? 10.0 : 0.0);
            s.seconds = c.frames ? s.frame : s.frame * 0.05;
        }
        run.timeInFrames = c.frames;
        EXPECT_EQ(Cells(Report(course), "Bonus gone: Walking take-off")[0], c.cell) << c.what;
    }
}

TEST(PreviewReport, NamesAFailedRunAndShowsNoValueOfIt) {
    // The run that fails is one of the player's, or one of the defaults' (drawn dashed).
    for (const bool yoursFail : {true, false}) {
        Course course = TwoCourses();
        // A run that crashed part way, with frames of its own that must not show as results.
        LegRun& failed = (yoursFail ? course.yours : course.defaults)[2];
        failed.completed = false;
        failed.failure = "the run crashed: access violation";
        for (auto& s : failed.samples) {
            s.speed = 777.25;
            s.fall = 777.25;
            s.jump = 777.25;
        }
        const std::string html = Report(course);
        const std::string who = yoursFail ? "yours" : "the defaults'";
        const std::size_t column = yoursFail ? 0 : 1;
        EXPECT_NE(html.find("1 of the 10 runs of the jump course did not complete"), std::string::npos) << who;
        EXPECT_NE(html.find(std::string("Sprinting take-off, long flight, ") +
                            (yoursFail ? "with your settings" : "with the defaults") +
                            "</span>: <span class=\"failure\">the run crashed: access violation"),
                  std::string::npos)
            << who;
        const std::string none = "no result: the run “Sprinting take-off, long flight” did not complete";
        const std::string peak = yoursFail ? "SPEEDMULT 140 (1.4 × the normal 100), Walking take-off"
                                           : "SPEEDMULT 150 (1.5 × the normal 100), Walking take-off";
        EXPECT_EQ(Cells(html, "Peak speed")[column], none) << who;
        EXPECT_EQ(Cells(html, "Peak speed")[1 - column], peak) << who;
        for (const char* row : {"First-step bonus: Sprinting take-off, long flight",
                                "Bonus gone: Sprinting take-off, long flight",
                                "Log written during the sprinting take-off&#39;s run"}) {
            const auto cells = Cells(html, row);
            ASSERT_EQ(cells.size(), 2u) << row;
            EXPECT_EQ(cells[column], none) << who << ": " << row;
            EXPECT_EQ(cells[1 - column].find("no result"), std::string::npos) << who << ": " << row;
        }
        // Nowhere on the page, the charts' curves and data included.
        EXPECT_EQ(html.find("777"), std::string::npos) << who;
        // The other runs are summarised as before.
        const std::string walking = yoursFail ? "+50 SPEEDMULT, −10 FALLSPEEDMULT" : "+40 SPEEDMULT, −10 FALLSPEEDMULT";
        EXPECT_EQ(Cells(html, "First-step bonus: Walking take-off")[column], walking) << who;
    }
}

TEST(PreviewReport, WithoutACompletedRunThePluginsVerdictIsMissing) {
    Course course = TwoCourses();
    for (auto& run : course.yours) {
        run.completed = false;
        run.failure = "the run could not be started";
        run.log.clear();
    }
    course.settings = ExamineSettings("Zephyrun.ini", true, "", course.yours.front());
    const std::string html = Report(course);
    EXPECT_EQ(html.find("The plugin reads your file without a complaint"), std::string::npos);
    EXPECT_NE(html.find("The plugin's own verdict on your file is missing"), std::string::npos);
    // Not the green box of a file found good.
    EXPECT_NE(html.find("<section id=\"problems\" class=\"unjudged\">"), std::string::npos);
    EXPECT_NE(html.find("5 of the 10 runs of the jump course did not complete"), std::string::npos);
    EXPECT_EQ(Cells(html, "Frame pace \\(TimePerFrame\\)")[0],
              "no result: the run “Walking take-off” did not complete");
}

// A load past the plugin's bound on problem lines words the first ones and counts the rest in one
// line; a reload that finds the last load's problems again says so in its closing line. The page's
// count is the plugin's whole count, and the counting line is no problem of its own.
TEST(PreviewReport, CountsTheProblemsThePluginDoesNotList) {
    struct Case {
        const char* what;
        std::size_t listed;
        std::vector<std::string> after; // the lines after the listed problems
        std::size_t count;              // the page's count
        std::size_t items;              // the problems the page lists
    };
    const Case cases[] = {
        {"two more", 30, {"Zephyrun.ini: 2 more problems are not listed", "Zephyrun.ini: loaded: 0 values changed, 0 refused, 32 ignored"}, 32, 30},
        {"one more", 30, {"Zephyrun.ini: 1 more problem is not listed", "Zephyrun.ini: not loaded: every setting keeps its value"}, 31, 30},
        {"all listed", 3, {"Zephyrun.ini: loaded: 0 values changed, 0 refused, 3 ignored"}, 3, 3},
        {"the same as at the last load", 0,
         {"Zephyrun.ini: the same 4 problems as at the last load; loaded: 0 values changed, 0 refused, 4 ignored"}, 4, 0},
        // Words of a problem that only look like the count stay a problem.
        {"a key named so", 1, {"Zephyrun.ini: a lot more problems are not listed", "Zephyrun.ini: loaded: 0 values changed, 0 refused, 1 ignored"}, 2, 2},
    };
    for (const Case& c : cases) {
        Course course = TwoCourses();
        LegRun& first = course.yours.front();
        first.log = {"Zephyrun v10000 loaded"};
        for (std::size_t i = 0; i < c.listed; ++i) {
            first.log.push_back("Zephyrun.ini:" + std::to_string(i + 2) + ":1: Key" + std::to_string(i) + " is no setting");
        }
        first.log.insert(first.log.end(), c.after.begin(), c.after.end());
        course.settings = ExamineSettings("Zephyrun.ini", true, "[GeneralMajor]\n", first);
        const std::string html = Report(course);
        EXPECT_NE(html.find("<h2>" + std::to_string(c.count) + " settings problem"), std::string::npos) << c.what;
        std::size_t items = 0;
        for (auto at = html.find("<li><span class=\"where\">"); at != std::string::npos;
             at = html.find("<li><span class=\"where\">", at + 1)) {
            ++items;
        }
        EXPECT_EQ(items, c.items) << c.what;
    }
}

} // namespace

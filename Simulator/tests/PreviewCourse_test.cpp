// The course laid out at the plugin's pace: every key moment of a leg stands on a frame of its own
// at any pace the plugin accepts, so the report reads each value from the frame the plugin acted on.
#include "Preview.h"
#include "Record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

namespace {

using namespace Sim::Preview;

TEST(PreviewCourse, KeyMomentsStandOnFramesOfTheirOwnAtAnyPace) {
    // 0 is no pause at all; 1 and 1000 the ends of TimePerFrame's range.
    for (const double pace : {0.0, 1.0, 25.0, 50.0, 75.0, 90.0, 100.0, 400.0, 1000.0}) {
        for (const Leg& leg : Legs()) {
            const LegPlan plan = PlanLeg(leg, pace);
            const std::string where = leg.id + " at " + std::to_string(pace) + " ms";
            // The frame after the press is the companion script's first: the movement it reports
            // (sneaking, say) reaches the plugin there, before anything else happens.
            const int reported = plan.press + 1;
            EXPECT_GE(plan.press, 2) << where;
            EXPECT_GT(plan.takeOff - 1, plan.press) << where << ": the jump before the take-off is the press frame's";
            EXPECT_GT(plan.takeOff, reported) << where;
            EXPECT_GT(plan.landing, plan.takeOff) << where;
            if (leg.slideFrom > 0) {
                EXPECT_GT(plan.slideFrom, reported) << where;
                EXPECT_GE(plan.slideTo, plan.slideFrom) << where;
                EXPECT_GT(plan.takeOff, plan.slideTo + 1) << where << ": no walking between the slide and the jump";
            }
            EXPECT_EQ(plan.movement.size(), leg.movement.size()) << where << ": two movements on one frame";
            EXPECT_GT(plan.frames, plan.movement.rbegin()->first) << where;
        }
    }
}

TEST(PreviewCourse, DescriptionsSayTheSpansAtThePace) {
    struct Case {
        double pace;
        std::size_t leg;
        const char* text;
    };
    const Case cases[] = {
        {50.0, 2, "Switched on while sprinting, a flight of 1.5 s, then standing."},
        {1000.0, 2, "Switched on while sprinting, a flight of 2 s, then standing."},
        {25.0, 3, "Sprinting, a slide of 0.2 s, walking, and a jump 0.2 s after the slide ends."},
        {0.0, 3, "Sprinting, a slide of 4 frames, walking, and a jump 4 frames after the slide ends."},
        {0.0, 0, "Switched on while walking, a jump of 10 frames, then standing."},
        {50.0, 4, "The same slide, then a jump 1.2 s after it ends."},
        {1000.0, 4, "The same slide, then a jump 2 s after it ends."},
    };
    for (const Case& c : cases) {
        const Leg& leg = Legs()[c.leg];
        EXPECT_EQ(Describe(leg, PlanLeg(leg, c.pace)), c.text) << leg.id << " at " << c.pace << " ms";
    }
}

// A stand-in for the child run: the plugin sleeps `sleep` ms every frame (0: no pause), or the run
// fails before its first frame; the frames are read as a real run's are.
LegRun FakeRun(const LegPlan& plan, std::optional<std::uint32_t> sleep) {
    LegRun run;
    run.plan = plan;
    run.completed = sleep.has_value();
    Sim::RunRecord record;
    for (int frame = 0; run.completed && frame <= 5; ++frame) {
        Sim::FrameRecord f;
        f.frame = frame;
        f.ran = true;
        f.sleep = sleep;
        record.frames.push_back(f);
    }
    ReadFrames(record, plan, run);
    return run;
}

// The legs run once with the player's file when the pace guessed is the plugin's, and once more,
// at the plugin's pace, only when it is not: at every pace TimePerFrame can give.
TEST(PreviewCourse, LegsRunAgainOnlyAtAnotherPace) {
    struct Case {
        double guess;
        std::optional<std::uint32_t> sleep; // nothing: the run fails
        int runs;
        double pace; // of the legs kept
    };
    std::vector<Case> cases = {
        {50.0, 75, 10, 75.0}, {75.0, 50, 10, 50.0}, {50.0, 0, 10, 0.0}, {0.0, 0, 5, 0.0}, {0.0, 50, 10, 50.0},
        {50.0, std::nullopt, 5, 50.0}, {75.0, std::nullopt, 5, 75.0},
    };
    for (std::uint32_t ms = 1; ms <= 1000; ++ms) {
        cases.push_back({static_cast<double>(ms), ms, 5, static_cast<double>(ms)});
    }
    for (const Case& c : cases) {
        std::atomic<int> runs{0};
        const auto legs = RunLegsAtTheirPace(c.guess, [&](const Leg&, const LegPlan& plan) {
            ++runs;
            return FakeRun(plan, c.sleep);
        });
        const std::string where = "guessed " + std::to_string(c.guess) + " ms, the plugin sleeps " +
                                  (c.sleep ? std::to_string(*c.sleep) + " ms" : std::string("(fails)"));
        EXPECT_EQ(runs.load(), c.runs) << where;
        ASSERT_EQ(legs.size(), Legs().size()) << where;
        for (const LegRun& leg : legs) {
            EXPECT_EQ(leg.plan.pace, c.pace) << where;
        }
        if (c.sleep && *c.sleep > 0) {
            EXPECT_EQ(FrameMilliseconds(legs.front()), *c.sleep) << where;
        }
    }
}

} // namespace

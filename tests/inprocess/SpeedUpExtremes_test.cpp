// Extreme settings through a whole speed-up, in-process: every number a file can hold next to the
// ranges the loader keeps (non-finite, zero of either sign, too small or too large for a float,
// negative, rates at and above 1, and the largest accepted values), one setting at a time. Each
// speed-up must end by itself once the player stands, and every value the plugin hands the game
// (actor-value writes, the jumpMult console commands) must be finite; SPEEDMULT and FALLSPEEDMULT,
// whose bases are 100 here, are never written below 0.
#include <gtest/gtest.h>

#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "SpeedManager/SpeedManager.h"

#include "Game.h"
#include "InProcessGame.h"
#include "Record.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

Sim::FrameState Frame(bool sneaking, bool sprinting, bool airborne) {
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    frame.movement.sneaking = sneaking;
    frame.movement.sprinting = sprinting;
    frame.movement.airborne = airborne;
    return frame;
}

// The number a jumpMult command ends with; NaN for a line that is no such command.
double JumpMultArgument(const std::string& line) {
    if (line.find("jumpMult ") == std::string::npos) {
        return 0.0;
    }
    const std::string number = line.substr(line.rfind(' ') + 1);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    return end == number.c_str() || *end != '\0' ? std::nan("") : value;
}

struct Outcome {
    bool ended = false;
    int frames = 0;
    std::vector<Sim::ActorValueWrite> writes;
    std::vector<std::string> console;
};

// One activation as the frame loop runs it: pressed on, two sneaking frames, a sprint, a sprinting
// jump held for 40 frames (or as many as asked), then standing until the speed-up stops (or the frame
// budget runs out).
Outcome RunSpeedUp(const std::filesystem::path& record, int flight = 40) {
    constexpr int budget = 20000;
    auto& state = State();
    state = SpeedManagerState{};
    Sim::Game::ApplyFrame(Frame(false, false, false));
    Sim::TheRecorder().Open(record.string());
    InitOnce(Settings::Snapshot());
    state.activation.Toggle(); // what a press does
    Outcome outcome;
    bool jumped = false;
    for (int frame = 1; frame <= budget && !outcome.ended; ++frame) {
        const bool airborne = frame >= 4 && frame < 4 + flight;
        Sim::Game::ApplyFrame(Frame(frame <= 2, frame >= 3 && frame < 4 + flight, airborne));
        const Settings::Snapshot settings;
        if (IsSpeedManagerActive()) {
            StartScript(settings);
            SpeedAdjuster(settings);
            jumped |= state.activation.JumpDetected();
        } else {
            StopScript(settings);
            const ActivationFlags& flags = state.activation;
            outcome.ended = jumped && !flags.SpeedToggled() && !flags.ManagerStarted() && !flags.JumpDetected();
        }
        outcome.frames = frame;
    }
    Sim::TheRecorder().Open((record.parent_path() / "rest.txt").string());
    Sim::RunRecord run = Sim::ReadRecord(record.string());
    const Sim::FrameRecord& recorded = run.At(0);
    outcome.writes = recorded.writes;
    outcome.console = recorded.console;
    return outcome;
}

} // namespace

TEST(SpeedUpExtremes, EverySpeedUpEndsAndEveryValueHandedToTheGameIsFinite) {
    // A folder of its own: other builds' runs of this test may be going on at the same time.
    const auto folder =
        SetUpInProcessGame("zephyrun-extremes-test-" + std::to_string(std::random_device{}()));
    // Every float setting of the table, so that a new one is run to its extremes too.
    std::vector<std::string> keys;
    for (const Settings::Setting& row : Settings::settingsTable) {
        if (row.type == Settings::Type::Float) {
            ASSERT_EQ(row.section, "GeneralMajor") << row.key << ": the file below writes GeneralMajor only";
            keys.emplace_back(row.key);
        }
    }
    ASSERT_FALSE(keys.empty());
    const char* texts[] = {
        "nan",   "-nan", "inf",   "-inf", "0",      "-0",  "1e-45", "1e-30", "1e40",
        "-1",    "-400", "0.999", "1",    "1.0001", "1.5", "1e9",   "-1e9",  "1e18",
        "-1e18", "1e19", "3e38",  "0.01", "0.98",   "10",  "-10",   "1e6",
    };
    for (const std::string& key : keys) {
        for (const char* text : texts) {
            const std::string name = key + " = " + text;
            SCOPED_TRACE(name);
            Settings::ResetToDefaults();
            // Quiet: a speed-up at log level 0 writes several lines a frame.
            Settings::LoadFromText("[Debug]\nLogLevel = \"3\"\n[GeneralMajor]\n" + key +
                                   " = \"" + text + "\"\n");
            const Outcome outcome = RunSpeedUp(folder / "run.txt");
            EXPECT_TRUE(outcome.ended) << "still running after " << outcome.frames << " frames";
            EXPECT_EQ(State().speedRamp.value, 0.0);
            ASSERT_FALSE(outcome.writes.empty());
            for (const auto& write : outcome.writes) {
                ASSERT_TRUE(std::isfinite(write.value)) << write.name << " " << write.value;
                ASSERT_GE(write.value, 0.0) << write.name;
            }
            // The stop puts both actor values back to their bases.
            EXPECT_EQ(outcome.writes.back().name, "FALLSPEEDMULT");
            EXPECT_EQ(outcome.writes.back().value, 100.0);
            for (const auto& line : outcome.console) {
                ASSERT_TRUE(std::isfinite(JumpMultArgument(line))) << line;
            }
        }
    }
    // Tests of this executable may share one process: leave the state as the plugin starts with it.
    State() = SpeedManagerState{};
    Settings::ResetToDefaults();
    std::filesystem::current_path(folder.parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The README promises that every speed-up ends by itself within a minute of landing at the default
// pace of 50 ms a pass: the worst case over the edges of every accepted range, together.
TEST(SpeedUpExtremes, EveryAcceptedCombinationEndsWithinAMinuteOfLanding) {
    const auto folder = SetUpInProcessGame("zephyrun-ending-test-" + std::to_string(std::random_device{}()));
    constexpr int minute = 60000 / 50;
    int worst = 0;
    std::string worstCase;
    // Each range's edges and values just past them: a rule that lets more through fails here.
    for (const char* cap : {"400", "1e6", "1e10"}) {
        for (const char* up : {"1.05", "10", "1e9"}) {
            for (const char* min : {"0.1", "0.01", "1e-30"}) {
                for (const char* down : {"0.8", "0.98", "0.9801", "0.99999994"}) {
                    {
                        // Sprinting with the largest ratio starts at the cap.
                        const char* sprint = "1e18";
                        // Three flight lengths land the bonus at each phase of its cycle at the cap.
                        for (const int flight : {40, 41, 42}) {
                            const std::string name = std::string("cap ") + cap + ", up " + up + ", min " +
                                                     min + ", down " + down + ", sprint " + sprint +
                                                     ", flight " + std::to_string(flight);
                            SCOPED_TRACE(name);
                            Settings::ResetToDefaults();
                            Settings::LoadFromText(
                                std::string("[Debug]\nLogLevel = \"3\"\n[GeneralMajor]\n") +
                                "MultiplierMaxThreshold = \"" + cap + "\"\nMultiplierUpRate = \"" + up +
                                "\"\nMultiplierMinThreshold = \"" + min + "\"\nMultiplierDownRate = \"" +
                                down + "\"\nSprintPowerRatio = \"" + sprint + "\"\n");
                            const Outcome outcome = RunSpeedUp(folder / "run.txt", flight);
                            ASSERT_TRUE(outcome.ended)
                                << "still running after " << outcome.frames << " frames";
                            const int afterLanding = outcome.frames - (4 + flight) + 1;
                            EXPECT_LE(afterLanding, minute);
                            if (afterLanding > worst) {
                                worst = afterLanding;
                                worstCase = name;
                            }
                        }
                    }
                }
            }
        }
    }
    // The bound is near what the ranges allow, not far above it: from 1e7 (the cap passed by the up
    // rate for one step) down to 0.01 at 0.98 takes 1026 passes, and two more end it.
    EXPECT_GT(worst, 1000) << worstCase;
    std::cout << "longest coast after landing: " << worst << " passes (" << worstCase << ")\n";
    State() = SpeedManagerState{};
    Settings::ResetToDefaults();
    std::filesystem::current_path(folder.parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

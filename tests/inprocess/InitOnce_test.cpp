// What the simulator cannot reach through a hosted run: the game handing back no player while an
// initialisation runs (the player slot only changes between passes there).
#include <gtest/gtest.h>

#include "Game/GameHost.h"
#include "SpeedManager/SpeedManager.h"

#include "Game.h"
#include "InProcessGame.h"
#include "Record.h"

#include <random>
#include <string>

namespace {
std::vector<Sim::ActorValueWrite> WritesDuring(const std::filesystem::path& record, void (*work)()) {
    Sim::TheRecorder().Open(record.string());
    work();
    Sim::TheRecorder().Open((record.parent_path() / "rest.txt").string());
    return Sim::ReadRecord(record.string()).At(0).writes;
}

Sim::FrameState Frame(bool player) {
    Sim::FrameState frame;
    frame.player = player;
    frame.openMenus = {"HUDMenu"};
    return frame;
}
} // namespace

TEST(InitOnceWithoutPlayer, SkipsThePlayerStepsAndTakesThemAtTheNextInitialisation) {
    // A folder of its own: other builds' runs of this test may be going on at the same time.
    const auto folder = SetUpInProcessGame("zephyrun-initonce-test-" + std::to_string(std::random_device{}()));
    auto& state = State();

    Sim::Game::ApplyFrame(Frame(false));
    EXPECT_TRUE(WritesDuring(folder / "without.txt", [] { InitOnce(Settings::Snapshot()); }).empty());
    EXPECT_EQ(state.playerRef, nullptr);
    EXPECT_EQ(state.speedBase, 0.0);
    // The globals are taken all the same.
    EXPECT_NE(state.jumpStateGlobal, nullptr);

    // A ramp step and a stop with no player change the ramp and write nothing.
    state.activation.Toggle();
    state.activation.FirstJump();
    state.speedRamp.value = 50.0;
    EXPECT_TRUE(WritesDuring(folder / "ramp.txt", [] {
                    const Settings::Snapshot settings;
                    State().speedRamp.Update(400.0, 0.1, 1.05, 0.8, "SPEEDMULT", 1.0, false, settings);
                    StopScript(settings);
                }).empty());
    EXPECT_EQ(state.speedRamp.value, 0.0);

    Sim::Game::ApplyFrame(Frame(true));
    auto writes = WritesDuring(folder / "with.txt", [] { InitOnce(Settings::Snapshot()); });
    EXPECT_EQ(state.playerRef, *GameHost::PlayerSlot());
    EXPECT_EQ(state.speedBase, 100.0);
    EXPECT_EQ(state.fallSpeedBase, 100.0);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].name, "SPEEDMULT");
    EXPECT_EQ(writes[1].name, "FALLSPEEDMULT");
}

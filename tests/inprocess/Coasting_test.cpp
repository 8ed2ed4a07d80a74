// What the simulator cannot reach through a hosted run: a ramp step while coasting with the
// jump-state handle missing. A hosted run cannot lose that handle once the jump has been seen.
#include <gtest/gtest.h>

#include "SpeedManager/SpeedManager.h"

#include "Game.h"
#include "InProcessGame.h"

TEST(RampWhileCoasting, DecaysWithoutAskingWhetherThePlayerJumps) {
    SetUpInProcessGame("zephyrun-coasting-test");
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    Sim::Game::ApplyFrame(frame);
    InitOnce(Settings::Snapshot());

    // Switched off mid-air. Asking about the jump now would take the failure route of the missing
    // handle, whose InitOnce takes the handle again.
    auto& state = State();
    // Coasting: begun, jumped, switched off.
    state.activation.Toggle();
    state.activation.Begin();
    state.activation.FirstJump();
    state.activation.Toggle();
    ASSERT_FALSE(state.activation.SpeedToggled());
    ASSERT_TRUE(state.activation.JumpDetected());
    state.speedRamp.value = 50.0;
    state.jumpStateGlobal = nullptr;
    state.speedRamp.Update(400.0, 0.1, 1.05, 0.8, "SPEEDMULT", 1.0, false, Settings::Snapshot());
    EXPECT_EQ(state.speedRamp.value, 40.0);
    EXPECT_EQ(state.jumpStateGlobal, nullptr);
    state = SpeedManagerState{}; // the Windows build runs every in-process test in one process
}

#include "FrameLoop.h"

#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

std::atomic<bool> resetRequested{false};

void GameplayPass(bool& firstPass) {
    auto& state = State();
    if (state.slidingBonusCounter > 0) {
        Utility::LogTrace(fmt::format("SlidingBonusCount:{}", state.slidingBonusCounter));
        --state.slidingBonusCounter;
    }
    // Each game load (the first gameplay pass, each reset request) may show the data-file box again.
    if (firstPass) {
        state.dataFileNoticeShown = false;
        InitOnce();
        firstPass = false;
    }
    if (resetRequested.load()) {
        StopScript();
        Utility::LogTrace("ResetParameter");
        resetRequested.store(false);
        ResetJumpMult();
        state.dataFileNoticeShown = false;
        InitOnce();
        return;
    }
    PollActivationInput();
    if (IsSpeedManagerActive()) {
        StartScript();
        SpeedAdjuster();
    } else {
        StopScript();
    }
}

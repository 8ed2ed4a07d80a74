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
    // Each game load may show the data-file box again: the first gameplay pass is one, and so is
    // each reset request, except the one served on that same pass (the loading screen of the first
    // load raised it).
    const bool firstLoad = firstPass;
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
        if (!firstLoad) {
            state.dataFileNoticeShown = false;
        }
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

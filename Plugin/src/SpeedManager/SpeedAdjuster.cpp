#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

void SpeedAdjuster() {
    auto& state = State();
    if (!state.jumpDetected) {
        if (Settings::GetLogLevel() == 0) {
            Utility::LogDebug("SpeedAdjuster: inactive");
        }
        if (!IsJumping()) {
            JumpAssist();
            return;
        }
        // The first jump of this activation: from now on the speed ramp decides how long it lasts.
        state.jumpDetected = true;
        state.managerStarted = false;
        Utility::LogTrace("Jumped => true");
        RestoreJumpMult();
        SetActorValueByCommand("jumpMult", "0");
    }

    if (Settings::GetLogLevel() == 0) {
        Utility::LogDebug("SpeedAdjuster: active");
    }

    const double downRate = Settings::GetFloat("GeneralMajor", "MultiplierDownRate");
    const double upRate = Settings::GetFloat("GeneralMajor", "MultiplierUpRate");
    const double min = Settings::GetFloat("GeneralMajor", "MultiplierMinThreshold");
    const double max = Settings::GetFloat("GeneralMajor", "MultiplierMaxThreshold");
    state.speedRamp.Update(max, min, upRate, downRate, "SPEEDMULT", 1.0, false);

    const double fallDownRate = Settings::GetFloat("GeneralMajor", "FallspeedMultiplierDownRate");
    const double fallUpRate = Settings::GetFloat("GeneralMajor", "FallspeedMultiplierUpRate");
    const double fallMin = Settings::GetFloat("GeneralMajor", "FallspeedMultiplierMinThreshold");
    const double fallMax = Settings::GetFloat("GeneralMajor", "FallspeedMultiplierMaxThreshold");
    state.fallSpeedRamp.Update(fallMax, fallMin, fallUpRate, fallDownRate, "FALLSPEEDMULT", -1.0, false);
}

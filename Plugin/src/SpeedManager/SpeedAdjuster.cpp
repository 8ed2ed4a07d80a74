#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

void SpeedAdjuster(const Settings::Snapshot& settings) {
    auto& state = State();
    const bool detailed = settings.GetInt(Settings::Keys::LogLevel) == 0;
    if (!state.jumpDetected) {
        if (detailed) {
            Utility::LogDebug("SpeedAdjuster: inactive");
        }
        if (!IsJumping(settings)) {
            JumpAssist(settings);
            return;
        }
        // The first jump of this activation: from now on the speed ramp decides how long it lasts.
        state.jumpDetected = true;
        state.managerStarted = false;
        Utility::LogTrace("Jumped => true");
        RestoreJumpMult();
        SetActorValueByCommand("jumpMult", "0");
    }

    if (detailed) {
        Utility::LogDebug("SpeedAdjuster: active");
    }

    using namespace Settings::Keys;
    state.speedRamp.Update(settings.GetFloat(MultiplierMaxThreshold), settings.GetFloat(MultiplierMinThreshold),
                           settings.GetFloat(MultiplierUpRate), settings.GetFloat(MultiplierDownRate), "SPEEDMULT",
                           1.0, false, settings);
    state.fallSpeedRamp.Update(settings.GetFloat(FallspeedMultiplierMaxThreshold),
                               settings.GetFloat(FallspeedMultiplierMinThreshold),
                               settings.GetFloat(FallspeedMultiplierUpRate),
                               settings.GetFloat(FallspeedMultiplierDownRate), "FALLSPEEDMULT", -1.0, false,
                               settings);
}

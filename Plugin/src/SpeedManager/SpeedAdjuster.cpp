#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

void SpeedAdjuster() {
    auto& state = State();
    // Every value of this pass from one load: a reload meanwhile acts on the next pass.
    const Settings::Snapshot settings;
    const bool detailed = settings.GetInt(Settings::Keys::LogLevel) == 0;
    if (!state.jumpDetected) {
        if (detailed) {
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

    if (detailed) {
        Utility::LogDebug("SpeedAdjuster: active");
    }

    using namespace Settings::Keys;
    state.speedRamp.Update(settings.GetFloat(MultiplierMaxThreshold), settings.GetFloat(MultiplierMinThreshold),
                           settings.GetFloat(MultiplierUpRate), settings.GetFloat(MultiplierDownRate), "SPEEDMULT",
                           1.0, false);
    state.fallSpeedRamp.Update(settings.GetFloat(FallspeedMultiplierMaxThreshold),
                               settings.GetFloat(FallspeedMultiplierMinThreshold),
                               settings.GetFloat(FallspeedMultiplierUpRate),
                               settings.GetFloat(FallspeedMultiplierDownRate), "FALLSPEEDMULT", -1.0, false);
}

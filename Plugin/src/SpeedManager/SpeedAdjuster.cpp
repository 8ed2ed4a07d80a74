/*
 * Runs one step of an activation: until its first jump only the jump assist works, and from that
 * jump on each call updates both ramps from the same settings snapshot.
 */
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

void SpeedAdjuster(const Settings::Snapshot& settings) {
    auto& state = State();
    const bool detailed = Settings::GetLogLevel(settings) == 0;
    if (!state.activation.JumpDetected()) {
        if (detailed) {
            Utility::LogDebug("SpeedAdjuster: inactive");
        }
        // A missing jump global also counts as not jumping: IsJumping then runs InitOnce and
        // answers false, so the first jump can be seen at the next call at the earliest.
        if (!IsJumping(settings)) {
            JumpAssist(settings);
            return;
        }
        // Setting the flag makes this block run once per activation; with no return here, the
        // ramps are first updated in this same call.
        state.activation.FirstJump();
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
    // The sign -1 takes the bonus off the base: a bonus of 30 on a base of 100 gives 70, where +1
    // would give 130.
    state.fallSpeedRamp.Update(settings.GetFloat(FallspeedMultiplierMaxThreshold),
                               settings.GetFloat(FallspeedMultiplierMinThreshold),
                               settings.GetFloat(FallspeedMultiplierUpRate),
                               settings.GetFloat(FallspeedMultiplierDownRate), "FALLSPEEDMULT", -1.0, false,
                               settings);
}

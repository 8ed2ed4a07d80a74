#include "Settings/Settings.h"
#include "SpeedManager/RampStep.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

double GetInitialSpeedRatio(const Settings::Snapshot& settings) {
    auto& state = State();
    double ratio = 0.1;
    if (state.walkStateGlobal) {
        if (state.slidingBonusCounter > 0) {
            ratio = 1.0;
            Utility::LogTrace("Ratio Max");
        } else {
            const float walk = GameHost::ReadGlobalValue(state.walkStateGlobal);
            const double sprintPowerRatio = Settings::GetSprintPowerRatio(settings);
            if (walk >= 100.0f) {
                ratio = sprintPowerRatio;
            } else if (walk >= 10.0f) {
                ratio = (sprintPowerRatio + 0.1) * 0.5;
            }
        }
    }
    if (ratio > 1.0) {
        ratio = 1.0;
    }
    if (Settings::GetLogLevel(settings) == 0) {
        Utility::LogDebug(fmt::format("GetInitialSpeedRatio:{}", ratio));
    }
    return ratio;
}

void MultiplierRamp::Update(double max, double min, double upRate, double downRate, std::string_view type,
                            double sign, bool reset, const Settings::Snapshot& settings) {
    auto& state = State();
    if (reset) {
        value = 0.0;
    } else {
        // IsJumping is not asked while switched off.
        const bool airborne = state.speedToggled && IsJumping(settings);
        value = SpeedManager::RampStep(value, {max, min, upRate, downRate}, airborne,
                                       [&] { return GetInitialSpeedRatio(settings); });
    }

    if (Settings::GetLogLevel(settings) == 0) {
        Utility::LogDebug(
            fmt::format("debug:type:{}, var:{}, max:{}, min:{}, upRate:{}, downRate:{}, sign:{}, reset:{}",
                        type, value, max, min, upRate, downRate, sign, reset));
    }

    // Only the value handed to the game is narrowed to float.
    if (!state.playerRef) {
        return;
    }
    if (type == "SPEEDMULT") {
        GameHost::WriteActorValue(state.playerRef, GameHost::SpeedMultHandle(),
                                  static_cast<float>(sign * value + state.speedBase));
    } else if (type == "FALLSPEEDMULT") {
        GameHost::WriteActorValue(state.playerRef, GameHost::FallSpeedMultHandle(),
                                  static_cast<float>(sign * value + state.fallSpeedBase));
    }
}

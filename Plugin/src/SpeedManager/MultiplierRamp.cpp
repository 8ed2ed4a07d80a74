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
        const bool airborne = state.activation.SpeedToggled() && IsJumping(settings);
        value = SpeedManager::RampStep(value, {max, min, upRate, downRate}, airborne,
                                       [&] { return GetInitialSpeedRatio(settings); });
    }

    if (Settings::GetLogLevel(settings) == 0) {
        Utility::LogDebug(
            fmt::format("debug:type:{}, var:{}, max:{}, min:{}, upRate:{}, downRate:{}, sign:{}, reset:{}",
                        type, value, max, min, upRate, downRate, sign, reset));
    }

    // The restore writes the base values back as the game held them.
    Write(type, sign, max, !reset);
}

void MultiplierRamp::Write(std::string_view type, double sign, double max, bool cut) {
    auto& state = State();
    if (!state.playerRef || (type != "SPEEDMULT" && type != "FALLSPEEDMULT")) {
        return;
    }
    const bool speed = type == "SPEEDMULT";
    const double base = speed ? state.speedBase : state.fallSpeedBase;
    double written = sign * value + base;
    // No game means a speed or fall speed below 0: a fall cap above the player's base would write
    // one, and so may a bonus that grows past its cap for a step.
    if (cut && written < 0.0) {
        if (!cutLogged) {
            cutLogged = true;
            Utility::LogInfo(
                fmt::format("{} would fall below 0 (base {} {} a bonus of {}, {} {}): written as 0", type,
                            static_cast<float>(base), speed ? "plus" : "minus", static_cast<float>(value),
                            speed ? "cap" : "fall cap", static_cast<float>(max)));
        }
        written = 0.0;
    }
    // Only the value handed to the game is narrowed to float.
    GameHost::WriteActorValue(state.playerRef,
                              speed ? GameHost::SpeedMultHandle() : GameHost::FallSpeedMultHandle(),
                              static_cast<float>(written));
}

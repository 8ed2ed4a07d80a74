#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// The printf "%f" text, however long it gets.
std::string FixedText(double value) {
    int length = std::snprintf(nullptr, 0, "%f", value);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%f", value);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}
} // namespace

void SetActorValueByCommand(const std::string& name, const std::string& value) {
    Utility::ExecuteCommandOnPlayer(fmt::format("setav {} {}", name, value));
}

void RestoreJumpMult() {
    Utility::ExecuteCommandOnPlayer(fmt::format("restoreav {} {}", "jumpMult", "100"));
}

void DamageJumpMult() {
    auto& state = State();
    double base = 0.0;
    if (!state.jumpMultBaseGlobal) {
        Utility::LogDebug("Unexpected Route(GetBaseActorValue_JumpMult)");
        InitOnce();
    } else {
        const float value = GameHost::ReadGlobalValue(state.jumpMultBaseGlobal);
        // "%f" would send "nan" or "inf" to the console: such a value counts as missing. It is
        // logged when it turns up, not on every frame it stays.
        if (std::isfinite(value)) {
            base = value;
            state.jumpMultBaseNotFinite = false;
        } else if (!state.jumpMultBaseNotFinite) {
            state.jumpMultBaseNotFinite = true;
            Utility::LogInfo(fmt::format("GlobalVariable(SPJumpMultBase) holds {}, not a finite number: 0 is "
                                         "used instead.",
                                         value));
        }
    }
    Utility::ExecuteCommandOnPlayer(fmt::format("damageav {} {}", "jumpMult", FixedText(base)));
}

void ResetJumpMult() {
    RestoreJumpMult();
    SetActorValueByCommand("jumpMult", "0");
}

void JumpAssist() {
    auto& state = State();
    double jm = Settings::GetFloat(Settings::Keys::FirstJumpMultiplier);

    if (!state.jumpMultGlobal) {
        Utility::LogDebug("Unexpected Route(GetActorValue_JumpMult)");
        InitOnce();
    } else if (static_cast<double>(GameHost::ReadGlobalValue(state.jumpMultGlobal)) < 0.0) {
        RestoreJumpMult();
    }

    if (IsSliding() || IsSprinting()) {
        if (IsSliding()) {
            state.slidingBonusCounter = state.cachedSlidingBonusCount;
            Utility::LogDebug(fmt::format("AddBonus: SlidingBonusCount: {}", state.slidingBonusCounter));
        }
        DamageJumpMult();
        SetActorValueByCommand("jumpMult", "0");
        return;
    }

    if (IsSneaking()) {
        jm *= Settings::GetFloat(Settings::Keys::CrouchPowerRatio);
    }
    const std::string text = FixedText(jm);
    SetActorValueByCommand("jumpMult", text);
    if (Settings::GetLogLevel() == 0) {
        Utility::LogDebug(fmt::format("jumpMult: {}", text));
    }
}

/*
 * Drives the player's jumpMult through console commands. On each call JumpAssist either zeroes the
 * value and damages it by a base read from a global, while sliding or sprinting, or writes the
 * configured jump factor. The shared State() holds the globals' pointers and the sliding bonus
 * counter set here, which GetInitialSpeedRatio reads as a reason to start at full ratio.
 */
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {
// The printf "%f" text, held whole: the longest any double gives (-DBL_MAX) is 317 characters.
class FixedText {
  public:
    explicit FixedText(double value) {
        const int written = std::snprintf(text_, sizeof text_, "%f", value);
        // snprintf returns the length the text needed, or a negative number on failure: the first
        // is capped to what the buffer holds, the second gives an empty text.
        length_ = written <= 0 ? 0 : std::min(static_cast<std::size_t>(written), sizeof text_ - 1);
    }
    // Points into this object's own buffer, so the view must not outlive it.
    std::string_view View() const { return {text_, length_}; }

  private:
    char text_[328];
    std::size_t length_ = 0;
};

// The command on the stack: a pass sends it without touching the heap.
template <class... Args> void CommandOnPlayer(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer command;
    fmt::format_to(fmt::appender(command), format, std::forward<Args>(args)...);
    Utility::ExecuteCommandOnPlayer({command.data(), command.size()});
}
} // namespace

void SetActorValueByCommand(std::string_view name, std::string_view value) {
    CommandOnPlayer("setav {} {}", name, value);
}

void RestoreJumpMult() {
    CommandOnPlayer("restoreav {} {}", "jumpMult", "100");
}

void DamageJumpMult(const Settings::Snapshot& settings) {
    auto& state = State();
    // Stays 0 when the global is missing or not finite; the command is still sent, as "damageav
    // jumpMult 0.000000".
    double base = 0.0;
    if (!state.jumpMultBaseGlobal) {
        Utility::LogDebug("Unexpected Route(GetBaseActorValue_JumpMult)");
        InitOnce(settings);
    } else {
        const float value = GameHost::ReadGlobalValue(state.jumpMultBaseGlobal);
        // "%f" would send "nan" or "inf" to the console: such a value counts as missing. It is
        // logged when it turns up, not on every frame it stays.
        if (std::isfinite(value)) {
            base = value;
            // A finite reading rearms the log line for the next bad one.
            state.jumpMultBaseNotFinite = false;
        } else if (!state.jumpMultBaseNotFinite) {
            state.jumpMultBaseNotFinite = true;
            Utility::LogInfo(fmt::format("GlobalVariable(SPJumpMultBase) holds {}, not a finite number: 0 is "
                                         "used instead.",
                                         value));
        }
    }
    CommandOnPlayer("damageav {} {}", "jumpMult", FixedText(base).View());
}

void ResetJumpMult() {
    RestoreJumpMult();
    SetActorValueByCommand("jumpMult", "0");
}

void JumpAssist(const Settings::Snapshot& settings) {
    auto& state = State();
    double jm = settings.GetFloat(Settings::Keys::FirstJumpMultiplier);

    if (!state.jumpMultGlobal) {
        Utility::LogDebug("Unexpected Route(GetActorValue_JumpMult)");
        InitOnce(settings);
    } else if (static_cast<double>(GameHost::ReadGlobalValue(state.jumpMultGlobal)) < 0.0) {
        RestoreJumpMult();
    }

    if (IsSliding(settings) || IsSprinting(settings)) {
        if (IsSliding(settings)) {
            // Refilled to the full count on each sliding pass, not added to, so a long slide does
            // not pile up bonus.
            state.slidingBonusCounter = state.cachedSlidingBonusCount;
            if (Utility::DebugOn()) {
                fmt::memory_buffer line;
                fmt::format_to(fmt::appender(line), "AddBonus: SlidingBonusCount: {}",
                               state.slidingBonusCounter);
                Utility::LogDebug({line.data(), line.size()});
            }
        }
        DamageJumpMult(settings);
        SetActorValueByCommand("jumpMult", "0");
        return;
    }

    if (IsSneaking(settings)) {
        // With the table's defaults, 3.0 * 2.0 sends "6.000000". Sliding and sprinting have
        // returned above, so neither gets the crouch factor.
        jm *= settings.GetFloat(Settings::Keys::CrouchPowerRatio);
    }
    const FixedText text(jm);
    SetActorValueByCommand("jumpMult", text.View());
    if (Settings::GetLogLevel(settings) == 0) {
        Utility::LogDebug(fmt::format("jumpMult: {}", text.View()));
    }
}

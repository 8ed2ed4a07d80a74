#include "PluginInfo.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

SpeedManagerState& State() {
    static SpeedManagerState state;
    return state;
}

void EsmNotLoadCheck(const Settings::Snapshot& settings) {
    Utility::LogDebug("Debug EsmNotLoadCheck start");
    if (!settings.GetBool(Settings::Keys::EsmNotLoadCheckOn)) {
        return;
    }
    GameForm form = nullptr;
    {
        const GameHost::HeldString name("SPJumpState");
        form = GameHost::FindFormByEditorID(name.get());
    }

    const std::string name(PluginName);
    const std::string message =
        "ERROR::There is an error about the " + name + "._ " + name +
        ".esm cannot be found._ Perhaps you have failed to install the Plugin.txt Enabler "
        "or have made a mistake in its configuration._ Please review the Plugin.txt "
        "Enabler and its settings.";
    // Every failure route runs this check again, several times a frame: the player sees the box once
    // per game load.
    auto& state = State();
    if (!form && !state.dataFileNoticeShown) {
        state.dataFileNoticeShown = true;
        Utility::ExecuteCommand(fmt::format("cgf \"debug.messagebox\" \"{}\"", message),
                                Utility::ConsoleLabel);
    }
    Utility::LogDebug("Debug EsmNotLoadCheck finish");
}

void InitOnce(const Settings::Snapshot& settings) {
    auto& state = State();
    EsmNotLoadCheck(settings);
    Utility::LogDebug("InitOnce start.");
    state.playerRef = *GameHost::PlayerSlot();
    // Without a player the base values keep what they held; they are taken again at the next
    // initialisation that finds one.
    // A failure route can land here while a ramp still holds a bonus (a new activation that starts
    // during the coast-down). The actor value then carries that bonus, and taking it for the base
    // would keep the player that much faster for good, so such a base is left as it was.
    if (state.playerRef) {
        if (state.speedRamp.value == 0.0) {
            state.speedBase = GameHost::ReadActorValue(state.playerRef, GameHost::SpeedMultHandle());
        }
        if (state.fallSpeedRamp.value == 0.0) {
            state.fallSpeedBase = GameHost::ReadActorValue(state.playerRef, GameHost::FallSpeedMultHandle());
        }
    }
    Utility::ExecuteCommandOnPlayer(fmt::format("setav {} {}", "jumpMult", "0"));
    // With no bonus this is the base itself, as the game holds it; with one, the value the ramp
    // stands for, cut at 0 as its own writes are.
    using namespace Settings::Keys;
    state.speedRamp.Write("SPEEDMULT", 1.0, settings.GetFloat(MultiplierMaxThreshold),
                          state.speedRamp.value != 0.0);
    state.fallSpeedRamp.Write("FALLSPEEDMULT", -1.0, settings.GetFloat(FallspeedMultiplierMaxThreshold),
                              state.fallSpeedRamp.value != 0.0);
    Utility::GetGlobalVariable("SPCounter");
    state.jumpStateGlobal = Utility::GetGlobalVariable("SPJumpState");
    Utility::GetGlobalVariable("SPSwitch");
    state.walkStateGlobal = Utility::GetGlobalVariable("SPWalkState");
    state.sneakStateGlobal = Utility::GetGlobalVariable("SPSneakState");
    state.slidingStateGlobal = Utility::GetGlobalVariable("SPSlidingState");
    state.jumpMultGlobal = Utility::GetGlobalVariable("SPJumpMult");
    state.jumpMultBaseGlobal = Utility::GetGlobalVariable("SPJumpMultBase");
    state.cachedSlidingBonusCount = settings.GetInt(Settings::Keys::SlidingBonusCount);
    Utility::LogDebug("InitOnce done.");
}

namespace {
// A missing handle is reported, initialisation runs again, and the state counts as absent.
template <class Test>
bool ReadMovementState(GameForm SpeedManagerState::*handle, const char* route, const Settings::Snapshot& settings,
                       Test test) {
    GameForm global = State().*handle;
    if (!global) {
        Utility::LogDebug(fmt::format("Unexpected Route({})", route));
        InitOnce(settings);
        return false;
    }
    return test(GameHost::ReadGlobalValue(global));
}
} // namespace

bool IsJumping(const Settings::Snapshot& settings) {
    return ReadMovementState(&SpeedManagerState::jumpStateGlobal, "IsJumping", settings,
                             [](float v) { return v > 0.0f; });
}

bool IsSliding(const Settings::Snapshot& settings) {
    return ReadMovementState(&SpeedManagerState::slidingStateGlobal, "IsSliding", settings,
                             [](float v) { return v == 1.0f; });
}

bool IsSprinting(const Settings::Snapshot& settings) {
    return ReadMovementState(&SpeedManagerState::walkStateGlobal, "IsSprinting", settings,
                             [](float v) { return v >= 100.0f; });
}

bool IsSneaking(const Settings::Snapshot& settings) {
    return ReadMovementState(&SpeedManagerState::sneakStateGlobal, "IsSneaking", settings,
                             [](float v) { return v == 1.0f; });
}

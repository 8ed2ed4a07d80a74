#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

#include <algorithm>

void StartScript(const Settings::Snapshot& settings) {
    auto& state = State();
    if (state.activation.ManagerStarted() || state.activation.JumpDetected()) {
        return;
    }
    Utility::LogDebug("SpeedManagerSFSE:StartScript");
    Utility::ExecuteCommand("cgf \"zzZephyrun.StartManager\"", Utility::ConsoleLabel);
    state.activation.Begin();
    // A speed-up says once that it cut a value, even one that starts while the last still coasts.
    state.speedRamp.cutLogged = false;
    state.fallSpeedRamp.cutLogged = false;
    if (Settings::GetEffectShaderForSpeedupOn(settings)) {
        std::string shader = Settings::GetEffectShaderFormIDForSpeedUp(settings);
        Utility::ExecuteCommandOnPlayer(fmt::format("pms {} 1000", shader));
        auto& applied = state.appliedShaders;
        if (std::find(applied.begin(), applied.end(), shader) == applied.end()) {
            applied.push_back(std::move(shader));
        }
    }
    if (settings.GetBool(Settings::Keys::FxWwiseEffectOn)) {
        Utility::ExecuteCommand(fmt::format("cgf \"WwiseEvent.PlayMenuSound\" \"{}\"",
                                            settings.GetString(Settings::Keys::FxWwiseEffectID)),
                                Utility::ConsoleLabel);
    }
}

void StopScript(const Settings::Snapshot& settings) {
    auto& state = State();
    // An activation that ended by coasting has only jumpDetected left set; it still owes the stop
    // steps, or FALLSPEEDMULT and the effect shader would stay changed.
    const ActivationFlags& flags = state.activation;
    if (!flags.SpeedToggled() && !flags.ManagerStarted() && !flags.JumpDetected()) {
        return;
    }
    Utility::LogDebug("SpeedManagerSFSE:StopScript");
    Utility::ExecuteCommand("cgf \"zzZephyrun.StopManager\"", Utility::ConsoleLabel);
    state.activation.End();
    RestoreJumpMult();
    SetActorValueByCommand("jumpMult", "0");
    state.speedRamp.Update(0.0, 0.0, 0.0, 0.0, "SPEEDMULT", 1.0, true, settings);
    state.fallSpeedRamp.Update(0.0, 0.0, 0.0, 0.0, "FALLSPEEDMULT", -1.0, true, settings);
    if (state.playerRef) {
        GameHost::WriteActorValue(state.playerRef, GameHost::FallSpeedMultHandle(),
                                  static_cast<float>(state.fallSpeedBase));
    }
    // A reload since the start may have changed the ID or switched the shader off: what was put on
    // comes off.
    for (const std::string& shader : state.appliedShaders) {
        Utility::ExecuteCommandOnPlayer(fmt::format("sms {}", shader));
    }
    state.appliedShaders.clear();
}

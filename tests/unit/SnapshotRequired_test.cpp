// One gameplay pass acts on one settings load: the frame loop takes one snapshot and hands it down.
// A routine that took a defaulted snapshot would take a second one wherever a call forgets it, so
// each takes it by type and a call without one does not compile. Held here while compiling.
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"

namespace {

using Snapshot = const Settings::Snapshot&;

// Whether `call` compiles with the arguments A... appended.
#define ZEPHYRUN_CALLABLE_WITH(name, call)                                                                      \
    template <class... A> concept name = requires(A... a) { call; }

ZEPHYRUN_CALLABLE_WITH(InitOnceWith, InitOnce(a...));
ZEPHYRUN_CALLABLE_WITH(EsmNotLoadCheckWith, EsmNotLoadCheck(a...));
ZEPHYRUN_CALLABLE_WITH(IsJumpingWith, IsJumping(a...));
ZEPHYRUN_CALLABLE_WITH(IsSlidingWith, IsSliding(a...));
ZEPHYRUN_CALLABLE_WITH(IsSprintingWith, IsSprinting(a...));
ZEPHYRUN_CALLABLE_WITH(IsSneakingWith, IsSneaking(a...));
ZEPHYRUN_CALLABLE_WITH(GetInitialSpeedRatioWith, GetInitialSpeedRatio(a...));
ZEPHYRUN_CALLABLE_WITH(DamageJumpMultWith, DamageJumpMult(a...));
ZEPHYRUN_CALLABLE_WITH(JumpAssistWith, JumpAssist(a...));
ZEPHYRUN_CALLABLE_WITH(SpeedAdjusterWith, SpeedAdjuster(a...));
ZEPHYRUN_CALLABLE_WITH(StartScriptWith, StartScript(a...));
ZEPHYRUN_CALLABLE_WITH(StopScriptWith, StopScript(a...));
ZEPHYRUN_CALLABLE_WITH(PollActivationInputWith, PollActivationInput(a...));
ZEPHYRUN_CALLABLE_WITH(RampUpdateWith, MultiplierRamp{}.Update(0.0, 0.0, 0.0, 0.0, "SPEEDMULT", 1.0, false, a...));
ZEPHYRUN_CALLABLE_WITH(EffectShaderFormIDWith, Settings::GetEffectShaderFormIDForSpeedUp(a...));
ZEPHYRUN_CALLABLE_WITH(ControllerButtonCodeWith, Settings::GetControllerButtonCode(a...));
ZEPHYRUN_CALLABLE_WITH(Key1CodeWith, Settings::GetSpeedManagerKey1Code(a...));
ZEPHYRUN_CALLABLE_WITH(Key2CodeWith, Settings::GetSpeedManagerKey2Code(a...));
ZEPHYRUN_CALLABLE_WITH(EffectShaderOnWith, Settings::GetEffectShaderForSpeedupOn(a...));
ZEPHYRUN_CALLABLE_WITH(SprintPowerRatioWith, Settings::GetSprintPowerRatio(a...));
ZEPHYRUN_CALLABLE_WITH(LogLevelWith, Settings::GetLogLevel(a...));

#undef ZEPHYRUN_CALLABLE_WITH

// Callable with the snapshot, and not without it.
#define ZEPHYRUN_SNAPSHOT_REQUIRED(name)                                                                        \
    static_assert(name<Snapshot> && !name<>, #name ": the snapshot is required")

ZEPHYRUN_SNAPSHOT_REQUIRED(InitOnceWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(EsmNotLoadCheckWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(IsJumpingWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(IsSlidingWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(IsSprintingWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(IsSneakingWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(GetInitialSpeedRatioWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(DamageJumpMultWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(JumpAssistWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(SpeedAdjusterWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(StartScriptWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(StopScriptWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(PollActivationInputWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(RampUpdateWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(EffectShaderFormIDWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(ControllerButtonCodeWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(Key1CodeWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(Key2CodeWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(EffectShaderOnWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(SprintPowerRatioWith);
ZEPHYRUN_SNAPSHOT_REQUIRED(LogLevelWith);

#undef ZEPHYRUN_SNAPSHOT_REQUIRED


} // namespace

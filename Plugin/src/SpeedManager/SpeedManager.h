#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Game/GameHost.h"
#include "Settings/Settings.h"

// Each routine below that reads settings reads them from the snapshot it is given: the frame loop
// takes one per pass and hands it down, so that one pass acts on one load whatever a reload does
// meanwhile. The snapshot is no defaulted parameter: a call that forgets it does not compile.

// One ramp: the bonus it adds to (or takes from) an actor value, stepped once per frame.
struct MultiplierRamp {
    double value = 0.0;
    // This speed-up's log already says that a value was cut at 0; each start clears it.
    bool cutLogged = false;

    void Update(double max, double min, double upRate, double downRate, std::string_view type, double sign,
                bool reset, const Settings::Snapshot& settings);
    // Hands the player's SPEEDMULT or FALLSPEEDMULT sign x value + base; with cut, never below 0
    // (max: the cap, for the log line).
    void Write(std::string_view type, double sign, double max, bool cut);
};

// The three flags of the activation cycle (the state machine of Activation.cpp). They change only
// through the named transitions, all in Activation.cpp, so that every way through the cycle stands
// in one file; everyone else reads them.
class ActivationFlags {
  public:
    bool SpeedToggled() const noexcept { return speedToggled_; }
    bool ManagerStarted() const noexcept { return managerStarted_; }
    bool JumpDetected() const noexcept { return jumpDetected_; }

    // An accepted press: the toggle flips; switched on, a new activation begins with neither of the
    // other flags, so StartScript starts it on this very frame.
    void Toggle() noexcept;
    // StartScript started the manager script: the activation waits for its first jump.
    void Begin() noexcept;
    // The first jump of the activation: from now on the speed ramp decides how long it lasts.
    void FirstJump() noexcept;
    // StopScript's stop: every flag clear.
    void End() noexcept;

  private:
    bool speedToggled_ = false;
    bool managerStarted_ = false;
    bool jumpDetected_ = false;
};

// The speed manager's one process-wide state; used only on the worker thread.
struct SpeedManagerState {
    ActivationFlags activation;
    int inputCooldown = 0;
    int slidingBonusCounter = 0;
    int cachedSlidingBonusCount = 20;
    MultiplierRamp speedRamp;
    MultiplierRamp fallSpeedRamp;
    double speedBase = 0.0;
    double fallSpeedBase = 0.0;
    GameForm playerRef = nullptr;
    GameForm jumpStateGlobal = nullptr;
    GameForm walkStateGlobal = nullptr;
    GameForm sneakStateGlobal = nullptr;
    GameForm slidingStateGlobal = nullptr;
    GameForm jumpMultGlobal = nullptr;
    GameForm jumpMultBaseGlobal = nullptr;
    // The effect shaders this activation put on, by form ID: the stop takes off these, whatever the
    // settings say by then.
    std::vector<std::string> appliedShaders;
    // The data-file message box was shown in this game load; the frame loop clears it at each load.
    bool dataFileNoticeShown = false;
    // SPJumpMultBase held no finite number when last read (logged once for the whole stretch).
    bool jumpMultBaseNotFinite = false;
};

SpeedManagerState& State();

// Initialisation, data-file check and movement predicates.
// (A missing handle runs InitOnce again from the predicates, with the settings they were given.)
void InitOnce(const Settings::Snapshot& settings);
void EsmNotLoadCheck(const Settings::Snapshot& settings);
bool IsJumping(const Settings::Snapshot& settings);
bool IsSliding(const Settings::Snapshot& settings);
bool IsSprinting(const Settings::Snapshot& settings);
bool IsSneaking(const Settings::Snapshot& settings);

// Ramp start ratio.
double GetInitialSpeedRatio(const Settings::Snapshot& settings);

// Jump assist and the jumpMult command routines.
void SetActorValueByCommand(std::string_view name, std::string_view value);
void RestoreJumpMult();
void DamageJumpMult(const Settings::Snapshot& settings);
void ResetJumpMult();
void JumpAssist(const Settings::Snapshot& settings);

void SpeedAdjuster(const Settings::Snapshot& settings);
void StartScript(const Settings::Snapshot& settings);
void StopScript(const Settings::Snapshot& settings);

// Activation.
void PollActivationInput(const Settings::Snapshot& settings);
bool IsSpeedManagerActive();

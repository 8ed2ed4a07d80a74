#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Game/GameHost.h"
#include "Settings/Settings.h"

// Each routine below that reads settings reads them from the snapshot it is given: the frame loop
// takes one per pass and hands it down, so that one pass acts on one load whatever a reload does
// meanwhile. Called on its own, a routine takes the values in force.

// One ramp: the bonus it adds to (or takes from) an actor value, stepped once per frame.
struct MultiplierRamp {
    double value = 0.0;
    // This speed-up's log already says that a value was cut at 0; each start clears it.
    bool cutLogged = false;

    void Update(double max, double min, double upRate, double downRate, std::string_view type, double sign,
                bool reset, const Settings::Snapshot& settings = Settings::Snapshot());
    // Hands the player's SPEEDMULT or FALLSPEEDMULT sign x value + base; with cut, never below 0
    // (max: the cap, for the log line).
    void Write(std::string_view type, double sign, double max, bool cut);
};

// The speed manager's one process-wide state; used only on the worker thread.
struct SpeedManagerState {
    bool speedToggled = false;
    bool managerStarted = false;
    bool jumpDetected = false;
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
void InitOnce(const Settings::Snapshot& settings = Settings::Snapshot());
void EsmNotLoadCheck(const Settings::Snapshot& settings = Settings::Snapshot());
bool IsJumping(const Settings::Snapshot& settings = Settings::Snapshot());
bool IsSliding(const Settings::Snapshot& settings = Settings::Snapshot());
bool IsSprinting(const Settings::Snapshot& settings = Settings::Snapshot());
bool IsSneaking(const Settings::Snapshot& settings = Settings::Snapshot());

// Ramp start ratio.
double GetInitialSpeedRatio(const Settings::Snapshot& settings = Settings::Snapshot());

// Jump assist and the jumpMult command routines.
void SetActorValueByCommand(std::string_view name, std::string_view value);
void RestoreJumpMult();
void DamageJumpMult(const Settings::Snapshot& settings = Settings::Snapshot());
void ResetJumpMult();
void JumpAssist(const Settings::Snapshot& settings = Settings::Snapshot());

void SpeedAdjuster(const Settings::Snapshot& settings = Settings::Snapshot());
void StartScript(const Settings::Snapshot& settings = Settings::Snapshot());
void StopScript(const Settings::Snapshot& settings = Settings::Snapshot());

// Activation.
void PollActivationInput(const Settings::Snapshot& settings = Settings::Snapshot());
bool IsSpeedManagerActive();

#pragma once
#include <string>
#include <vector>

#include "Game/GameHost.h"

// One ramp: the bonus it adds to (or takes from) an actor value, stepped once per frame.
struct MultiplierRamp {
    double value = 0.0;

    void Update(double max, double min, double upRate, double downRate, const std::string& type, double sign,
                bool reset);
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
void InitOnce();
void EsmNotLoadCheck();
bool IsJumping();
bool IsSliding();
bool IsSprinting();
bool IsSneaking();

// Ramp start ratio.
double GetInitialSpeedRatio();

// Jump assist and the jumpMult command routines.
void SetActorValueByCommand(const std::string& name, const std::string& value);
void RestoreJumpMult();
void DamageJumpMult();
void ResetJumpMult();
void JumpAssist();

void SpeedAdjuster();
void StartScript();
void StopScript();

// Activation.
void PollActivationInput();
bool IsSpeedManagerActive();

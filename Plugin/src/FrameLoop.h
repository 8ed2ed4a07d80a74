#pragma once
#include <atomic>

// The speed manager's request to reset on the next active pass, raised by the menu handler.
extern std::atomic<bool> resetRequested;

// The work of one frame-loop pass on which gameplay is active: sliding-bonus countdown, the first
// initialisation, a pending reset, or the input poll and the speed manager's run or stop.
void GameplayPass(bool& firstPass);

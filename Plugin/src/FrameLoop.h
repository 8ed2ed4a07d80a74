#pragma once
#include <atomic>
#include <cstdint>

// The speed manager's request to reset on the next active pass, raised by the menu handler.
extern std::atomic<bool> resetRequested;

// The work of one frame-loop pass on which gameplay is active: sliding-bonus countdown, the first
// initialisation, a pending reset, or the input poll and the speed manager's run or stop.
void GameplayPass(bool& firstPass);

// The worker's loop, pass by pass: the length of the pause before a pass (TimePerFrame; the default
// instead of a negative one, said once while it stays negative), then, after the pause, the pass:
// a waiting settings read retried, the menu handler registered while it is wanted (the host's
// part, given by the caller), and the gameplay work while gameplay is active.
void WorkerStarts(); // the worker's first steps: its log line and the first settings load
std::uint32_t SleepLength();
void WorkerPass(std::uint32_t slept, bool& firstPass, void (*registerMenuHandler)());

// Everything the loop and the speed manager keep from one pass to the next, back to how a new
// process starts: for a host that runs the plugin's code more than once in one process.
void ResetFrameLoop();

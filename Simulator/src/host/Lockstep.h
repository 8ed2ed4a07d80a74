#pragma once
// The hand-over between the plugin's worker thread and the simulated game's thread. Each call of
// the plugin's Sleep ends one plugin pass: the worker stops there until the game thread has applied
// the next frame and lets it go on. No wait depends on the wall clock; every wait of the game
// thread is bounded by the run's time-out.

#include "Scenario.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace Sim::Lockstep {

void Start(double timeoutSeconds); // on the game thread
// Game thread: waits until the plugin has called Sleep `count` times; the argument of that call,
// or nothing on time-out.
std::optional<std::uint32_t> WaitForSleep(int count);
// Game thread: lets the `count`-th Sleep call return.
void Release(int count);
// Game thread, while the worker waits: the input of the coming pass.
void SetInput(const FrameState& state, int frame);

// Called by the plugin (through the hooks of Os).
void OnSleep(std::uint32_t milliseconds);
std::int16_t OnGetKeyState(int virtualKey);
std::uint32_t OnXInputGetState(std::uint32_t userIndex, void* state);

// Game thread, after a load that started nothing: waits up to `seconds` (at most the time-out)
// for a Sleep call that should not come. Only gives a wrongly started worker its chance.
void AllowStrayWorker(double seconds);
int SleepCount(); // Sleep calls made by the worker so far

struct Polls {
    std::set<int> keys; // virtual-key codes passed to GetKeyState
    int pad = 0;        // XInputGetState calls
    std::string Text() const;
};
// What the plugin asked for during the current pass; then cleared.
Polls TakePolls();

} // namespace Sim::Lockstep

#pragma once
// What the web build's host (the preview in one module) gives the plugin through Web.cpp, the
// platform layer on memory: the settings file as bytes, the input of the current pass, and the
// pauses of the worker's loop, which end passes.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace Platform::WebHost {

// The bytes at the settings path (nothing: no file there), as saved long before the plugin reads
// them. A file the plugin writes where none is lands here too.
void SetSettingsFile(std::optional<std::string> bytes);
const std::optional<std::string>& SettingsFile();

// The input of the coming pass, as GetKeyState and XInputGetState give it (a key's toggle flips at
// each press); the keys and pad polls of the pass are collected until taken.
struct Pad {
    bool connected = true;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
};
void SetInput(const std::set<int>& keys, const Pad& pad, int frame);
struct Polls {
    std::set<int> keys;
    int pad = 0;
};
Polls TakePolls();
// Back to no key ever pressed, no poll.
void ResetInput();

// Each pause of the worker (SleepMilliseconds) is handed to this, which plays the game's frame.
void OnSleep(std::function<void(std::uint32_t)> handler);

} // namespace Platform::WebHost

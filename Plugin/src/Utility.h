#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Game/GameHost.h"

// The verbosity threshold of the log gates, copied from the LogLevel setting at the end of each
// settings load. One whole 32-bit value, read by both threads without a lock.
extern std::atomic<std::int32_t> logLevel;

namespace Utility {

// Every plugin message leaves through here, as one info line with the text as it stands. The text
// is only viewed: a dropped line, or one built on the caller's stack, costs no copy.
void Notification(std::string_view message);
void LogInfo(std::string_view message);  // written while logLevel <= 2
void LogDebug(std::string_view message); // written while logLevel <= 1
void LogTrace(std::string_view message); // written while logLevel <= 0

// Lines held back on this thread instead of written: a settings load holds its lines until it knows
// whether they are news. Each keeps the gate it passed (2 info, 1 debug, 0 trace).
struct HeldLine {
    int gate = 2;
    std::string text;
};
// Starts holding into `lines` (null stops); returns what was held into before.
std::vector<HeldLine>* HoldLines(std::vector<HeldLine>* lines);

// Whether a line of that gate would be written now: a line that costs work to build is built only then.
inline bool InfoOn() {
    return logLevel.load(std::memory_order_relaxed) <= 2;
}
inline bool DebugOn() {
    return logLevel.load(std::memory_order_relaxed) <= 1;
}
inline bool TraceOn() {
    return logLevel.load(std::memory_order_relaxed) <= 0;
}

// Console runners. The line reaching the game is built on the stack; the trace line only when the
// trace gate will write it.
void ExecuteCommand(std::string_view command, std::string_view label);
void ExecuteCommandOnPlayer(std::string_view command);
std::string ToHexString(std::uint32_t value);

// Menu gate.
bool IsSystemMenuOpen();
bool IsShopMenuOpen();
bool IsTerminalMenuOpen();

// Global variables of the companion data file, by editor ID; null when absent or not a global.
GameForm GetGlobalVariable(std::string editorID);

inline constexpr const char* ConsoleLabel = "  ConsoleCommand: ";

} // namespace Utility

bool IsGameplayActive();

#pragma once
// What the simulator needs of the operating system; OsPosix.cpp and OsWindows.cpp.

#include <cstdint>
#include <string>
#include <vector>

namespace Sim::Os {

// The hosted plugin library.
void* LoadLibraryFile(const std::string& path, std::string* error);
void* FindSymbol(void* library, const char* name);

// Points the plugin's calls of the lockstep functions (Sleep, GetKeyState, XInputGetState and the
// Documents folder query) at the simulator. Natively the plugin binds to the executable's own
// definitions by itself; on Windows its import-address table is patched. Returns a report line
// per function; `error` is set when one could not be reached.
std::vector<std::string> InstallHooks(void* library, std::string* error);

// The documents folder the plugin is to see (set before the library is loaded).
void SetDocumentsFolder(const std::string& path);

// The base address the plugin measures the address library's offsets from.
std::uintptr_t MainModuleBase();

// Loads the stand-in steam_api64 library beside the executable.
bool LoadSteamModule(std::string* error);

// Creates the named section the plugin's address library lives in, holding `table` (K entries of
// 16 bytes); kept open until the process ends.
bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error);
// POSIX names carry the process ID and start time; empty on Windows.
std::string SectionSuffix();

std::string ExecutablePath();
// A path the hosted side can open (wine: "Z:" before an absolute Unix path).
std::string HostPath(const std::string& path);

[[noreturn]] void EndProcess(int code);

struct ChildResult {
    enum class How { Exited, Crashed, TimedOut, NotStarted } how = How::NotStarted;
    std::int64_t code = 0; // exit code, or signal / exception number
    std::string detail;
};
// Runs this executable again with `arguments`, in `directory`, its output going to the two
// files; kills it after `timeoutSeconds`.
ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& directory,
                     const std::string& stdoutPath, const std::string& stderrPath, double timeoutSeconds);

// Removes shared-memory objects a finished child may have left (POSIX only).
void RemoveSections(const std::vector<std::string>& names);

} // namespace Sim::Os

#pragma once
// How the stand-in host loads the plugin library: with the plugin's lockstep functions and section
// names pointed at the simulator before its initialisation runs; LoaderPosix.cpp and
// LoaderWindows.cpp.

#include <cstdint>
#include <string>
#include <vector>

namespace Sim::Loader {

// Why a library did not load, in plain words, with the system's own code or text after them: from
// LoadLibraryW's error code, and from dlopen's error text.
std::string WindowsLoadFailure(std::uint32_t error);
std::string DlopenFailure(const std::string& text);

// The hosted plugin library; `error` names the file and why it did not load.
void* LoadLibraryFile(const std::string& path, std::string* error);
// Loads the plugin with InstallHooks done before its initialisation runs (its static initialisers
// already reach the address library's section). `report` gets InstallHooks' lines and `problem`
// what it could not reach. Null with `error` when the library did not load or its hooks were not
// in place before it ran: the process must then end at once.
void* LoadHookedLibrary(const std::string& path, std::vector<std::string>* report, std::string* problem,
                        std::string* error);
void* FindSymbol(void* library, const char* name);

// Points the plugin's calls of the lockstep functions (Sleep, GetKeyState, XInputGetState and the
// Documents folder query) at the simulator, and its section names into this run's own namespace
// (OpenFileMappingW, CreateFileMappingW). Natively the plugin binds to the executable's own
// definitions by itself and names its sections per process; on Windows its import-address table
// is patched. Returns a report line per function; `error` is set when one could not be reached
// (a plugin that imports no section function has no section to keep apart).
std::vector<std::string> InstallHooks(void* library, std::string* error);

// The documents folder the plugin is to see (set before the library is loaded).
void SetDocumentsFolder(const std::string& path);

// The base address the plugin measures the address library's offsets from.
std::uintptr_t MainModuleBase();

// Loads the stand-in steam_api64 library beside the executable.
bool LoadSteamModule(std::string* error);

} // namespace Sim::Loader

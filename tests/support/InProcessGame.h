#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AddressLibrary.h"

// This process's ID, for folder names that keep two test processes apart.
int ProcessId();

// The simulator's game linked into this executable, which stands in for the game's main module:
// a fresh game folder under the temp folder as the current directory, the address library written
// for the game functions of this executable, and every game object at its start state. The plugin's
// core then binds and runs against it in-process.
std::filesystem::path SetUpInProcessGame(const std::string& name);

// The same with the address library's entries as the given function makes them from the game's own
// (module offsets of this executable): a test may put functions of its own between the plugin and
// the game. The first set-up of a process decides, since the plugin binds each function once.
using EntriesFilter = std::function<std::vector<Sim::AddressLibrary::Entry>(std::vector<Sim::AddressLibrary::Entry>)>;
std::filesystem::path SetUpInProcessGame(const std::string& name, const EntriesFilter& entries);

#pragma once
#include <filesystem>
#include <string>

// The simulator's game linked into this executable, which stands in for the game's main module:
// a fresh game folder under the temp folder as the current directory, the address library written
// for the game functions of this executable, and every game object at its start state. The plugin's
// core then binds and runs against it in-process.
std::filesystem::path SetUpInProcessGame(const std::string& name);

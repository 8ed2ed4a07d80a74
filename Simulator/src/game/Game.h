#pragma once
// The simulated game: its interned strings, forms and global variables, the player and its actor
// values, the menu manager with its open menus and event sinks, the console, and the companion
// script. The plugin reaches it through the game functions below, found by address-library ID.

#include "AddressLibrary.h"
#include "Scenario.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Sim::Game {

// The game functions and variables of the contract, by ID, as offsets from `base`.
std::vector<AddressLibrary::Entry> ContractEntries(std::uintptr_t base);

void Create(const Scenario& scenario);

// Game thread, while the plugin's worker waits: the frame's state (player and menu-manager
// presence, open menus) and the companion script's writes of the globals.
void ApplyFrame(const FrameState& state);
// Game thread: one menu open/close event to every registered sink.
void DeliverEvent(const MenuEvent& event);
// The frame's end state as Value records, and what the plugin asked the game.
void RecordEndOfFrame();
// Whether the companion script runs (started and not stopped since).
bool ScriptRunning();

int SinkCount();
int StringsHeld(); // made and not yet released

// Interned strings, exposed for tests: the text a slot's entry leads to (following proxies).
const void* Intern(const std::string& text);
std::string_view ResolveEntry(const void* entry);

} // namespace Sim::Game

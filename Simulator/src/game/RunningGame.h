#pragma once
// A Starfield running beside a run, played by other processes than the run's own: the parent holds
// the address library's sections under their real names for the whole run, and a process started
// during the run looks those names up, as a game started then would. A run must neither reach the
// game's sections nor show its own under their names.

#include "Scenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sim::RunningGame {

// The table the stand-in game keeps for `platform`: one page of entries, none of them with an ID
// the plugin asks for, so a plugin that attached to it would stop at its first lookup.
std::vector<std::uint8_t> GameTable(Platform platform);

// What stands under each name a process outside the run reaches the sections by, a line each:
// "NAME: none", "NAME: the running game's table" or "NAME: another table (N bytes)".
std::vector<std::string> LookUpRealNames();
bool IsGameTable(const std::string& line); // a line of LookUpRealNames that shows the game's own

// The parent, before the child starts: both platforms' sections, holding the game's tables.
bool HoldSections(std::string* error);
// The parent, after the child ended: what the held sections hold now (lines as above); then they
// are let go.
std::vector<std::string> ReleaseSections();

// The child, on the scenario's frame: starts `zephyrun-sim find-sections` and records its lines as
// the host's "real-section" values.
void LookUpFromNewProcess(const std::string& runDir, double timeoutSeconds);

// How many names LookUpFromNewProcess looks up.
std::size_t RealNameCount();

} // namespace Sim::RunningGame

namespace Sim {

// `find-sections`: what another process finds under the address library's real section names, a
// line per name.
int FindSectionsCommand();

} // namespace Sim

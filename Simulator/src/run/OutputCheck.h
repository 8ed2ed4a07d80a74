#pragma once
// The one check of an OutputExpect, for a frame's pass and for the whole run alike.

#include "Record.h"
#include "Scenario.h"

#include <string>
#include <vector>

namespace Sim {

// What the plugin put out, in the order it came: a pass's or the whole run's.
struct ObservedOutput {
    std::vector<std::string> console;
    std::vector<std::string> log; // whole log lines, "[date time][level](file:line) message"
    std::vector<std::string> messageBoxes;
    std::vector<std::string> sounds;
    std::vector<std::string> notes; // the host's notes
};

ObservedOutput FrameOutputOf(const FrameRecord& frame);
ObservedOutput RunOutputOf(const RunRecord& record);

// Whether the expectation speaks for every console line: it lists lines or asks for strictness
// itself. With the scenario's strict_console, what no expectation speaks for must stay silent.
bool ListsConsole(const OutputExpect& expect);

// The differences, each beginning with `where`. `scenarioStrict` is the scenario's strict_console:
// the rule of strictness is in Simulator/README.md ("Strictness").
void CheckOutput(const OutputExpect& expect, const ObservedOutput& actual, bool scenarioStrict,
                 const std::string& where, std::vector<std::string>& failures);

} // namespace Sim

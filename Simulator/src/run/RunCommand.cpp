// The `run` command: one scenario, its transcript and its differences from the expectations.
#include "Runner.h"

#include <iostream>

namespace Sim {

int RunScenarioCommand(const RunOptions& options) {
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(options.scenarioPath);
    } catch (const ScenarioError& error) {
        std::cerr << error.what() << std::endl;
        return 2;
    }
    if (scenario.skipped) {
        std::cout << "SKIPPED " << scenario.name << ": " << *scenario.skipped << "\n";
        return SkipExitCode;
    }
    RunResult result = Execute(scenario, options);
    auto failures = Compare(result);
    if (!options.quiet || !failures.empty()) {
        PrintTranscript(result, options.verbose);
    }
    if (failures.empty()) {
        std::cout << "PASS " << scenario.name << "\n";
        return 0;
    }
    std::cout << "FAIL " << scenario.name << ": " << failures.size()
              << " difference(s) from the expectations\n";
    for (const auto& failure : failures) {
        std::cout << "  - " << failure << "\n";
    }
    return 1;
}

} // namespace Sim

// The `run` command: one scenario, its transcript and its differences from the expectations.
#include "Runner.h"

#include "Paths.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

// Whether a folder without write permission refuses a new file here: not for root, which passes
// every permission unless its capabilities were dropped (the tests run such scenarios under setpriv).
bool PermissionsBind(const std::string& workDir) {
    const fs::path folder = fs::absolute(PathOf(workDir)) / "permission-probe";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
    const bool refused = !std::ofstream(folder / "probe").is_open();
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    return refused;
}

} // namespace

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
    if (scenario.pluginsReadOnly && !PermissionsBind(options.workDir)) {
        std::cout << "SKIPPED " << scenario.name
                  << ": a folder without write permission is written all the same by this user (root without "
                     "its capabilities dropped)\n";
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

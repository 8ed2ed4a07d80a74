#pragma once
// The parent side of a run: starts the hosted run in a child process, enforces the time-out,
// prints the transcript and compares what happened with what the scenario expects.

#include "Record.h"
#include "Scenario.h"

#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct RunOptions {
    std::string scenarioPath;
    std::string pluginPath;
    std::string workDir; // the run's folder is <workDir>/<scenario name>
    std::optional<double> timeoutSeconds;
    bool verbose = false; // also what the plugin polled each frame
    bool quiet = false;   // no transcript unless the run fails
};

// What stands at the game folder's Data/SFSE/Plugins/Zephyrun.ini, and what lies beside it.
struct SettingsPathSeen {
    std::string kind; // "none", "file", "folder", "link" or "something else"
    std::string bytes;       // of a file, or of the file a link leads to
    std::string linkTarget;  // of a link, as written
    bool linkLeadsSomewhere = false;
    std::vector<std::string> beside; // other files named Zephyrun.ini.* (a write's leftovers)
};

struct RunResult {
    Scenario scenario;
    RunRecord record;
    std::string outcome; // completed, exit, crash, hang, error
    std::int64_t exitCode = 0;
    std::string outcomeDetail;
    std::string sanitizer; // the first line of a sanitizer report in the child's output
    std::string stdoutText;
    std::string stderrText;
    std::string runDir;
    std::vector<std::string> gameSections; // what a running game's held sections hold after the run
    std::string gameDir;                // the game folder as the plugin sees it (its current directory)
    std::vector<std::string> strayLogs; // logs of the plugin away from the documented place, below runDir
    SettingsPathSeen settingsSeen;      // what stood at the settings path after the run
};

// Runs the scenario in a child process and reads back what it recorded.
RunResult Execute(const Scenario& scenario, const RunOptions& options);

// The differences between the scenario's expectations and the run; empty when it passed.
std::vector<std::string> Compare(const RunResult& result);

void PrintTranscript(const RunResult& result, bool verbose);

// The `run` command's result for a scenario whose data is not there (CTest: SKIP_RETURN_CODE).
inline constexpr int SkipExitCode = 77;

// `run` command: 0 when the scenario passed.
int RunScenarioCommand(const RunOptions& options);

// `beside-game ARGUMENTS...`: runs `zephyrun-sim ARGUMENTS...` while this process, standing for a
// running Starfield, holds the address library's sections under their real names; fails when the
// run changed them. Its exit code is the run's.
int BesideGameCommand(const std::vector<std::string>& arguments);

// The message part of a log line (after "[date time][level](file:line) ").
std::string LogMessage(const std::string& line);

} // namespace Sim

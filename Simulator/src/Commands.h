#pragma once
// The simulator's commands besides running a scenario.

#include <string>
#include <vector>

namespace Sim {

// `--ini PATH`: the jump course with the player's settings and the defaults, as a terminal chart and
// an HTML report.
int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& reportPath);

// `check-binary`: the plugin library's imports and exports against the contract.
int CheckBinaryCommand(const std::string& path, bool imports, bool exports);

// `find-sections`: what another process finds under the address library's real section names
// (RunningGame.h), a line per name.
int FindSectionsCommand();

// `beside-game ARGUMENTS...`: runs `zephyrun-sim ARGUMENTS...` while this process, standing for a
// running Starfield, holds the address library's sections under their real names; fails when the
// run changed them. Its exit code is the run's.
int BesideGameCommand(const std::vector<std::string>& arguments);

} // namespace Sim

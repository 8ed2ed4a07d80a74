#pragma once
// The simulator's commands besides running a scenario.

#include <string>

namespace Sim {

// `--ini PATH`: the jump course with the player's settings, as a terminal chart and an SVG file.
int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& svgPath);

// `check-binary`: the plugin library's imports and exports against the contract.
int CheckBinaryCommand(const std::string& path, bool imports, bool exports);

// `find-sections`: what another process finds under the address library's real section names
// (RunningGame.h), a line per name.
int FindSectionsCommand();

} // namespace Sim

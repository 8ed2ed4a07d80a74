#pragma once
#include <optional>
#include <string>

namespace Sim {

struct ChildOptions {
    std::string scenarioPath;
    std::string pluginPath;
    std::string runDir; // holds the game folder (the current directory), the Documents folder and result.txt
    std::optional<double> timeoutSeconds;
};

// Plays one scenario in this process; does not return on the paths where the run ends.
int RunHosted(const ChildOptions& options);

} // namespace Sim

// The jump course for players: their settings file, a fixed run of walking, sprinting and
// jumping, and the resulting SPEEDMULT and FALLSPEEDMULT curves.

#include "Commands.h"

#include <iostream>

namespace Sim {

int RunCourseCommand(const std::string&, const std::string&, const std::string&, const std::string&) {
    std::cerr << "the jump course is not built yet\n";
    return 2;
}

} // namespace Sim

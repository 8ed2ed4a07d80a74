// The simulator's few needs of a system in the web build, which has none: the build's name, and no
// files (the recorder records into memory there).
#include "Os.h"

namespace Sim::Os {

const char* BuildName() {
    return "web";
}

std::FILE* OpenFile(const std::string&, const char*) {
    return nullptr;
}

} // namespace Sim::Os

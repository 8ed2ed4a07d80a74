#pragma once
// `check-binary`: the plugin library's file against the binary contract.

#include <string>

namespace Sim {

// The plugin library's imports and exports against the contract; 0 when they hold.
int CheckBinaryCommand(const std::string& path, bool imports, bool exports);

} // namespace Sim

#pragma once
#include <cstdint>

namespace GameHost {

// Where the game keeps the function or variable of an address-library ID. In the plugin: the game
// module's base plus the address library's offset (REL.cpp); a stand-in game built with the plugin's
// code gives its own addresses.
std::uintptr_t AddressOf(std::uint64_t id);

} // namespace GameHost

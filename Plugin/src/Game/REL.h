#pragma once
#include <cstdint>
#include <source_location>
#include <string>

namespace REL {

// Ends the process through the fatal report: critical log line, message box, exit code 1.
[[noreturn]] void Fatal(const std::string& message,
                        const std::source_location& where = std::source_location::current());

class IDDatabase {
public:
    // The absolute address of an address-library ID: the executable's base plus the ID's offset.
    // The first call loads the database; a failure ends the process.
    static std::uintptr_t id2offset(std::uint64_t id);
};

}  // namespace REL

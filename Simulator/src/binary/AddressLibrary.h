#pragma once
// The address-library file the simulated game ships: format 2, the packed record encoding, every
// ID code, every offset code and the scaled bit in use, so that a reader that mishandles any of
// them finds a wrong address.

#include "Scenario.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Sim::AddressLibrary {

struct Entry {
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    bool operator==(const Entry&) const = default;
};

inline constexpr std::uint32_t PointerSize = 8;

// Which codes a set of records used: bit n of idCodes = ID code n, and so on.
struct CodeUsage {
    std::uint8_t idCodes = 0;
    std::uint8_t offsetCodes = 0;
    std::uint8_t scaledOffsetCodes = 0;
    bool All() const { return idCodes == 0xFF && offsetCodes == 0xFF && scaledOffsetCodes != 0; }
};

// One record to write. A code of -1 lets the encoder pick the shortest that fits.
struct Record {
    Entry entry;
    int idCode = -1;
    int offsetCode = -1;
    bool scaled = false;
};

// The records in file order: the game's entries (ascending) merged with filler entries that make
// every code occur. A few fillers step backwards, so the file's IDs are not sorted throughout
// and a reader has to sort what it decodes.
std::vector<Record> BuildRecords(std::vector<Entry> gameEntries);

// The packed records. Throws std::logic_error when a record cannot be encoded as asked.
// `starts`, when given, receives the byte position of each record.
std::vector<std::uint8_t> EncodeRecords(const std::vector<Record>& records, std::uint32_t pointerSize,
                                        CodeUsage* usage = nullptr,
                                        std::vector<std::size_t>* starts = nullptr);

struct Header {
    std::uint32_t format = 2;
    std::array<std::uint32_t, 4> version{1, 14, 74, 0};
    std::string name = "zephyrun-sim";
    std::uint32_t pointerSize = PointerSize;
    std::uint32_t count = 0;
};
std::vector<std::uint8_t> EncodeHeader(const Header& header);

// The whole file for a run, with the scenario's fault applied to the records in file order.
// Throws std::logic_error when a fault cannot be applied (a missing ID that is not in the records).
std::vector<std::uint8_t> WriteFile(std::vector<Record> records, LibraryFault fault, std::uint64_t missingId);

// The decoded table a correct reader makes: sorted by ID.
std::vector<Entry> SortedTable(const std::vector<Record>& records);

std::string FileName(Platform platform);    // versionlib-1-14-74-0[-1].bin
std::string SectionName(Platform platform); // CommonLibSF-Offsets-v2-1-14-74-0-<platform number>

} // namespace Sim::AddressLibrary

#pragma once
// The plugin's exported version record, as the script-extender host reads and judges it.

#include "VersionText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

inline constexpr std::size_t VersionRecordSize = 604;
inline constexpr std::uint32_t RunningGameVersion = 0x010E04A0; // 1.14.74.0
inline constexpr std::uint32_t HostVersion = 0x00080020;        // 0.8.2.0

struct VersionRecord {
    std::uint32_t layoutVersion = 0;
    std::uint32_t pluginVersion = 0;
    std::string name;
    std::string author;
    std::uint32_t addressIndependence = 0;
    std::uint32_t structureIndependence = 0;
    std::vector<std::uint32_t> compatibleVersions; // up to the first 0
    std::uint32_t minimumHostVersion = 0;
};

VersionRecord DecodeVersionRecord(const std::vector<std::uint8_t>& bytes);

// Empty when the host accepts the record, else why not.
std::string JudgeVersionRecord(const VersionRecord& record, std::uint32_t gameVersion = RunningGameVersion,
                               std::uint32_t hostVersion = HostVersion);

} // namespace Sim

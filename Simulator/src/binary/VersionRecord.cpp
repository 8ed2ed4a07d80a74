/*
 * Turns the raw bytes of an exported version record into a VersionRecord and decides whether the
 * host takes it. DecodeVersionRecord reads fields at fixed offsets and reports no error itself:
 * input that is too short leaves the defaults. JudgeVersionRecord then turns the fields down one
 * by one, returning the first reason found or an empty string.
 */
#include "VersionRecord.h"

#include <cstring>
#include <string>

namespace Sim {

namespace {
// No bounds check: the caller must have made sure that offset + 4 lies within the bytes. The copy
// works at unaligned offsets too.
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size && bytes[offset + i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[offset + i]));
    }
    return text;
}
} // namespace

VersionRecord DecodeVersionRecord(const std::vector<std::uint8_t>& bytes) {
    VersionRecord record;
    // The default record has layout version 0, so the judge refuses it.
    if (bytes.size() < VersionRecordSize) {
        return record;
    }
    record.layoutVersion = U32(bytes, 0);
    record.pluginVersion = U32(bytes, 4);
    // A name that fills all 256 bytes without a terminator is no name.
    record.name = bytes[8 + 255] == 0 ? Text(bytes, 8, 256) : "";
    record.author = Text(bytes, 264, 256);
    record.addressIndependence = U32(bytes, 520);
    record.structureIndependence = U32(bytes, 524);
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint32_t version = U32(bytes, 528 + 4 * i);
        // The list has 16 slots, bytes 528 to 591, and a 0 ends it early: 5, 7, 0, 9 yields only 5
        // and 7.
        if (version == 0) {
            break;
        }
        record.compatibleVersions.push_back(version);
    }
    record.minimumHostVersion = U32(bytes, 592);
    return record;
}

std::string JudgeVersionRecord(const VersionRecord& record, std::uint32_t gameVersion,
                               std::uint32_t hostVersion) {
    if (record.layoutVersion != 1) {
        return "record layout version " + std::to_string(record.layoutVersion) + " (this host knows 1)";
    }
    if (record.name.empty()) {
        return "the plugin name is empty";
    }
    if (record.minimumHostVersion > hostVersion) {
        return "the plugin needs host version " + PackedVersionText(record.minimumHostVersion);
    }
    // Either independence field being nonzero skips the list altogether.
    if (record.addressIndependence == 0 && record.structureIndependence == 0) {
        bool listed = false;
        std::string list;
        for (auto version : record.compatibleVersions) {
            listed = listed || version == gameVersion;
            list += (list.empty() ? "" : ", ") + PackedVersionText(version);
        }
        if (!listed) {
            return "not compatible with game version " + PackedVersionText(gameVersion) +
                   " (it lists: " + (list.empty() ? "nothing" : list) + ")";
        }
    }
    return "";
}


} // namespace Sim

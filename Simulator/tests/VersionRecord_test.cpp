/*
 * Checks how the simulator judges a plugin's version record and how packed version numbers turn
 * into text and back. Record lays out the bytes by hand at fixed offsets; they then go through
 * DecodeVersionRecord and JudgeVersionRecord, which answers with an empty text or a reason for
 * refusal.
 */
#include "VersionRecord.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cstring>

namespace {

// What is not written stays zero, which also terminates the name and the version list. At most 16
// versions fit: 528 + 4 * 16 = 592 is where the minimum host begins.
std::vector<std::uint8_t> Record(std::uint32_t layout, const char* name,
                                 std::vector<std::uint32_t> compatible, std::uint32_t addressIndependence = 0,
                                 std::uint32_t minimumHost = 0) {
    std::vector<std::uint8_t> bytes(Sim::VersionRecordSize, 0);
    std::memcpy(bytes.data(), &layout, 4);
    std::memcpy(bytes.data() + 8, name, std::strlen(name));
    std::memcpy(bytes.data() + 520, &addressIndependence, 4);
    for (std::size_t i = 0; i < compatible.size(); ++i) {
        std::memcpy(bytes.data() + 528 + 4 * i, &compatible[i], 4);
    }
    std::memcpy(bytes.data() + 592, &minimumHost, 4);
    return bytes;
}

struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* verdict; // empty: accepted; else a part of the reason
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class VersionRecords : public testing::TestWithParam<Case> {};

TEST_P(VersionRecords, AreJudgedAsTheHostDoes) {
    auto verdict = Sim::JudgeVersionRecord(Sim::DecodeVersionRecord(GetParam().bytes));
    // Acceptance needs its own comparison, because searching for an empty text succeeds in any
    // verdict.
    if (std::string(GetParam().verdict).empty()) {
        EXPECT_EQ(verdict, "");
    } else {
        EXPECT_NE(verdict.find(GetParam().verdict), std::string::npos) << verdict;
    }
}

// A zero ends the list, so a matching version behind it does not count.
INSTANTIATE_TEST_SUITE_P(
    Host, VersionRecords,
    testing::Values(
        Case{"the plugin's own", Record(1, "Zephyrun", {0x010E04A0}), ""},
        Case{"listed second", Record(1, "Zephyrun", {0x010D0000, 0x010E04A0}), ""},
        Case{"listed after the end", Record(1, "Zephyrun", {0x010D0000, 0, 0x010E04A0}), "not compatible"},
        Case{"another game version", Record(1, "Zephyrun", {0x010E0490}), "1.14.73.0"},
        Case{"empty list", Record(1, "Zephyrun", {}), "lists: nothing"},
        Case{"layout 2", Record(2, "Zephyrun", {0x010E04A0}), "record layout version 2"},
        Case{"no name", Record(1, "", {0x010E04A0}), "name is empty"},
        Case{"independent of addresses", Record(1, "Zephyrun", {}, 2), ""},
        Case{"newer host wanted", Record(1, "Zephyrun", {0x010E04A0}, 0, 0x7F000000), "host version"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(VersionRecord, PackedVersionText) {
    // The fields take 8, 8, 12 and 4 bits: 0x01, 0x0E, 0x04A and 0x0 read as 1, 14, 74 and 0.
    EXPECT_EQ(Sim::PackedVersionText(0x010E04A0), "1.14.74.0");
    EXPECT_EQ(Sim::PackedVersionText(0x10000000), "16.0.0.0");
}

TEST(VersionRecord, ParsePackedVersion) {
    EXPECT_EQ(Sim::ParsePackedVersion("1.14.74.0"), 0x010E04A0u);
    EXPECT_EQ(Sim::ParsePackedVersion("16.0.0.0"), 0x10000000u);
    EXPECT_EQ(Sim::ParsePackedVersion("255.255.4095.15"), 0xFFFFFFFFu);
    // 256, 4096 and 16 are each one more than their field can hold.
    for (const char* bad : {"1.14.74", "1.14.74.0.1", "1.14.74.16", "1.14.4096.0", "256.0.0.0", "1..74.0",
                            "1.14.74.0 ", "v1.14.74.0", ""}) {
        EXPECT_FALSE(Sim::ParsePackedVersion(bad)) << bad;
    }
}

} // namespace

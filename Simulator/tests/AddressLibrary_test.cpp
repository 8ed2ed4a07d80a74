/*
 * Tests the address-library writer by round trip: entries become records, records become file
 * bytes, and the separate decoder reads them back. Hand-made records pin the type byte and the
 * size of single encodings, and the fault cases compare the decoder's message with the damage that
 * was asked for. The last test checks the file and section names of both platforms.
 */
#include "AddressLibrary.h"
#include "AddressLibraryDecoder.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using Sim::LibraryFault;
using namespace Sim::AddressLibrary;

// The nine IDs of the contract, at offsets like those of a real executable (some not 8-aligned).
std::vector<Entry> ContractLike() {
    // An offset such as 0x1a2b3 is no multiple of 8, so no scaled record can produce it, while
    // 0x1a400 can come from one.
    return {{166307, 0x1a2b3}, {198219, 0x1a400},  {36754, 0x1a3f1}, {86123, 0x19000}, {865059, 0x5c010},
            {878339, 0x5c018}, {1870208, 0x1b7c5}, {34452, 0x18ff0}, {36266, 0x1b000}};
}

// Makes a whole file from hand-picked records. The count must equal the number of records: with a
// smaller one the decoder would stop before the record under test, with a larger one it would
// report short records.
std::vector<std::uint8_t> File(const std::vector<Record>& records) {
    Header header;
    header.count = static_cast<std::uint32_t>(records.size());
    auto bytes = EncodeHeader(header);
    auto body = EncodeRecords(records, PointerSize);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(AddressLibraryWriter, DecodesBackToTheSortedTableUsingEveryCode) {
    auto records = BuildRecords(ContractLike());
    CodeUsage usage;
    EncodeRecords(records, PointerSize, &usage);
    // 0xFF has one bit for each of the eight codes, so a table that leaves a code unused fails
    // here. For scaled offsets a single code is enough.
    EXPECT_EQ(usage.idCodes, 0xFF);
    EXPECT_EQ(usage.offsetCodes, 0xFF);
    EXPECT_NE(usage.scaledOffsetCodes, 0);

    auto decoded = SimTest::Decode(WriteFile(records, LibraryFault::None, 0));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.count, records.size());
    std::vector<Entry> table;
    for (const auto& [id, offset] : decoded.table) {
        table.push_back({id, offset});
    }
    EXPECT_EQ(table, SortedTable(records));
    // The nine entries are looked up one by one, so the records may hold further entries without
    // failing this test.
    for (const auto& entry : ContractLike()) {
        EXPECT_NE(std::find(table.begin(), table.end(), entry), table.end()) << entry.id;
    }
}

// One step back between neighbours is enough. If the IDs rose throughout, a reader that forgot to
// sort would still find them by binary search, and its mistake would stay hidden.
TEST(AddressLibraryWriter, FileIdsStepBackSoReadersMustSort) {
    auto records = BuildRecords(ContractLike());
    bool descending = false;
    for (std::size_t i = 1; i < records.size(); ++i) {
        descending = descending || records[i].entry.id < records[i - 1].entry.id;
    }
    EXPECT_TRUE(descending);
}

struct CodeCase {
    const char* what;
    std::vector<Record> records;
    // The low three bits are the ID code, the next three above bit 3 the offset code, and 0x80
    // marks a scaled offset: 0xA1 is ID code 1 with scaled offset code 2.
    std::uint8_t firstTypeByte; // of the last record
    // The type byte and both operands: 1 + 8 + 8 = 17 for two absolute 8-byte values, 1 + 0 + 0 =
    // 1 for two plus-ones.
    std::size_t lastRecordSize;
    Entry last;
};

// GoogleTest finds this overload by the argument's type and prints the description where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* out) {
    *out << c.what;
}

class AddressLibraryCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(AddressLibraryCodes, EncodesAndDecodes) {
    const CodeCase& c = GetParam();
    std::vector<std::size_t> starts;
    // The starts give the place of each record in the body, so the last one marks off the record
    // under test whatever the size of those before it.
    auto body = EncodeRecords(c.records, PointerSize, nullptr, &starts);
    EXPECT_EQ(body[starts.back()], c.firstTypeByte);
    EXPECT_EQ(body.size() - starts.back(), c.lastRecordSize);
    auto decoded = SimTest::Decode(File(c.records));
    ASSERT_EQ(decoded.error, "");
    // The decoder sorts by ID, so the last record written need not be the last in the table: ID 7
    // written after 100000 comes first.
    auto found = std::find_if(decoded.table.begin(), decoded.table.end(),
                              [&](const auto& e) { return e.first == c.last.id; });
    ASSERT_NE(found, decoded.table.end());
    EXPECT_EQ(found->second, c.last.offset);
}

// The earlier record only sets the base that the last one counts from; its codes of -1 are none of
// the eight, and its encoding is not checked. From 70000 and 0x9000, subtracting 60000 and 0x8000
// gives 10000 and 0x1000, and both operands fit two bytes.
INSTANTIATE_TEST_SUITE_P(
    Records, AddressLibraryCodes,
    testing::Values(
        CodeCase{"absolute 8-byte ID and offset",
                 {{{0x123456789, 0x987654321}, 0, 0, false}},
                 0x00,
                 17,
                 {0x123456789, 0x987654321}},
        CodeCase{"both plus one", {{{10, 20}, -1, -1, false}, {{11, 21}, 1, 1, false}}, 0x11, 1, {11, 21}},
        CodeCase{"scaled offset: (0x1000 / 8 + 3) * 8",
                 {{{5, 0x1000}, -1, -1, false}, {{6, 0x1018}, 1, 2, true}},
                 0xA1,
                 2,
                 {6, 0x1018}},
        CodeCase{"minus one byte",
                 {{{300, 0x500}, -1, -1, false}, {{290, 0x4F0}, 3, 3, false}},
                 0x33,
                 3,
                 {290, 0x4F0}},
        CodeCase{"minus two bytes",
                 {{{70000, 0x9000}, -1, -1, false}, {{10000, 0x1000}, 5, 5, false}},
                 0x55,
                 5,
                 {10000, 0x1000}},
        CodeCase{"plus two bytes",
                 {{{1, 1}, -1, -1, false}, {{60001, 0x8001}, 4, 4, false}},
                 0x44,
                 5,
                 {60001, 0x8001}},
        CodeCase{"absolute two bytes",
                 {{{100000, 0x100000}, -1, -1, false}, {{7, 9}, 6, 6, false}},
                 0x66,
                 5,
                 {7, 9}},
        CodeCase{"absolute four bytes",
                 {{{7, 7}, -1, -1, false}, {{0xFFFFFFFF, 0xABCDEF}, 7, 7, false}},
                 0x77,
                 9,
                 {0xFFFFFFFF, 0xABCDEF}},
        CodeCase{"ID minus wraps around",
                 {{{5, 1}, -1, -1, false}, {{0xFFFFFFFFFFFFFFFEull, 2}, 3, 1, false}},
                 0x13,
                 2,
                 {0xFFFFFFFFFFFFFFFEull, 2}}),
    [](const auto& info) { return CaseName(info.param.what); });

struct FaultCase {
    LibraryFault fault;
    std::string error; // what the reference decoder says; empty: decodes
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << Sim::LibraryFaultName(c.fault);
}

class AddressLibraryFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(AddressLibraryFaults, AreWhatTheyClaim) {
    auto records = BuildRecords(ContractLike());
    auto decoded = SimTest::Decode(WriteFile(records, GetParam().fault, 166307));
    EXPECT_EQ(decoded.error, GetParam().error);
}

// A pointer size of 0 is an expected message and not a division by zero, because the decoder
// checks the size before it scales. BadType and Reused end in the same message, so this table
// cannot tell them apart; the header test for Reused adds what sets that file's start apart from
// damage.
INSTANTIATE_TEST_SUITE_P(
    Files, AddressLibraryFaults,
    testing::Values(FaultCase{LibraryFault::None, ""}, FaultCase{LibraryFault::Format1, "format 1"},
                    FaultCase{LibraryFault::TruncatedHeader, "short header"},
                    FaultCase{LibraryFault::TruncatedRecords, "short records"},
                    FaultCase{LibraryFault::BadType, "unhandled type"},
                    FaultCase{LibraryFault::LongName, "bad name"},
                    FaultCase{LibraryFault::HugeCount, "short records"},
                    FaultCase{LibraryFault::ScaledZeroPointer, "scaled record with pointer size 0"},
                    FaultCase{LibraryFault::ScaledPointer3, "scaled record with pointer size 3"},
                    FaultCase{LibraryFault::ScaledPointer4, "scaled record with pointer size 4"},
                    FaultCase{LibraryFault::ScaledPointer16, "scaled record with pointer size 16"},
                    FaultCase{LibraryFault::Reused, "unhandled type"}),
    [](const auto& info) { return CaseName(Sim::LibraryFaultName(info.param.fault)); });

// The file still decodes without an error, so the version field is the only sign of this fault
// that the test looks at.
TEST(AddressLibraryWriter, WrongVersionNamesTheOlderGame) {
    auto decoded = SimTest::Decode(WriteFile(BuildRecords(ContractLike()), LibraryFault::WrongVersion, 0));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.version, (std::array<std::uint32_t, 4>{1, 14, 73, 0}));
}

TEST(AddressLibraryWriter, MissingIdLeavesOnlyThatOneOut) {
    auto records = BuildRecords(ContractLike());
    auto decoded = SimTest::Decode(WriteFile(records, LibraryFault::MissingId, 36266));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.table.size(), records.size() - 1);
    for (const auto& [id, offset] : decoded.table) {
        EXPECT_NE(id, 36266u);
    }
    // An ID that is not in the records must throw, so that a mistyped ID cannot quietly yield a
    // complete file.
    EXPECT_THROW(WriteFile(records, LibraryFault::MissingId, 12345), std::logic_error);
}

TEST(AddressLibraryWriter, ReusedFileKeepsAValidHeader) {
    auto records = BuildRecords(ContractLike());
    auto bytes = WriteFile(records, LibraryFault::Reused, 0);
    auto good = WriteFile(records, LibraryFault::None, 0);
    ASSERT_EQ(bytes.size(), good.size());
    // The fixed fields take 32 bytes: format 4, version 16, name length 4, pointer size 4 and
    // count 4. The name's bytes come on top.
    std::size_t header = 32 + Header{}.name.size();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(header), good.begin()));
}

// Steam has no platform digit in the file name but a 0 at the end of the section name, while the
// store has a 1 in both, so one name cannot be made from the other by copying its ending.
TEST(AddressLibraryNames, FollowThePlatform) {
    EXPECT_EQ(FileName(Sim::Platform::Steam), "versionlib-1-14-74-0.bin");
    EXPECT_EQ(FileName(Sim::Platform::MicrosoftStore), "versionlib-1-14-74-0-1.bin");
    EXPECT_EQ(SectionName(Sim::Platform::Steam), "CommonLibSF-Offsets-v2-1-14-74-0-0");
    EXPECT_EQ(SectionName(Sim::Platform::MicrosoftStore), "CommonLibSF-Offsets-v2-1-14-74-0-1");
}

} // namespace

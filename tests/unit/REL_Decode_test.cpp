// The file format on bytes in memory: header checks, every record code, scaling, wrap-around,
// refused records, truncation and lookup.
#include "REL_TestSupport.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <limits>

namespace {
using REL::database::mapping_t;
using RelTest::Bytes;
using RelTest::Decode;
using RelTest::Header;

// Records near the end of the bytes are decoded by a careful loop, the others in segments of a few
// thousand bytes; each case runs as the last record, followed by this many one-byte records, and
// after a whole segment of them (so that a refused record is met with records of its segment
// decoded before it).
constexpr std::uint32_t Filler = 17;
constexpr std::uint32_t SegmentFiller = 5000;
// AfterASegment has the filler behind the body as well, so it differs from Followed only in what
// comes before. Last is the one placement where the body ends the file.
enum class Placement { Last, Followed, AfterASegment };
constexpr Placement Placements[] = {Placement::Last, Placement::Followed, Placement::AfterASegment};
const char* Name(Placement placement) {
    switch (placement) {
    case Placement::Last:
        return " last";
    case Placement::Followed:
        return " followed";
    default:
        return " after a segment";
    }
}
// Records of the file before the body.
std::uint32_t Before(Placement placement) {
    // The 1 is the full record that gives the segment its starting values. RefusedRecords adds
    // this number to the place of its record in the body, so it must agree with what File writes:
    // with 5001 records in front, the body's second record is number 5003.
    return placement == Placement::AfterASegment ? 1 + SegmentFiller : 0;
}

// The header's count is the sum of the three parts, so records must be the number of records that
// body holds: 2 becomes 2, 19 or 5020 by placement. Too small a number would leave records out of
// the table, too large a one would ask for records that are not there.
Bytes File(std::uint32_t pointerSize, std::uint32_t records, const Bytes& body, Placement placement) {
    const std::uint32_t after = placement == Placement::Last ? 0 : Filler;
    Bytes file = Header({.count = Before(placement) + records + after, .pointerSize = pointerSize});
    if (placement == Placement::AfterASegment) {
        // Far from every ID and offset of the cases.
        file.U8(0x00).Put(std::uint64_t{1} << 40, 8).Put(std::uint64_t{1} << 40, 8);
        // Each 0x11 steps ID and offset by one, so these run from 2^40 + 1 to 2^40 + 5000. A body
        // that opens with a full record does not depend on where they end, since that record sets
        // both values anew.
        for (std::uint32_t i = 0; i < SegmentFiller; ++i) {
            file.U8(0x11);
        }
    }
    file.Append(body);
    // These step on from the body's last record, so they take the IDs and offsets just above it
    // and cannot share either with the record under test.
    for (std::uint32_t i = 0; i < after; ++i) {
        file.U8(0x11);
    }
    return file;
}

// The table is ordered by ID, so the place of the record under test depends on the value it
// decodes to. EveryIdCode therefore looks for it by the offset, which it knows beforehand. The
// pointer leads into the table and is null when no entry matches.
const mapping_t* WithOffset(const std::vector<mapping_t>& table, std::uint64_t offset) {
    auto found =
        std::find_if(table.begin(), table.end(), [&](const mapping_t& m) { return m.offset == offset; });
    return found == table.end() ? nullptr : &*found;
}
// The counterpart for the tests that check the offset. It is a plain scan, so it relies neither on
// the order of the table nor on REL::database::find.
const mapping_t* WithId(const std::vector<mapping_t>& table, std::uint64_t id) {
    auto found = std::find_if(table.begin(), table.end(), [&](const mapping_t& m) { return m.id == id; });
    return found == table.end() ? nullptr : &*found;
}

constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();

// One set of codes serves both halves of a record's type byte: the low four bits say how the ID is
// made, the high four how the offset is. width is the number of operand bytes, and expected is
// what previous and operand give in 64-bit arithmetic.
struct CodeCase {
    std::uint8_t code;
    std::size_t width;
    std::uint64_t operand;
    std::uint64_t previous;
    std::uint64_t expected;
};
// Code 0 takes a whole 8-byte value, 1 adds one, 2 and 3 add and subtract one byte, 4 and 5 two
// bytes, and 6 and 7 replace the value by two or four bytes. Results wrap at 2^64: 5 - 7 gives
// 2^64 - 2, and Max + 1 gives 0. The previous value for code 7 has a bit above the low 32, which
// must not survive the replacement.
constexpr CodeCase CodeCases[] = {
    {0, 8, 0x1122334455667788, 5, 0x1122334455667788},
    {1, 0, 0, 5, 6},
    {1, 0, 0, Max, 0},
    {2, 1, 0xFF, 5, 0x104},
    {2, 1, 1, Max, 0},
    {3, 1, 7, 5, Max - 1}, // 2^64 - 2
    {3, 1, 0xFF, 0x100, 1},
    {4, 2, 0xFFFF, 5, 0x10004},
    {5, 2, 0x0102, 0x1000, 0x0EFE},
    {5, 2, 0xFFFF, 0, Max - 0xFFFE},
    {6, 2, 0xBEEF, 5, 0xBEEF},
    {7, 4, 0xDEADBEEF, 0x1'0000'0000, 0xDEADBEEF},
};

TEST(RELDecode, EveryIdCode) {
    for (Placement placement : Placements) {
        for (const auto& c : CodeCases) {
            SCOPED_TRACE(testing::Message()
                         << "code " << int(c.code) << " previous " << c.previous << Name(placement));
            // First record: the previous ID and offset 0x500; the one under test has offset 0x501.
            Bytes body;
            body.U8(0x00).Put(c.previous, 8).Put(0x500, 8);
            // A high half of 1 steps the offset without an operand, so only the ID's operand
            // follows the type byte: code 2 makes 0x12 and one byte more. The offset 0x501 then
            // finds the entry whatever ID came out.
            body.U8(0x10 | c.code).Put(c.operand, c.width);
            auto decoded = Decode(File(8, 2, body, placement).data);
            ASSERT_FALSE(decoded.error) << decoded.error->message;
            auto* entry = WithOffset(decoded.table, 0x501);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->id, c.expected);
        }
    }
}

TEST(RELDecode, EveryOffsetCode) {
    for (Placement placement : Placements) {
        for (const auto& c : CodeCases) {
            SCOPED_TRACE(testing::Message()
                         << "code " << int(c.code) << " previous " << c.previous << Name(placement));
            Bytes body;
            body.U8(0x00).Put(0x100, 8).Put(c.previous, 8);
            // Here the halves change places: code 2 makes 0x21, which steps the ID from 0x100 to
            // 0x101 and adds a byte to the offset. Codes up to 7 leave the top bit clear, so no
            // offset is scaled.
            body.U8((c.code << 4) | 1).Put(c.operand, c.width);
            auto decoded = Decode(File(8, 2, body, placement).data);
            ASSERT_FALSE(decoded.error) << decoded.error->message;
            auto* entry = WithId(decoded.table, 0x101);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->offset, c.expected);
        }
    }
}

// The top bit of the type byte marks a scaled offset: the previous offset is divided by the
// pointer size, the code in the next three bits is applied in those units, and the result is
// multiplied back.
TEST(RELDecode, ScaledOffsets) {
    struct Case {
        std::uint32_t pointerSize;
        std::uint64_t previous;
        std::uint8_t type;
        std::size_t width;
        std::uint64_t operand;
        std::uint64_t expected;
    };
    // 0xA1 is the scaled form of 0x21, and 0xB1 that of 0x31. In the second case 0x1007 / 8 is
    // 0x200, the step makes 0x201 and the product is 0x1008, so the odd 7 bytes are lost. In the
    // fourth, 2^61 * 8 is 2^64, which leaves 0.
    const Case cases[] = {
        {8, 0x1000, 0xA1, 1, 3, 0x1018},            // (0x1000 / 8 + 3) * 8
        {8, 0x1007, 0x91, 0, 0, 0x1008},            // the division rounds down
        {8, 0x20, 0xB1, 1, 1, 0x18},                // scaled subtraction
        {8, 0, 0x81, 8, std::uint64_t{1} << 61, 0}, // the product wraps around
        {0, 5, 0x21, 1, 3, 8}, // no pointer size is fine while nothing is scaled
        {3, 5, 0x21, 1, 3, 8}, // and so is any other
        {4, 5, 0x21, 1, 3, 8}, // 4 as well: only a scaled record needs the game's 8
    };
    for (Placement placement : Placements) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "P " << c.pointerSize << " type " << int(c.type)
                                            << Name(placement));
            Bytes body;
            body.U8(0x00).Put(0x100, 8).Put(c.previous, 8);
            body.U8(c.type).Put(c.operand, c.width);
            auto decoded = Decode(File(c.pointerSize, 2, body, placement).data);
            ASSERT_FALSE(decoded.error) << decoded.error->message;
            auto* entry = WithId(decoded.table, 0x101);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->offset, c.expected);
        }
    }
}

TEST(RELDecode, FullRecordThenIncrement) {
    // 0x00 takes 17 bytes; 0x11 none beyond its type byte and steps both values by one.
    Bytes file = Header({.count = 2});
    // Where both values have operands, the ID's bytes come before the offset's.
    file.U8(0x00).Put(0x0102030405060708, 8).Put(0x1112131415161718, 8).U8(0x11);
    auto decoded = Decode(file.data);
    ASSERT_FALSE(decoded.error);
    EXPECT_TRUE(
        RelTest::SameTable(decoded.table, std::vector<mapping_t>{{0x0102030405060708, 0x1112131415161718},
                                                                 {0x0102030405060709, 0x1112131415161719}}));
    EXPECT_EQ(decoded.left, 0u);
}

TEST(RELDecode, EveryCodeInOneFileDecodesSorted) {
    auto decoded = Decode(RelTest::AllCodes().data);
    ASSERT_FALSE(decoded.error);
    EXPECT_TRUE(RelTest::SameTable(decoded.table, RelTest::AllCodesTable()));
    EXPECT_EQ(decoded.left, 0u);
}

TEST(RELDecode, StepsBackAreSortedWherever) {
    for (Placement placement : Placements) {
        SCOPED_TRACE(Name(placement));
        Bytes body;
        // 0x66 gives both values as two bytes, so ID 400 follows 900 in the file and must move
        // ahead of it in the table, and ahead of the segment at 2^40 where there is one. The
        // filler behind it ends at ID 417, so 900 stays the only entry with its ID.
        body.U8(0x00).Put(900, 8).Put(90, 8).U8(0x66).Put(400, 2).Put(40, 2);
        auto decoded = Decode(File(8, 2, body, placement).data);
        ASSERT_FALSE(decoded.error) << decoded.error->message;
        EXPECT_TRUE(std::is_sorted(decoded.table.begin(), decoded.table.end(),
                                   [](const mapping_t& a, const mapping_t& b) { return a.id < b.id; }));
        EXPECT_EQ(decoded.table.front().id, 400u);
        EXPECT_EQ(decoded.table.front().offset, 40u);
        EXPECT_EQ(WithId(decoded.table, 900)->offset, 90u);
    }
}

TEST(RELDecode, RefusedRecords) {
    struct Case {
        std::uint32_t pointerSize;
        std::uint8_t type;
        std::string message;
    };
    // An ID code above 7 is refused whatever the offset half says. The type 0x88 with pointer size
    // 0 has two faults, an unknown code and scaling without a usable size, and the unknown code is
    // the one reported. Type 0x80 shows that a scaled offset is refused even when it is given
    // whole and needs no previous one.
    const Case cases[] = {
        {8, 0x08, "unhandled type"},
        {8, 0x0F, "unhandled type"},
        {8, 0x18, "unhandled type"},
        {8, 0xF8, "unhandled type"},
        {0, 0x88, "unhandled type"},
        {0, 0x91, "Address library record {} of {} is scaled, but the pointer size is 0 (not 8)"},
        {0, 0x80, "Address library record {} of {} is scaled, but the pointer size is 0 (not 8)"},
        // Offsets in units of another size are no addresses of the game: it is a 64-bit program,
        // and a file of 4-byte units would move every scaled offset.
        {4, 0xA1, "Address library record {} of {} is scaled, but the pointer size is 4 (not 8)"},
        {4, 0x91, "Address library record {} of {} is scaled, but the pointer size is 4 (not 8)"},
        {4, 0x80, "Address library record {} of {} is scaled, but the pointer size is 4 (not 8)"},
        {2, 0x91, "Address library record {} of {} is scaled, but the pointer size is 2 (not 8)"},
        {3, 0x91, "Address library record {} of {} is scaled, but the pointer size is 3 (not 8)"},
        {1, 0xA1, "Address library record {} of {} is scaled, but the pointer size is 1 (not 8)"},
        {16, 0x91, "Address library record {} of {} is scaled, but the pointer size is 16 (not 8)"},
        {0xFFFFFFFF, 0xF1,
         "Address library record {} of {} is scaled, but the pointer size is 4294967295 (not 8)"},
    };
    for (Placement placement : Placements) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << Name(placement));
            Bytes body;
            // Sixteen zero bytes cover the widest operands, two of 8 bytes, so the refusal cannot
            // come from missing bytes.
            body.U8(0x11).U8(c.type).Put(0, 16);
            auto decoded = Decode(File(c.pointerSize, 2, body, placement).data);
            ASSERT_TRUE(decoded.error);
            EXPECT_FALSE(decoded.error->truncated);
            // The refused record is the second of the body.
            const auto expected = fmt::format(fmt::runtime(c.message), Before(placement) + 2,
                                              decoded.header.address_count);
            // Records are numbered from one over the whole file, and the total is the header's
            // count: 2 of 2, 2 of 19 or 5003 of 5020 by placement. Messages without braces leave
            // the two arguments unused.
            EXPECT_EQ(decoded.error->message, expected);
        }
    }
}

TEST(RELDecode, HeaderChecks) {
    // recordBytes is the number of 0x11 records written behind the header, which may differ from
    // the count the header claims. The message is compared only over its own length, so a case may
    // give just the beginning, as format 3 does.
    struct Case {
        RelTest::HeaderFields fields;
        std::size_t recordBytes;
        std::string message; // empty: accepted, or the truncation report when cut
        bool cut = false;
    };
    // The limit itself is allowed: a name of 19 bytes passes and one of 20 is refused.
    const std::string nineteen(19, 'n');
    const std::string twenty(20, 'n');
    // At one byte for the shortest record, 4 records in 4 bytes pass, while 5 in 4 bytes count as
    // cut. A count of 0 is refused even when bytes follow the header.
    const Case cases[] = {
        {{.count = 1, .format = 1},
         1,
         "Unsupported address library format: 1\nCompiled IDDatabase version: 2\nThis means this script "
         "extender "
         "plugin is incompatible with the address library available for this version of the game, and thus "
         "does "
         "not support it."},
        {{.count = 1, .format = 3},
         1,
         "Unsupported address library format: 3\nCompiled IDDatabase version: 2\n"},
        {{.count = 1, .name = nineteen}, 1, ""},
        {{.count = 1, .name = twenty}, 1, "Address library name length 20 is above the limit of 19 bytes"},
        // Too short for its count (every record takes a byte at least): refused before a table is made.
        {{.count = 5}, 4, "", true},
        {{.count = 0xFFFFFFFF}, 1, "", true},
        {{.count = 4}, 4, ""},
        {{.count = 0}, 0, "Address library holds no records: the file is damaged or empty"},
        {{.count = 0}, 4, "Address library holds no records: the file is damaged or empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Bytes file = Header(c.fields);
        for (std::size_t i = 0; i < c.recordBytes; ++i) {
            file.U8(0x11);
        }
        auto decoded = Decode(file.data);
        // The cut cases have an empty message too, so they must be handled before the next check,
        // which takes an empty message as accepted.
        if (c.cut) {
            ASSERT_TRUE(decoded.error);
            EXPECT_TRUE(decoded.error->truncated);
            EXPECT_TRUE(decoded.table.empty());
            continue;
        }
        if (c.message.empty()) {
            EXPECT_FALSE(decoded.error);
            continue;
        }
        ASSERT_TRUE(decoded.error);
        EXPECT_FALSE(decoded.error->truncated);
        EXPECT_EQ(decoded.error->message.substr(0, c.message.size()), c.message);
    }
}

// Only the low 16 bits of each version part are kept: 0x10001 gives 1, 0x1000E gives 14 and
// 0x20000 gives 0. The pointer size of 4 passes because the single record is not scaled.
TEST(RELDecode, HeaderFieldsAndVersionLowBits) {
    Bytes file =
        Header({.count = 1, .pointerSize = 4, .version = {0x10001, 0x1000E, 74, 0x20000}, .name = "Game"});
    file.U8(0x11);
    auto decoded = Decode(file.data);
    ASSERT_FALSE(decoded.error);
    EXPECT_EQ(decoded.header.format, 2u);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 14, 74, 0));
    EXPECT_EQ(decoded.header.name, "Game");
    EXPECT_EQ(decoded.header.pointer_size, 4u);
    EXPECT_EQ(decoded.header.address_count, 1u);
}

TEST(RELDecode, EveryCutIsRefused) {
    const auto whole = RelTest::AllCodes().data;
    // Cut 0 leaves nothing of the header and the last cut lacks a single byte, so the end is met
    // in the header as well as among the records. Each cut must be reported as truncated, not as
    // some other fault that the remaining bytes might suggest.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        auto decoded = Decode(std::span(whole).first(cut));
        ASSERT_TRUE(decoded.error);
        EXPECT_TRUE(decoded.error->truncated);
    }
}

TEST(RELLookup, FindsOnlyIdsInTheTable) {
    const std::vector<mapping_t> table{{1, 0x10}, {5, 0x50}, {9, 0x90}};
    for (auto [id, offset] : {std::pair<std::uint64_t, std::uint64_t>{1, 0x10}, {5, 0x50}, {9, 0x90}}) {
        std::uint64_t found = 0;
        // The result is an error that tests false when the ID was found; the offset comes back
        // through the last argument.
        EXPECT_FALSE(REL::database::find(table, id, found));
        EXPECT_EQ(found, offset);
    }
    // These lie below the first ID, in a gap, just past the last and at the top of the range. A
    // search that lands on the nearest entry must still compare the ID, or 3 would get the offset
    // of 5.
    for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{10}, Max}) {
        std::uint64_t found = 0;
        auto error = REL::database::find(table, id, found);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message,
                  "Failed to find the id within the address library: " + std::to_string(id) +
                      "\nCompiled IDDatabase version: 2\nThis means this script extender plugin is "
                      "incompatible with the address library for this version of the game, and "
                      "thus does not support it.");
    }
    std::uint64_t found = 0;
    EXPECT_TRUE(REL::database::find({}, 1, found));
}

TEST(RELLookup, AnIdWithTwoOffsetsIsRefused) {
    // The first two entries of 5 agree and only the third differs, so the whole run of an ID has
    // to be compared, not just its first pair. The run of 9 closes the table, so the comparison
    // must also stop at the table's end.
    const std::vector<mapping_t> table{{1, 0x10}, {5, 0x50}, {5, 0x50}, {5, 0x58}, {9, 0x90}, {9, 0x90}};
    std::uint64_t found = 0;
    auto error = REL::database::find(table, 5, found);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->truncated);
    EXPECT_EQ(error->message, "Address library holds the id 5 twice, with the offsets 0x50 and 0x58\nThis "
                              "means the address library file is damaged: download it again.");
    // The same offset twice, and other IDs of the table, are no fault.
    EXPECT_FALSE(REL::database::find(table, 9, found));
    EXPECT_EQ(found, 0x90u);
    EXPECT_FALSE(REL::database::find(table, 1, found));
    EXPECT_EQ(found, 0x10u);
}

TEST(RELLookup, OffsetsOutsideTheExecutableAreRefused) {
    // The range includes its start and excludes its end: 0x400 and 0x4FFF pass, 0x3FF and 0x5000
    // do not.
    constexpr std::uint64_t headersEnd = 0x400, size = 0x5000;
    for (std::uint64_t offset : {headersEnd, std::uint64_t{0x1234}, size - 1}) {
        EXPECT_FALSE(REL::database::check_in_image(166307, offset, headersEnd, size)) << offset;
    }
    // The last value is 16 below 2^64, so a check that added to it before comparing could wrap
    // round to a small number.
    for (std::uint64_t offset : {std::uint64_t{0}, headersEnd - 1, size, std::uint64_t{1} << 40, Max - 15}) {
        SCOPED_TRACE(offset);
        auto error = REL::database::check_in_image(166307, offset, headersEnd, size);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, fmt::format("Address library offset {:#x} of the id 166307 lies outside the "
                                              "game executable, whose code and data lie from 0x400 to 0x5000\n"
                                              "This means the address library file is damaged or is not the "
                                              "one for this game executable.",
                                              offset));
    }
}

} // namespace

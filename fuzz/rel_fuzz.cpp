// The address-library reader on arbitrary file bytes, checked against a plain byte-by-byte decoder:
// both must accept the same files with the same table, and refuse the others for the same reason.
#include "Game/AddressLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <tuple>

namespace {
using REL::database::mapping_t;

// One value per way a decode can end. The first fault met in file order decides, so the order of
// the checks in Reference is part of what is compared.
enum class Verdict { Accepted, Truncated, Format, NameLength, Empty, Unhandled, ScaledOtherSize };

// Reads forward only; at never passes bytes.size(), so the subtraction in Take cannot wrap.
struct Cursor {
    std::span<const std::byte> bytes;
    std::size_t at = 0;

    // Little-endian: bytes 34 12 with width 2 give 0x1234. When too few bytes remain, value and at
    // stay as they were.
    bool Take(std::size_t width, std::uint64_t& value) {
        if (bytes.size() - at < width) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::to_integer<std::uint64_t>(bytes[at + i]) << (8 * i);
        }
        at += width;
        return true;
    }
};

// Applies one 3-bit code to a running value: codes 1 to 5 change the previous record's value, the
// others replace it. From 100, code 3 with operand byte 4 gives 96. Unsigned arithmetic wraps
// below zero and past 64 bits. False means only that the operand was cut off.
bool Step(std::uint64_t code, std::uint64_t& value, Cursor& cursor) {
    std::uint64_t operand = 0;
    switch (code) {
    case 0:
        return cursor.Take(8, value);
    case 1:
        ++value;
        return true;
    case 2:
    case 3:
        if (!cursor.Take(1, operand)) {
            return false;
        }
        value = code == 2 ? value + operand : value - operand;
        return true;
    case 4:
    case 5:
        if (!cursor.Take(2, operand)) {
            return false;
        }
        value = code == 4 ? value + operand : value - operand;
        return true;
    case 6:
        return cursor.Take(2, value);
    default:
        return cursor.Take(4, value);
    }
}

Verdict Reference(std::span<const std::byte> bytes, std::vector<mapping_t>& table) {
    Cursor cursor{bytes};
    std::uint64_t value = 0;
    if (!cursor.Take(4, value)) {
        return Verdict::Truncated;
    }
    if (value != 2) {
        return Verdict::Format;
    }
    std::uint64_t nameLength = 0;
    // These four fields are read just to move past them; no value in them leads to a refusal.
    for (int part = 0; part < 4; ++part) {
        if (!cursor.Take(4, value)) {
            return Verdict::Truncated;
        }
    }
    if (!cursor.Take(4, nameLength)) {
        return Verdict::Truncated;
    }
    if (nameLength > 19) {
        return Verdict::NameLength;
    }
    std::uint64_t pointerSize = 0;
    std::uint64_t count = 0;
    if (bytes.size() - cursor.at < nameLength) {
        return Verdict::Truncated;
    }
    cursor.at += nameLength;
    if (!cursor.Take(4, pointerSize) || !cursor.Take(4, count)) {
        return Verdict::Truncated;
    }
    if (count == 0) {
        return Verdict::Empty;
    }
    // A record takes at least its type byte, so 10 records cannot fit in 9 bytes. This also keeps
    // a huge count from driving the loop.
    if (count > bytes.size() - cursor.at) {
        return Verdict::Truncated; // too short for its count, refused before any record is read
    }
    // Both carry over from record to record, as most codes are relative to the one before.
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::uint64_t record = 0; record < count; ++record) {
        std::uint64_t type = 0;
        if (!cursor.Take(1, type)) {
            return Verdict::Truncated;
        }
        if (type & 0x08) {
            return Verdict::Unhandled;
        }
        // Bits 0-2 code the ID, bits 4-6 the offset, and bit 7 asks for scaling. Type 0x91 after
        // ID 7, offset 16 gives ID 8 and 16 / 8 + 1 = 3 units, so offset 24.
        if (!Step(type & 7, id, cursor)) {
            return Verdict::Truncated;
        }
        const bool scaled = type & 0x80;
        if (scaled) {
            // Tested after the ID is read, so a record cut off inside its ID counts as truncated
            // even with a wrong pointer size.
            if (pointerSize != 8) { // the game is 64-bit: 8-byte units only
                return Verdict::ScaledOtherSize;
            }
            offset /= pointerSize;
        }
        if (!Step((type >> 4) & 7, offset, cursor)) {
            return Verdict::Truncated;
        }
        if (scaled) {
            offset *= pointerSize;
        }
        table.push_back({id, offset});
    }
    return Verdict::Accepted;
}

// Maps the reader's error to a verdict. The truncated flag is looked at before the message, and
// the texts are matched by prefix because their ends vary, so rewording a message in the reader
// means changing it here too.
Verdict Classify(const std::optional<REL::database::Error>& error) {
    if (!error) {
        return Verdict::Accepted;
    }
    if (error->truncated) {
        return Verdict::Truncated;
    }
    const std::pair<std::string_view, Verdict> prefixes[] = {
        {"Unsupported address library format: ", Verdict::Format},
        {"Address library name length ", Verdict::NameLength},
        {"Address library record ", Verdict::ScaledOtherSize},
        {"Address library holds no records", Verdict::Empty},
    };
    if (error->message == "unhandled type") {
        return Verdict::Unhandled;
    }
    for (auto [prefix, verdict] : prefixes) {
        if (std::string_view(error->message).starts_with(prefix)) {
            return verdict;
        }
    }
    std::abort(); // a message that no fault of the file explains
}

void Expect(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Ordering by ID alone would leave entries with equal IDs in arbitrary order, and the two sorted
// tables could not be compared pairwise.
bool ByIdThenOffset(const mapping_t& a, const mapping_t& b) {
    return std::tie(a.id, a.offset) < std::tie(b.id, b.offset);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);

    REL::database::header_t header;
    std::vector<mapping_t> table;
    const auto error = REL::database::decode(bytes, header, table);
    std::vector<mapping_t> expected;
    const auto verdict = Reference(bytes, expected);
    // Both sides must agree before either table is used; after a refusal expected may hold the
    // records read so far.
    Expect(Classify(error) == verdict);
    if (verdict != Verdict::Accepted) {
        return 0;
    }

    // Sorted by ID; entries with one ID may come in any order.
    Expect(std::is_sorted(table.begin(), table.end(),
                          [](const mapping_t& a, const mapping_t& b) { return a.id < b.id; }));
    // Must come before std::equal, which takes no end for the second range.
    Expect(table.size() == expected.size());
    std::sort(expected.begin(), expected.end(), ByIdThenOffset);
    // Sorting a copy leaves table in the reader's own order for the find calls below.
    auto decoded = table;
    std::sort(decoded.begin(), decoded.end(), ByIdThenOffset);
    Expect(std::equal(
        decoded.begin(), decoded.end(), expected.begin(),
        [](const mapping_t& a, const mapping_t& b) { return a.id == b.id && a.offset == b.offset; }));
    // Every ID is found, unless the file gives it two offsets. Equal IDs lie side by side in the
    // sorted copy, with equal offsets next to each other.
    for (auto group = decoded.begin(); group != decoded.end();) {
        const auto next =
            std::find_if(group, decoded.end(), [&](const mapping_t& m) { return m.id != group->id; });
        // Within a group the offsets ascend, so first and last differ exactly when the ID has more
        // than one offset. Offsets 16, 16 must be found; 16, 24 must give an error.
        const bool twoOffsets = group->offset != std::prev(next)->offset;
        std::uint64_t offset = 0;
        Expect(REL::database::find(table, group->id, offset).has_value() == twoOffsets);
        group = next;
    }

    // The bytes as a version text: what parses, writes back to itself.
    if (size <= 32) {
        std::string_view text(reinterpret_cast<const char*>(data), size);
        if (auto version = REL::Version::parse(text)) {
            Expect(REL::Version::parse(version->string()) == version);
        }
    }
    return 0;
}

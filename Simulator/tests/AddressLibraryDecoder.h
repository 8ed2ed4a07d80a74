/*
 * Decodes an address library in a single pass: one cursor moves through the header and then the
 * records, and each record changes the running ID and offset left by the one before it. The first
 * problem ends the pass with a message in the error field, while the fields read up to then keep
 * their values. The table is sorted only after the last record, so a result with an error may hold
 * a partial, unsorted table.
 */
#pragma once
// An address-library reader written from the file format alone, to read back what the
// simulator writes (unit tests, and the probe plugin that tests the simulator itself).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace SimTest {

struct Decoded {
    std::string error; // empty when the file decoded
    std::uint32_t format = 0;
    std::array<std::uint32_t, 4> version{};
    std::string name;
    std::uint32_t pointerSize = 0;
    std::uint32_t count = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> table; // sorted by ID
};

inline Decoded Decode(const std::vector<std::uint8_t>& bytes) {
    Decoded d;
    std::size_t at = 0;
    // Reads a little-endian number and moves the cursor. When too few bytes remain it returns
    // false and leaves both cursor and value alone. Size 0 succeeds with value 0, which code 1
    // relies on.
    auto take = [&](std::size_t size, std::uint64_t& value) {
        if (at + size > bytes.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
        }
        at += size;
        return true;
    };
    std::uint64_t v = 0;
    if (!take(4, v)) {
        d.error = "short header";
        return d;
    }
    d.format = static_cast<std::uint32_t>(v);
    if (d.format != 2) {
        d.error = "format " + std::to_string(d.format);
        return d;
    }
    for (auto& part : d.version) {
        if (!take(4, v)) {
            d.error = "short header";
            return d;
        }
        part = static_cast<std::uint32_t>(v);
    }
    if (!take(4, v)) {
        d.error = "short header";
        return d;
    }
    if (v > 19 || at + v > bytes.size()) {
        d.error = "bad name";
        return d;
    }
    d.name.assign(reinterpret_cast<const char*>(bytes.data() + at), v);
    at += v;
    if (!take(4, v)) {
        d.error = "short header";
        return d;
    }
    d.pointerSize = static_cast<std::uint32_t>(v);
    if (!take(4, v)) {
        d.error = "short header";
        return d;
    }
    d.count = static_cast<std::uint32_t>(v);
    // Operand bytes by code: 1 has none and adds one, 2 and 3 add and subtract one byte, 4 and 5
    // two bytes, and 0, 6 and 7 are absolute values of 8, 2 and 4 bytes.
    static constexpr int operandSize[8] = {8, 0, 1, 1, 2, 2, 2, 4};
    auto apply = [&](int code, std::uint64_t& value) {
        std::uint64_t operand = 0;
        if (!take(static_cast<std::size_t>(operandSize[code]), operand)) {
            return false;
        }
        switch (code) {
        case 1:
            value += 1;
            break;
        case 2:
        case 4:
            value += operand;
            break;
        case 3:
        case 5:
            // Unsigned, so it wraps: 5 minus 7 is 0xFFFFFFFFFFFFFFFE.
            value -= operand;
            break;
        default:
            value = operand;
        }
        return true;
    };
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    // The table grows record by record and is not reserved from the count, so a huge count ends at
    // the last byte as "short records" and not in a huge allocation.
    for (std::uint32_t k = 0; k < d.count; ++k) {
        std::uint64_t type = 0;
        if (!take(1, type)) {
            d.error = "short records";
            return d;
        }
        if (type & 0x08) {
            d.error = "unhandled type";
            return d;
        }
        bool scaled = (type & 0x80) != 0;
        // The game is a 64-bit program: a scaled offset counts 8-byte units.
        if (scaled && d.pointerSize != 8) {
            d.error = "scaled record with pointer size " + std::to_string(d.pointerSize);
            return d;
        }
        if (!apply(static_cast<int>(type & 7), id)) {
            d.error = "short records";
            return d;
        }
        // Base and operand both count units here: 0x1000 / 8 is 0x200, plus one is 0x201, times 8
        // is 0x1008.
        if (scaled) {
            offset /= d.pointerSize;
        }
        if (!apply(static_cast<int>((type >> 4) & 7), offset)) {
            d.error = "short records";
            return d;
        }
        if (scaled) {
            offset *= d.pointerSize;
        }
        d.table.emplace_back(id, offset);
    }
    std::sort(d.table.begin(), d.table.end());
    return d;
}

} // namespace SimTest

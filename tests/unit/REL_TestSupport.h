/*
 * Builds address-library files in memory, decodes them, and gives tests throwaway folders and
 * names. Bytes appends little-endian numbers, and Header writes what stands before the records;
 * the count given to it has to match the records added by hand. Decode runs the header reader and
 * then unpack on one reader, so the second continues where the first stopped. AllCodes and
 * AllCodesTable are a pair, the encoded file and its decoded rows, and a change to one needs the
 * same change to the other.
 */
#pragma once
// Small address-library files built byte by byte, a scratch folder, and section names that no other
// test process uses at the same time (under wine every process of the prefix sees every section).

#include "Game/AddressLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace RelTest {

struct Bytes {
    std::vector<std::byte> data;

    // Writes the lowest byte first: Put(0x1234, 2) adds 34 12. The i < 8 test keeps the shift
    // count under 64, since a larger one is undefined for a 64-bit value.
    Bytes& Put(std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            data.push_back(static_cast<std::byte>(i < 8 ? value >> (8 * i) : 0)); // wider: zero bytes
        }
        return *this;
    }
    Bytes& U8(std::uint64_t value) { return Put(value, 1); }
    Bytes& U32(std::uint64_t value) { return Put(value, 4); }
    Bytes& Append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

struct HeaderFields {
    std::uint32_t count = 0;
    std::uint32_t pointerSize = 8;
    std::array<std::uint32_t, 4> version{1, 14, 74, 0};
    std::string_view name = "Starfield.exe";
    std::uint32_t format = 2;
};

// The name goes out as a 32-bit length and its characters, with no terminator. With the default
// name the size is 4 + 16 + 4 + 13 + 4 + 4 = 45 bytes, which is AllCodesHeaderSize.
inline Bytes Header(const HeaderFields& fields) {
    Bytes bytes;
    bytes.U32(fields.format);
    for (auto part : fields.version) {
        bytes.U32(part);
    }
    bytes.U32(fields.name.size());
    for (char c : fields.name) {
        bytes.U8(static_cast<unsigned char>(c));
    }
    return bytes.U32(fields.pointerSize).U32(fields.count);
}

inline constexpr REL::Version GameVersion{1, 14, 74, 0};

struct Decoded {
    std::optional<REL::database::Error> error;
    REL::database::header_t header;
    std::vector<REL::database::mapping_t> table;
    std::uint64_t left = 0; // bytes after the last record read
};

inline Decoded Decode(std::span<const std::byte> file) {
    Decoded result;
    REL::database::istream_t reader(file);
    result.error = REL::database::header_t::read(reader, result.header);
    if (!result.error) {
        result.table.resize(result.header.address_count);
        result.error = REL::database::unpack(reader, result.header, result.table);
    }
    result.left = reader.remaining();
    return result;
}

// The counter tells apart two calls in one process even if the random number and the clock agree;
// those two tell processes apart.
inline std::string Unique(std::string_view prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::string(prefix) + std::to_string(random()) + "-" + std::to_string(stamp) + "-" +
           std::to_string(counter++);
}

class ScratchFolder {
  public:
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / Unique("zephyrun-rel-")) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path Write(const std::string& name, std::span<const std::byte> bytes) const {
        auto file = path_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace RelTest

namespace RelTest {

// Ten records that use every ID code and every offset code once, one of them scaled, with IDs that
// step back twice; Expected is the table they decode to.
inline Bytes AllCodes(std::array<std::uint32_t, 4> version = {1, 14, 74, 0}) {
    Bytes bytes = Header({.count = 10, .version = version});
    // The low half of a code byte chooses how the ID is given and the high half the offset: 0 is a
    // full 8-byte value, 1 adds one, 2 and 3 add or subtract a byte, 4 and 5 do so with two bytes,
    // 6 and 7 give the value itself in two or four bytes.
    bytes.U8(0x00).Put(100, 8).Put(0x1000, 8);    // 100, 0x1000
    bytes.U8(0x11);                               // 101, 0x1001
    bytes.U8(0x22).U8(2).U8(0x10);                // 103, 0x1011
    bytes.U8(0x33).U8(1).U8(1);                   // 102, 0x1010
    bytes.U8(0x44).Put(0x100, 2).Put(0x100, 2);   // 358, 0x1110
    bytes.U8(0x55).Put(2, 2).Put(0x10, 2);        // 356, 0x1100
    bytes.U8(0x66).Put(1000, 2).Put(0x2000, 2);   // 1000, 0x2000
    bytes.U8(0x77).Put(70000, 4).Put(0x30000, 4); // 70000, 0x30000
    // High half A is code 2 with the scaling bit 8: 0x30000 / 8 = 0x6000, plus 3 is 0x6003, times
    // 8 is 0x30018.
    bytes.U8(0xA1).U8(3);                         // 70001, (0x30000 / 8 + 3) * 8
    bytes.U8(0x01).Put(0x123456789, 8);           // 70002, 0x123456789
    return bytes;
}
inline constexpr std::size_t AllCodesHeaderSize = 45;

inline const std::vector<REL::database::mapping_t>& AllCodesTable() {
    // Sorted by ID, so 102 and 103 stand in the other order than in the file, as do 356 and 358.
    static const std::vector<REL::database::mapping_t> table{
        {100, 0x1000}, {101, 0x1001},  {102, 0x1010},    {103, 0x1011},    {356, 0x1100},
        {358, 0x1110}, {1000, 0x2000}, {70000, 0x30000}, {70001, 0x30018}, {70002, 0x123456789},
    };
    return table;
}

inline bool SameTable(std::span<const REL::database::mapping_t> a,
                      std::span<const REL::database::mapping_t> b) {
    // The sizes are compared first because this form of std::equal reads as many elements from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& x, const auto& y) { return x.id == y.id && x.offset == y.offset; });
}

} // namespace RelTest

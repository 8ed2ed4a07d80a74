#pragma once
// The address-library file format: the game version, the reader, the header and the record decoder.
// Nothing here ends the process or touches the operating system (beyond reading a file), so that
// unit tests and the fuzzer drive it on bytes in memory; REL.h turns its errors into the fatal report.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace REL {

// major.minor.patch.build, each an unsigned 16-bit number.
class Version {
  public:
    constexpr Version() noexcept = default;
    constexpr Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                      std::uint16_t build) noexcept
        : parts_{major, minor, patch, build} {}

    // "1.14.74.0": up to four base-10 parts split at '.', missing ones 0. Nothing for any other text.
    static std::optional<Version> parse(std::string_view text);

    constexpr std::uint16_t operator[](std::size_t index) const noexcept { return parts_[index]; }
    // The four parts joined by the separator: "." in messages, "-" in file and section names.
    std::string string(std::string_view separator = ".") const;

    // Part by part, spelt out: a defaulted comparison over std::array is deleted by older libc++.
    friend constexpr bool operator==(const Version& a, const Version& b) noexcept {
        return (a <=> b) == 0;
    }
    friend constexpr std::strong_ordering operator<=>(const Version& a, const Version& b) noexcept {
        for (std::size_t i = 0; i < a.parts_.size(); ++i) {
            if (a.parts_[i] != b.parts_[i]) {
                return a.parts_[i] <=> b.parts_[i];
            }
        }
        return std::strong_ordering::equal;
    }

  private:
    std::array<std::uint16_t, 4> parts_{};
};

// 0 and 1 are the numbers that appear in file and section names.
enum class GamePlatform : std::uint32_t { Steam = 0, MicrosoftStore = 1 };
std::string_view PlatformName(GamePlatform platform);

namespace database {

inline constexpr std::uint32_t Format = 2;
inline constexpr std::uint32_t MaxNameLength = 19;

// Why the file cannot be used. A short read is kept apart because its report names the file, the
// game version and the platform, which only the caller knows.
struct Error {
    bool truncated = false;
    std::string message;
};

// One entry of the decoded table, as it lies in the shared section.
struct mapping_t {
    std::uint64_t id;
    std::uint64_t offset;
};
static_assert(sizeof(mapping_t) == 16);

// Raw little-endian bytes of the file, either held by the caller or read from a file. The header
// is read in small pieces; the records are handed over in one piece (rest), so a file is read
// only as far as it is used: attaching to a decoded table reads just the header.
class istream_t {
  public:
    explicit istream_t(std::span<const std::byte> bytes) noexcept;
    explicit istream_t(const std::filesystem::path& path);
    istream_t(const istream_t&) = delete;
    istream_t& operator=(const istream_t&) = delete;
    ~istream_t();

    bool is_open() const noexcept { return open_; }
    // False when fewer than size bytes are left.
    bool read(void* out, std::size_t size);
    bool read_u32(std::uint32_t& value) { return read(&value, sizeof value); }
    std::uint64_t remaining() const noexcept { return size_ - position_; }
    // Every byte not yet read, in memory, without consuming it (skip does). Shorter than remaining()
    // was only when the file shrank while it was read.
    std::span<const std::byte> rest();
    void skip(std::uint64_t size) noexcept;

  private:
    std::unique_ptr<std::ifstream> file_; // until the rest is in memory
    std::unique_ptr<std::byte[]> buffer_;
    std::span<const std::byte> bytes_; // the bytes in memory, from file position base_ on
    std::uint64_t base_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool open_ = false;
};

struct header_t {
    std::uint32_t format = 0;
    Version version;
    std::string name; // kept, never used
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;

    // Reads and checks the header; the reader is left at the first record.
    static std::optional<Error> read(istream_t& reader, header_t& header);
};

// Decodes header.address_count records from the reader into table (which holds exactly that many)
// and sorts them by ID. On failure the table's contents are unspecified.
std::optional<Error> unpack(istream_t& reader, const header_t& header, std::span<mapping_t> table);

// Header and records of a whole file in memory into a table of its own.
std::optional<Error> decode(std::span<const std::byte> file, header_t& header, std::vector<mapping_t>& table);

// The offset of an ID in a sorted table. An ID given twice with different offsets is refused.
std::optional<Error> find(std::span<const mapping_t> table, std::uint64_t id, std::uint64_t& offset);

// Refuses an offset outside the code and data of the game executable (past its headers, inside
// its image): an address there is no function or variable of the game.
std::optional<Error> check_in_image(std::uint64_t id, std::uint64_t offset, std::uint64_t headersEnd,
                                    std::uint64_t imageSize);

// Names the game version and platform choose.
std::string SectionName(const Version& version, GamePlatform platform);
std::filesystem::path LibraryPath(const std::filesystem::path& gameDirectory, const Version& version,
                                  GamePlatform platform);
// A path as UTF-8 text for messages; nothing when it cannot be converted.
std::optional<std::string> PathText(const std::filesystem::path& path);
// The report of a file that ends before its header or before its last record.
std::string TruncationReport(const std::filesystem::path& path, const Version& version,
                             GamePlatform platform);

} // namespace database

} // namespace REL

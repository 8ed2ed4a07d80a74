#include "Game/AddressLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include <emmintrin.h>

namespace REL {

static_assert(std::endian::native == std::endian::little, "the file's integers are read in place");

std::optional<Version> Version::parse(std::string_view text) {
    std::array<std::uint16_t, 4> parts{};
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        if (count == parts.size()) {
            return std::nullopt;
        }
        auto dot = text.find('.', start);
        auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        const char* const last = part.data() + part.size();
        auto [end, error] = std::from_chars(part.data(), last, parts[count], 10);
        if (part.empty() || error != std::errc{} || end != last) {
            return std::nullopt;
        }
        ++count;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return Version(parts[0], parts[1], parts[2], parts[3]);
}

std::string Version::string(std::string_view separator) const {
    return fmt::format("{}{}{}{}{}{}{}", parts_[0], separator, parts_[1], separator, parts_[2], separator,
                       parts_[3]);
}

std::string_view PlatformName(GamePlatform platform) {
    return platform == GamePlatform::Steam ? "Steam" : "Microsoft Store";
}

namespace database {

namespace {
Error Truncated() {
    return Error{true, {}};
}
Error Invalid(std::string message) {
    return Error{false, std::move(message)};
}

// Every code as one formula, so that the decoder takes no branch on the type byte:
// new = (previous & keep) + (operand, negated when subtracted) + one.
struct Code {
    std::uint64_t mask; // operand bits of an 8-byte load
    std::uint64_t keep;
    std::uint64_t negate;
    std::uint64_t one;
    std::size_t width; // operand bytes
};
constexpr std::uint64_t All = ~std::uint64_t{0};
constexpr std::array<Code, 8> Codes{{
    {All, 0, 0, 0, 8},         // the operand
    {0, All, 0, 1, 0},         // previous + 1
    {0xFF, All, 0, 0, 1},      // previous + u8
    {0xFF, All, All, 0, 1},    // previous - u8
    {0xFFFF, All, 0, 0, 2},    // previous + u16
    {0xFFFF, All, All, 0, 2},  // previous - u16
    {0xFFFF, 0, 0, 0, 2},      // u16
    {0xFFFF'FFFF, 0, 0, 0, 4}, // u32
}};
constexpr std::uint8_t UnhandledBit = 0x08;
constexpr std::uint8_t ScaledBit = 0x80;
// The longest record: type byte and two 8-byte operands. Records that start at least this far from
// the end are read with whole 8-byte loads and no further bounds check.
constexpr std::ptrdiff_t LongestRecord = 17;
// The operand width of a code as the segment loop computes it, sixteen bytes at a time.
constexpr unsigned Width(unsigned code) {
    return (code > 1) + (code > 3) + 2 * (code == 7) + 8 * (code == 0);
}
static_assert([] {
    for (unsigned code = 0; code < Codes.size(); ++code) {
        if (Width(code) != Codes[code].width) {
            return false;
        }
    }
    return true;
}());

std::uint64_t Apply(const Code& code, std::uint64_t previous, std::uint64_t raw) {
    std::uint64_t operand = raw & code.mask;
    return (previous & code.keep) + ((operand ^ code.negate) - code.negate) + code.one;
}

std::uint64_t Load64(const std::byte* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The pointer size scales by shifts; scaled is 0 or 1.
struct ShiftScale {
    unsigned shift;
    std::uint64_t Down(std::uint64_t value, std::uint64_t scaled) const { return value >> (shift * scaled); }
    std::uint64_t Up(std::uint64_t value, std::uint64_t scaled) const { return value << (shift * scaled); }
};

// Scaled offsets count pointers of the game's own size, and the game is a 64-bit program. Under any
// other size (4 too) every scaled offset would be decoded, and no record of it would be the game's.
constexpr std::uint32_t GamePointerSize = 8;
bool ScalesBy(std::uint32_t pointerSize) {
    return pointerSize == GamePointerSize;
}

// The same formulas with the scaling folded in, by code, for the segment loop:
// new = (previous & keep) + (operand & mask) * step + one, where a scaled offset keeps its multiple
// of the pointer size and steps by it (scaled records reach that loop only under the game's size).
struct Folded {
    std::uint64_t mask;
    std::uint64_t step;
    std::uint64_t one;
    std::uint64_t keep;
};
constexpr Folded Fold(const Code& code, bool scaled) {
    const unsigned shift = scaled ? std::countr_zero(GamePointerSize) : 0;
    return {code.mask, (code.negate ? All : 1) << shift, code.one << shift,
            scaled ? code.keep & ~std::uint64_t{GamePointerSize - 1} : code.keep};
}
constexpr auto IdSteps = [] {
    std::array<Folded, 8> steps{};
    for (std::size_t code = 0; code < steps.size(); ++code) {
        steps[code] = Fold(Codes[code], false);
    }
    return steps;
}();
// By the type byte's high nibble: the scaled bit and the offset's code.
constexpr auto OffsetSteps = [] {
    std::array<Folded, 16> steps{};
    for (std::size_t nibble = 0; nibble < steps.size(); ++nibble) {
        steps[nibble] = Fold(Codes[nibble & 7], (nibble & (ScaledBit >> 4)) != 0);
    }
    return steps;
}();
constexpr std::uint64_t Step(const Folded& code, std::uint64_t previous, std::uint64_t raw) {
    return (previous & code.keep) + (raw & code.mask) * code.step + code.one;
}

// The record length of each of 16 bytes read as a type byte: 1 + Width(low code) + Width(high code).
__m128i RecordLengths(__m128i bytes) {
    const __m128i seven = _mm_set1_epi8(7);
    auto width = [&](__m128i code) {
        const __m128i sums =
            _mm_add_epi8(_mm_and_si128(_mm_cmpeq_epi8(code, seven), _mm_set1_epi8(2)),
                         _mm_and_si128(_mm_cmpeq_epi8(code, _mm_setzero_si128()), _mm_set1_epi8(8)));
        // Each comparison is -1 where it holds.
        return _mm_sub_epi8(_mm_sub_epi8(sums, _mm_cmpgt_epi8(code, _mm_set1_epi8(1))),
                            _mm_cmpgt_epi8(code, _mm_set1_epi8(3)));
    };
    const __m128i low = width(_mm_and_si128(bytes, seven));
    const __m128i high = width(_mm_and_si128(_mm_srli_epi16(bytes, 4), seven));
    return _mm_add_epi8(_mm_add_epi8(low, high), _mm_set1_epi8(1));
}

struct DecodeState {
    const std::byte* p;
    std::size_t index = 0;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    std::uint64_t descending = 0;
};

// The records that start in segments of at most Segment bytes, each segment ending at least a
// longest record before the end. A record's start hangs on the one before it; with the lengths of
// every byte position of the segment computed ahead, sixteen at a time, that chain is one load and
// one add per record. A segment holding a refused type byte is left undone for the careful loop,
// which names the fault.
constexpr std::ptrdiff_t Segment = 4096;
void DecodeSegments(DecodeState& state, const std::byte* end, std::uint8_t refused,
                    std::span<mapping_t> table) {
    alignas(16) std::uint8_t lengths[Segment];
    for (;;) {
        const std::ptrdiff_t length = std::min({Segment, end - state.p - LongestRecord + 1,
                                                static_cast<std::ptrdiff_t>(table.size() - state.index)});
        if (length <= 0) {
            return;
        }
        const std::byte* const start = state.p;
        // Sixteen at a time, up to 15 bytes past the segment: still before the end, which lies a
        // longest record past it.
        for (std::ptrdiff_t at = 0; at < length; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
            _mm_store_si128(reinterpret_cast<__m128i*>(lengths + at), RecordLengths(bytes));
        }
        DecodeState next = state;
        mapping_t* out = table.data() + state.index;
        unsigned types = 0;
        std::ptrdiff_t at = 0;
        do {
            const std::byte* const record = start + at;
            const auto type = std::to_integer<unsigned>(*record);
            types |= type;
            std::uint64_t id;
            const std::byte* operand = record + 1;
            if ((type & 7) == 1) [[likely]] { // "ID + 1", most of every published file
                id = next.id + 1;
            } else {
                id = Step(IdSteps[type & 7], next.id, Load64(operand));
                operand += Codes[type & 7].width;
            }
            next.offset = Step(OffsetSteps[type >> 4], next.offset, Load64(operand));
            next.descending += id < next.id;
            next.id = id;
            *out++ = {id, next.offset};
            at += lengths[at];
        } while (at < length);
        if (types & refused) {
            return;
        }
        next.p = start + at;
        next.index = static_cast<std::size_t>(out - table.data());
        state = next;
    }
}

std::optional<Error> Decode(std::span<const std::byte> bytes, std::uint32_t pointerSize, ShiftScale scale,
                            std::span<mapping_t> table, std::size_t& used, bool& sorted) {
    const std::byte* const end = bytes.data() + bytes.size();
    // Without a pointer size to scale by, a scaled record is refused like bit 3.
    const std::uint8_t refused = ScalesBy(pointerSize) ? UnhandledBit : UnhandledBit | ScaledBit;
    DecodeState state{bytes.data()};
    DecodeSegments(state, end, refused, table);
    const std::byte* p = state.p;
    std::uint64_t id = state.id;
    std::uint64_t offset = state.offset;
    bool descending = state.descending != 0;
    std::size_t index = state.index;

    // The records near the end, each step checked against it, in the order the fields are read.
    auto take = [&](std::size_t width, std::uint64_t& raw) {
        if (static_cast<std::size_t>(end - p) < width) {
            return false;
        }
        raw = 0;
        std::memcpy(&raw, p, width);
        p += width;
        return true;
    };
    std::optional<Error> error;
    for (; index < table.size(); ++index) {
        std::uint64_t type = 0;
        if (!take(1, type)) {
            error = Truncated();
            break;
        }
        if (type & UnhandledBit) {
            error = Invalid("unhandled type");
            break;
        }
        const Code& idCode = Codes[type & 7];
        const Code& offsetCode = Codes[(type >> 4) & 7];
        const std::uint64_t scaled = type >> 7;
        std::uint64_t raw = 0;
        if (!take(idCode.width, raw)) {
            error = Truncated();
            break;
        }
        const std::uint64_t nextId = Apply(idCode, id, raw);
        if (scaled && !ScalesBy(pointerSize)) {
            error = Invalid(
                fmt::format("Address library record {} of {} is scaled, but the pointer size is {} (not {})",
                            index + 1, table.size(), pointerSize, GamePointerSize));
            break;
        }
        if (!take(offsetCode.width, raw)) {
            error = Truncated();
            break;
        }
        offset = scale.Up(Apply(offsetCode, scale.Down(offset, scaled), raw), scaled);
        descending |= nextId < id;
        id = nextId;
        table[index] = {id, offset};
    }
    used = static_cast<std::size_t>(p - bytes.data());
    sorted = !descending;
    return error;
}
} // namespace

istream_t::istream_t(std::span<const std::byte> bytes) noexcept
    : bytes_(bytes), size_(bytes.size()), open_(true) {}

istream_t::istream_t(const std::filesystem::path& path)
    : file_(std::make_unique<std::ifstream>(path, std::ios::binary)) {
    if (!*file_ || !file_->seekg(0, std::ios::end)) {
        return;
    }
    const auto end = file_->tellg();
    if (end < 0 || !file_->seekg(0, std::ios::beg)) {
        return;
    }
    size_ = static_cast<std::uint64_t>(end);
    open_ = true;
}

istream_t::~istream_t() = default;

bool istream_t::read(void* out, std::size_t size) {
    if (!open_ || size > remaining()) {
        return false;
    }
    if (file_) {
        file_->read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        if (static_cast<std::size_t>(file_->gcount()) != size) {
            size_ = position_; // the file shrank: it ends here
            return false;
        }
    } else if (size > 0) {
        std::memcpy(out, bytes_.data() + (position_ - base_), size);
    }
    position_ += size;
    return true;
}

std::span<const std::byte> istream_t::rest() {
    if (file_) {
        const auto wanted = static_cast<std::size_t>(remaining());
        buffer_ = std::make_unique_for_overwrite<std::byte[]>(wanted);
        file_->read(reinterpret_cast<char*>(buffer_.get()), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(file_->gcount());
        file_.reset();
        bytes_ = {buffer_.get(), got};
        base_ = position_;
        size_ = position_ + got;
    }
    return bytes_.subspan(static_cast<std::size_t>(position_ - base_));
}

void istream_t::skip(std::uint64_t size) noexcept {
    position_ += std::min(size, remaining());
}

std::optional<Error> header_t::read(istream_t& reader, header_t& header) {
    if (!reader.read_u32(header.format)) {
        return Truncated();
    }
    if (header.format != Format) {
        return Invalid(
            fmt::format("Unsupported address library format: {}\nCompiled IDDatabase version: {}\n"
                        "This means this script extender plugin is incompatible with the address "
                        "library available for this version of the game, and thus does not support it.",
                        header.format, Format));
    }
    std::array<std::uint32_t, 4> version{};
    std::uint32_t nameLength = 0;
    if (!reader.read(version.data(), sizeof version) || !reader.read_u32(nameLength)) {
        return Truncated();
    }
    header.version = Version(static_cast<std::uint16_t>(version[0]), static_cast<std::uint16_t>(version[1]),
                             static_cast<std::uint16_t>(version[2]), static_cast<std::uint16_t>(version[3]));
    if (nameLength > MaxNameLength) {
        return Invalid(fmt::format("Address library name length {} is above the limit of {} bytes",
                                   nameLength, MaxNameLength));
    }
    header.name.resize(nameLength);
    if (!reader.read(header.name.data(), nameLength) || !reader.read_u32(header.pointer_size) ||
        !reader.read_u32(header.address_count)) {
        return Truncated();
    }
    // A table without entries serves no ID (and makes no shared section).
    if (header.address_count == 0) {
        return Invalid("Address library holds no records: the file is damaged or empty");
    }
    // Every record takes at least its type byte: a file too short for its count is cut short, and
    // is refused before any table of count x 16 bytes is made for it.
    if (header.address_count > reader.remaining()) {
        return Truncated();
    }
    return std::nullopt;
}

std::optional<Error> unpack(istream_t& reader, const header_t& header, std::span<mapping_t> table) {
    if (table.size() != header.address_count) {
        return Invalid(fmt::format("Address library table holds {} entries for {} records", table.size(),
                                   header.address_count));
    }
    const auto bytes = reader.rest();
    const std::uint32_t pointerSize = header.pointer_size;
    std::size_t used = 0;
    bool sorted = true;
    // Under another size no record may be scaled, and the shift is never used.
    const auto shift = ScalesBy(pointerSize) ? static_cast<unsigned>(std::countr_zero(pointerSize)) : 0u;
    const std::optional<Error> error = Decode(bytes, pointerSize, ShiftScale{shift}, table, used, sorted);
    reader.skip(used);
    if (error) {
        return error;
    }
    // Published files are in ID order already; only others pay for the sort.
    if (!sorted) {
        std::sort(table.begin(), table.end(),
                  [](const mapping_t& a, const mapping_t& b) { return a.id < b.id; });
    }
    return std::nullopt;
}

std::optional<Error> decode(std::span<const std::byte> file, header_t& header,
                            std::vector<mapping_t>& table) {
    istream_t reader(file);
    if (auto error = header_t::read(reader, header)) {
        return error;
    }
    table.assign(header.address_count, mapping_t{});
    return unpack(reader, header, table);
}

std::optional<Error> find(std::span<const mapping_t> table, std::uint64_t id, std::uint64_t& offset) {
    auto found =
        std::lower_bound(table.begin(), table.end(), id,
                         [](const mapping_t& entry, std::uint64_t wanted) { return entry.id < wanted; });
    if (found == table.end() || found->id != id) {
        return Invalid(
            fmt::format("Failed to find the id within the address library: {}\nCompiled IDDatabase "
                        "version: {}\nThis means this script extender plugin is incompatible with the "
                        "address library for this version of the game, and thus does not support it.",
                        id, Format));
    }
    // Equal IDs lie side by side in the sorted table; which of two offsets is the game's, nothing tells.
    for (auto other = found + 1; other != table.end() && other->id == id; ++other) {
        if (other->offset != found->offset) {
            return Invalid(fmt::format("Address library holds the id {} twice, with the offsets {:#x} and "
                                       "{:#x}\nThis means the address library file is damaged: download it "
                                       "again.",
                                       id, found->offset, other->offset));
        }
    }
    offset = found->offset;
    return std::nullopt;
}

std::optional<Error> check_in_image(std::uint64_t id, std::uint64_t offset, std::uint64_t headersEnd,
                                    std::uint64_t imageSize) {
    if (offset >= headersEnd && offset < imageSize) {
        return std::nullopt;
    }
    return Invalid(fmt::format("Address library offset {:#x} of the id {} lies outside the game executable, "
                               "whose code and data lie from {:#x} to {:#x}\nThis means the address library "
                               "file is damaged or is not the one for this game executable.",
                               offset, id, headersEnd, imageSize));
}

std::string SectionName(const Version& version, GamePlatform platform) {
    return fmt::format("CommonLibSF-Offsets-v{}-{}-{}", Format, version.string("-"),
                       static_cast<std::uint32_t>(platform));
}

std::filesystem::path LibraryPath(const std::filesystem::path& gameDirectory, const Version& version,
                                  GamePlatform platform) {
    auto suffix = platform == GamePlatform::Steam ? std::string()
                                                  : fmt::format("-{}", static_cast<std::uint32_t>(platform));
    return gameDirectory / "Data" / "SFSE" / "Plugins" /
           fmt::format("versionlib-{}{}.bin", version.string("-"), suffix);
}

std::optional<std::string> PathText(const std::filesystem::path& path) {
    try {
        auto text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string TruncationReport(const std::filesystem::path& path, const Version& version,
                             GamePlatform platform) {
    return fmt::format(
        "Failed to locate an appropriate address library with the path: {}\nThis means you are either "
        "missing the "
        "address library for this specific version of the game or running on unsupported platform.\nPlease "
        "continue to the mod page for address library to download an appropriate version or platform. \nIf "
        "one is "
        "not available, then it is likely that address library has not yet added support for this version of "
        "the "
        "game or this platform.\nCurrent version: {}\nCurrent platform: {}",
        PathText(path).value_or("<unknown filename>"), version.string("."), PlatformName(platform));
}

} // namespace database

} // namespace REL

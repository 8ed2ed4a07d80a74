/*
 * Turns the bytes of a PE or ELF library into one common Image of sections, needed libraries,
 * imports and exports, without asking the operating system to load it. ParseFile chooses the
 * format from the first four bytes, while ParseMappedPe runs the same PE reader over an image
 * already in memory. The PE steps must run in the order headers, sections, imports, exports,
 * because the later ones translate addresses through the sections found earlier. A parser that
 * fails returns nullopt and, if the caller passed an error string, a reason. ReadConstantExport
 * then works on a finished Image together with the file bytes it was parsed from.
 */
#include "BinaryFile.h"

#include "Paths.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace Sim::Binary {

namespace {

// Bounds-checked little-endian reads over a byte range.
class Bytes {
  public:
    // Keeps the pointer without copying, so the data must outlive this view and every copy of it.
    Bytes(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}

    // Written with a subtraction because offset + length could wrap round for large values from
    // the file. The first test keeps the subtraction from going below zero. With 100 bytes, offset
    // 98 and length 4 fail, since 4 is more than the 2 that remain.
    bool Has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    template <class T> std::optional<T> Read(std::uint64_t offset) const {
        if (!Has(offset, sizeof(T))) {
            return std::nullopt;
        }
        T value;
        // Copied instead of read through a cast pointer, because file offsets need not be aligned
        // for T.
        std::memcpy(&value, data_ + offset, sizeof(T));
        return value;
    }
    // Returns text only when a zero byte ends it. Reaching the end of the range or the limit gives
    // nullopt, so with the default limit the longest result has 4095 characters.
    std::optional<std::string> String(std::uint64_t offset, std::size_t limit = 4096) const {
        std::string text;
        for (std::uint64_t i = offset; i < size_ && text.size() < limit; ++i) {
            if (data_[i] == 0) {
                return text;
            }
            text.push_back(static_cast<char>(data_[i]));
        }
        return std::nullopt;
    }
    const std::uint8_t* Data() const { return data_; }

  private:
    const std::uint8_t* data_;
    std::uint64_t size_;
};

constexpr std::uint32_t ScnCode = 0x00000020;
constexpr std::uint32_t ScnExecute = 0x20000000;
constexpr std::uint32_t ScnWrite = 0x80000000;

// Sets `error`, when asked for, and says the step failed.
bool Failed(std::string* error, const char* why) {
    if (error) {
        *error = why;
    }
    return false;
}

// A PE image read step by step: headers, sections, imports, exports. Each step says whether it
// succeeded; on failure `error` says why. `mapped`: the bytes are the image as loaded, so an RVA is
// an offset; else map through sections.
class PeReader {
  public:
    PeReader(const Bytes& bytes, bool mapped, std::string* error)
        : bytes_(bytes), mapped_(mapped), error_(error) {
        image.pe = true;
    }

    // Finds the optional header and the section table and stores their positions for the later
    // steps, so it has to run first.
    bool ReadHeaders() {
        // An empty optional is unequal to any value, so a file too short to hold the field takes
        // the same failure path as one with the wrong signature.
        if (bytes_.Read<std::uint16_t>(0) != std::uint16_t{0x5A4D}) {
            return Failed(error_, "no MZ header");
        }
        auto peOffset = bytes_.Read<std::uint32_t>(0x3C);
        if (!peOffset || bytes_.Read<std::uint32_t>(*peOffset) != std::uint32_t{0x00004550}) {
            return Failed(error_, "no PE signature");
        }
        // The 4-byte signature is followed by a 20-byte COFF header and then the optional header.
        // With the signature at 0x80, coff is 0x84 and optional_ is 0x98.
        std::uint64_t coff = *peOffset + 4;
        auto sectionCount = bytes_.Read<std::uint16_t>(coff + 2);
        auto optionalSize = bytes_.Read<std::uint16_t>(coff + 16);
        optional_ = coff + 20;
        if (!sectionCount || !optionalSize || bytes_.Read<std::uint16_t>(optional_) != std::uint16_t{0x20B}) {
            return Failed(error_, "not a PE32+ (64-bit) image");
        }
        sectionCount_ = *sectionCount;
        // The optional header states its own size, so the table's position is computed from that.
        // A header at 0x98 of size 0xF0 puts the table at 0x188.
        sectionTable_ = optional_ + *optionalSize;
        // Stays empty when the field cannot be read; Directory then reports every directory as
        // absent.
        directoryCount_ = bytes_.Read<std::uint32_t>(optional_ + 108);
        return true;
    }

    bool ReadSections() {
        for (std::uint16_t i = 0; i < sectionCount_; ++i) {
            std::uint64_t header = sectionTable_ + 40ull * i;
            // Covers the whole 40-byte header, which is what allows the reads below to be
            // dereferenced without a test of their own.
            if (!bytes_.Has(header, 40)) {
                return Failed(error_, "section table cut short");
            }
            Section section;
            // A name that fills all 8 bytes has no terminator in the file; the ninth byte supplies
            // it.
            char name[9] = {};
            std::memcpy(name, bytes_.Data() + header, 8);
            section.name = name;
            // This is the size in memory, while fileSize is the number of bytes stored. They often
            // differ, and OffsetOf needs both.
            section.size = *bytes_.Read<std::uint32_t>(header + 8);
            section.address = *bytes_.Read<std::uint32_t>(header + 12);
            section.fileSize = *bytes_.Read<std::uint32_t>(header + 16);
            section.fileOffset = *bytes_.Read<std::uint32_t>(header + 20);
            auto flags = *bytes_.Read<std::uint32_t>(header + 36);
            section.writable = (flags & ScnWrite) != 0;
            section.executable = (flags & (ScnExecute | ScnCode)) != 0;
            image.sections.push_back(section);
        }
        return true;
    }

    // One descriptor per imported library, up to an empty one.
    bool ReadImports() {
        auto [rva, size] = Directory(1);
        // A library without imports is valid, so an absent directory counts as success.
        if (rva == 0 || size == 0) {
            return true;
        }
        auto descriptor = OffsetOf(rva);
        for (std::uint64_t d = 0; descriptor; ++d) {
            // Descriptors are 20 bytes each, with the lookup table's RVA at 0, the library name's
            // at 12 and the slots' at 16.
            std::uint64_t at = *descriptor + 20 * d;
            auto lookup = bytes_.Read<std::uint32_t>(at);
            auto nameRva = bytes_.Read<std::uint32_t>(at + 12);
            auto slots = bytes_.Read<std::uint32_t>(at + 16);
            if (!lookup || !nameRva || !slots) {
                return Failed(error_, "import directory cut short");
            }
            // The lookup field is not part of the end test, because a real descriptor may have it
            // zero; ReadLibraryImports then falls back to the slots.
            if (*nameRva == 0 && *slots == 0) {
                break;
            }
            std::string library = StringAt(*nameRva);
            image.needed.push_back(library);
            if (!ReadLibraryImports(library, *lookup, *slots)) {
                return false;
            }
        }
        return true;
    }

    // The export directory of a file (a mapped image is read for its imports only).
    bool ReadExports() {
        auto [rva, size] = Directory(0);
        if (rva == 0 || size == 0 || mapped_) {
            return true;
        }
        auto exports = OffsetOf(rva);
        if (!exports) {
            return Failed(error_, "export directory outside every section");
        }
        // The two counts differ in use: nameCount drives the loop, and functionCount bounds the
        // indexes read from the ordinal table. Functions exported by ordinal alone have no name
        // entry and so do not appear in the image.
        auto functionCount = bytes_.Read<std::uint32_t>(*exports + 20);
        auto nameCount = bytes_.Read<std::uint32_t>(*exports + 24);
        auto functions = bytes_.Read<std::uint32_t>(*exports + 28);
        auto names = bytes_.Read<std::uint32_t>(*exports + 32);
        auto ordinals = bytes_.Read<std::uint32_t>(*exports + 36);
        if (!functionCount || !nameCount || !functions || !names || !ordinals) {
            return Failed(error_, "export directory cut short");
        }
        for (std::uint32_t i = 0; i < *nameCount; ++i) {
            // The name table has 4-byte entries and the ordinal table 2-byte ones, running in
            // parallel. The third name (i = 2) is at names + 8 and its index at ordinals + 4.
            if (!ReadExport(*names + 4ull * i, *ordinals + 2ull * i, *functions, *functionCount)) {
                return false;
            }
        }
        return true;
    }

    Image image;

  private:
    // Directory entries start 112 bytes into the PE32+ optional header and hold an RVA and a size,
    // 4 bytes each, so index 1 is read at 120 and 124. An entry that is absent or unreadable gives
    // zeros, which the callers take as "not there".
    std::pair<std::uint32_t, std::uint32_t> Directory(std::uint32_t index) const {
        if (!directoryCount_ || index >= *directoryCount_) {
            return {0, 0};
        }
        return {bytes_.Read<std::uint32_t>(optional_ + 112 + 8 * index).value_or(0),
                bytes_.Read<std::uint32_t>(optional_ + 116 + 8 * index).value_or(0)};
    }

    // Depends on ReadSections having filled the sections, unless the image is mapped. For a
    // section at address 0x1000 with 0x200 bytes stored at file offset 0x400, RVA 0x1010 becomes
    // 0x410. RVA 0x1300 gives nullopt even if the section is larger in memory, because no file
    // bytes stand behind it.
    std::optional<std::uint64_t> OffsetOf(std::uint64_t rva) const {
        if (mapped_) {
            return rva;
        }
        for (const auto& s : image.sections) {
            if (rva >= s.address && rva < s.address + std::max(s.size, s.fileSize) &&
                rva - s.address < s.fileSize) {
                return s.fileOffset + (rva - s.address);
            }
        }
        return std::nullopt;
    }

    // An address outside the sections and an unterminated string both come back as an empty name;
    // neither stops the parse.
    std::string StringAt(std::uint64_t rva) const {
        auto offset = OffsetOf(rva);
        return offset ? bytes_.String(*offset).value_or("") : "";
    }

    // The lookup table names what each slot was bound to; some linkers leave it out and the slots
    // themselves then hold the names (only before binding).
    bool ReadLibraryImports(const std::string& library, std::uint32_t lookup, std::uint32_t slots) {
        auto names = OffsetOf(lookup != 0 ? lookup : slots);
        for (std::uint64_t k = 0; names; ++k) {
            // Entries are 8 bytes wide in a 64-bit image, and a zero entry ends the list.
            auto thunk = bytes_.Read<std::uint64_t>(*names + 8 * k);
            if (!thunk) {
                return Failed(error_, "import lookup table cut short");
            }
            if (*thunk == 0) {
                break;
            }
            Import import;
            import.library = library;
            import.slotAddress = static_cast<std::uint32_t>(slots + 8 * k);
            // The top bit marks an import by ordinal, with the number in the low 16 bits.
            // Otherwise the value is the RVA of a 2-byte hint followed by the name, hence the + 2.
            if (*thunk & (1ull << 63)) {
                import.ordinal = static_cast<int>(*thunk & 0xFFFF);
            } else {
                import.name = StringAt((*thunk & 0x7FFFFFFF) + 2);
            }
            image.imports.push_back(import);
        }
        return true;
    }

    // The export named at `nameSlot`, its index at `ordinalSlot` into the address table `functions`.
    bool ReadExport(std::uint64_t nameSlot, std::uint64_t ordinalSlot, std::uint32_t functions,
                    std::uint32_t functionCount) {
        auto nameOffset = OffsetOf(nameSlot);
        auto ordinalOffset = OffsetOf(ordinalSlot);
        if (!nameOffset || !ordinalOffset) {
            return Failed(error_, "export names cut short");
        }
        auto nameRva = bytes_.Read<std::uint32_t>(*nameOffset);
        auto index = bytes_.Read<std::uint16_t>(*ordinalOffset);
        // The ordinal table holds plain indexes into the address table, without the directory's
        // ordinal base, so the index can be compared directly with the function count.
        if (!nameRva || !index || *index >= functionCount) {
            return Failed(error_, "export names cut short");
        }
        auto functionOffset = OffsetOf(functions + 4ull * *index);
        auto address = functionOffset ? bytes_.Read<std::uint32_t>(*functionOffset) : std::nullopt;
        if (!address) {
            return Failed(error_, "export address table cut short");
        }
        Export entry;
        entry.name = StringAt(*nameRva);
        entry.address = *address;
        // PE exports do not say whether they are code or data, so the kind is taken from the
        // section that contains the address.
        for (const auto& s : image.sections) {
            if (*address >= s.address && *address < s.address + s.size) {
                entry.function = s.executable;
            }
        }
        image.exports.push_back(entry);
        return true;
    }

    Bytes bytes_;
    bool mapped_;
    std::string* error_;
    std::uint64_t optional_ = 0; // the optional header
    std::uint16_t sectionCount_ = 0;
    std::uint64_t sectionTable_ = 0;
    std::optional<std::uint32_t> directoryCount_;
};

std::optional<Image> ParsePe(const Bytes& bytes, bool mapped, std::string* error) {
    PeReader pe(bytes, mapped, error);
    // Short-circuiting keeps the order and stops at the first failed step, leaving its reason in
    // error. The partly filled image is then discarded.
    if (!pe.ReadHeaders() || !pe.ReadSections() || !pe.ReadImports() || !pe.ReadExports()) {
        return std::nullopt;
    }
    return std::move(pe.image);
}

constexpr std::uint32_t ShtDynsym = 11;
constexpr std::uint32_t ShtDynamic = 6;
constexpr std::uint64_t ShfWrite = 0x1;
constexpr std::uint64_t ShfExecinstr = 0x4;

// An ELF section header as the file holds it.
struct ElfSection {
    std::uint32_t name, type;
    std::uint64_t flags, address, offset, size;
    std::uint32_t link;
    std::uint64_t entrySize;
};

// The section headers, and which of them holds the sections' names.
struct ElfSections {
    std::vector<ElfSection> all;
    std::uint16_t names = 0;
};

std::optional<ElfSections> ReadElfSections(const Bytes& bytes, std::string* error) {
    // Byte 4 of the identification gives the class (2 is 64-bit) and byte 5 the byte order (1 is
    // little-endian).
    if (bytes.Read<std::uint8_t>(4) != std::uint8_t{2} || bytes.Read<std::uint8_t>(5) != std::uint8_t{1}) {
        Failed(error, "not a 64-bit little-endian ELF file");
        return std::nullopt;
    }
    auto sectionOffset = bytes.Read<std::uint64_t>(0x28);
    auto entrySize = bytes.Read<std::uint16_t>(0x3A);
    auto count = bytes.Read<std::uint16_t>(0x3C);
    auto names = bytes.Read<std::uint16_t>(0x3E);
    // Entries may be larger than the 64 bytes read here, but not smaller. The test on names lets
    // ParseElf index the section list with it directly.
    if (!sectionOffset || !entrySize || !count || !names || *entrySize < 64 || *names >= *count) {
        Failed(error, "ELF section table missing");
        return std::nullopt;
    }
    ElfSections sections;
    sections.names = *names;
    for (std::uint16_t i = 0; i < *count; ++i) {
        // Steps by the entry size the file states, not by 64, so larger entries are still found at
        // the right place.
        std::uint64_t at = *sectionOffset + static_cast<std::uint64_t>(*entrySize) * i;
        if (!bytes.Has(at, 64)) {
            Failed(error, "ELF section table cut short");
            return std::nullopt;
        }
        sections.all.push_back({*bytes.Read<std::uint32_t>(at), *bytes.Read<std::uint32_t>(at + 4),
                                *bytes.Read<std::uint64_t>(at + 8), *bytes.Read<std::uint64_t>(at + 16),
                                *bytes.Read<std::uint64_t>(at + 24), *bytes.Read<std::uint64_t>(at + 32),
                                *bytes.Read<std::uint32_t>(at + 40), *bytes.Read<std::uint64_t>(at + 56)});
    }
    return sections;
}

// DT_NEEDED entries of a dynamic section, names in `strings`.
void ReadNeeded(const Bytes& bytes, const ElfSection& dynamic, const ElfSection& strings, Image& image) {
    // Each entry is a 16-byte pair of tag and value, and a zero tag ends the list even if the
    // section is longer. For a needed library, the value is an offset into the string table.
    for (std::uint64_t at = dynamic.offset; at + 16 <= dynamic.offset + dynamic.size; at += 16) {
        auto tag = bytes.Read<std::int64_t>(at);
        auto value = bytes.Read<std::uint64_t>(at + 8);
        if (!tag || !value || *tag == 0) {
            break;
        }
        if (*tag == 1) { // DT_NEEDED
            image.needed.push_back(bytes.String(strings.offset + *value).value_or(""));
        }
    }
}

// The symbols of a dynamic symbol table (after the null symbol): undefined ones are imports,
// global or weak default-visible ones exports.
void ReadSymbols(const Bytes& bytes, const ElfSection& symbols, const ElfSection& strings, Image& image) {
    // Starting one entry in skips the null symbol. The caller must pass an entrySize of at least
    // 24; with zero the loop would never advance.
    for (std::uint64_t at = symbols.offset + symbols.entrySize; at + 24 <= symbols.offset + symbols.size;
         at += symbols.entrySize) {
        auto nameOffset = *bytes.Read<std::uint32_t>(at);
        auto info = *bytes.Read<std::uint8_t>(at + 4);
        auto other = *bytes.Read<std::uint8_t>(at + 5);
        auto index = *bytes.Read<std::uint16_t>(at + 6);
        auto value = *bytes.Read<std::uint64_t>(at + 8);
        auto size = *bytes.Read<std::uint64_t>(at + 16);
        std::string name = bytes.String(strings.offset + nameOffset).value_or("");
        // The info byte holds the binding in its upper half and the type in its lower half: 0x12
        // is binding 1 (global) and type 2 (function).
        int binding = info >> 4;
        int type = info & 0xF;
        // Section index 0 means undefined. ELF does not record here which library should supply
        // the symbol, so the import's library is not set.
        if (index == 0) {
            Import import;
            import.name = name;
            import.weak = binding == 2;
            image.imports.push_back(import);
        } else if ((binding == 1 || binding == 2) && (other & 3) == 0 && type != 3 /* STT_SECTION */) {
            image.exports.push_back({name, value, size, type == 2 /* STT_FUNC */});
        }
    }
}

std::optional<Image> ParseElf(const Bytes& bytes, std::string* error) {
    const auto sections = ReadElfSections(bytes, error);
    if (!sections) {
        return std::nullopt;
    }
    const std::vector<ElfSection>& raw = sections->all;
    Image image;
    const ElfSection& names = raw[sections->names];
    // Sections are converted in full before the second loop reads the dynamic data, which works on
    // the raw headers because it needs their type, link and entry size.
    for (const ElfSection& r : raw) {
        Section section;
        section.name = bytes.String(names.offset + r.name).value_or("");
        section.address = r.address;
        section.size = r.size;
        section.fileOffset = r.offset;
        section.fileSize = r.type == 8 ? 0 : r.size; // SHT_NOBITS has no bytes in the file
        section.writable = (r.flags & ShfWrite) != 0;
        section.executable = (r.flags & ShfExecinstr) != 0;
        image.sections.push_back(section);
    }
    for (const ElfSection& r : raw) {
        // The link field names the string table that belongs to the section, and it comes from the
        // file, so it is checked before it is used as an index.
        if (r.type == ShtDynamic && r.link < raw.size()) {
            ReadNeeded(bytes, r, raw[r.link], image);
        }
        if (r.type == ShtDynsym && r.link < raw.size() && r.entrySize >= 24) {
            ReadSymbols(bytes, r, raw[r.link], image);
        }
    }
    return image;
}

} // namespace

// Whatever lacks the ELF signature is tried as PE, so a file of some other kind typically ends
// with the "no MZ header" error.
std::optional<Image> ParseFile(const std::vector<std::uint8_t>& bytes, std::string* error) {
    Bytes view(bytes.data(), bytes.size());
    if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
        return ParseElf(view, error);
    }
    return ParsePe(view, false, error);
}

// The base must have at least one readable page, and the image must stay mapped during the call.
// The result is built from copies and does not refer to that memory afterwards.
std::optional<Image> ParseMappedPe(const std::uint8_t* base, std::string* error) {
    // The headers tell the mapped size; read them first with a bound of one page.
    Bytes head(base, 4096);
    auto peOffset = head.Read<std::uint32_t>(0x3C);
    // The limit keeps the next read inside the page: 4000 + 24 + 56 is 4080, and its 4 bytes end
    // at 4084.
    if (!peOffset || *peOffset > 4000) {
        if (error) {
            *error = "no PE header in the mapped image";
        }
        return std::nullopt;
    }
    // 24 bytes cover the signature and the COFF header; the image size is 56 bytes into the
    // optional header.
    auto sizeOfImage = head.Read<std::uint32_t>(*peOffset + 24 + 56);
    if (!sizeOfImage) {
        if (error) {
            *error = "no image size in the mapped image";
        }
        return std::nullopt;
    }
    return ParsePe(Bytes(base, *sizeOfImage), true, error);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    // Opening at the end makes tellg give the file size; the seek below returns to the start
    // before reading.
    std::ifstream file(PathOf(path), std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    auto size = static_cast<std::size_t>(file.tellg());
    std::vector<std::uint8_t> bytes(size);
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return bytes;
}

// Returns the first size bytes of an exported data record, taken from the file. The image must
// have been parsed from these same bytes, since its section offsets are used to index them.
std::optional<std::vector<std::uint8_t>> ReadConstantExport(const std::vector<std::uint8_t>& file,
                                                            const Image& image, const std::string& symbol,
                                                            std::size_t size, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    const Export* found = nullptr;
    for (const auto& e : image.exports) {
        if (e.name == symbol) {
            found = &e;
        }
    }
    if (!found) {
        return fail("no " + symbol + " export");
    }
    for (const auto& s : image.sections) {
        // The first section whose range holds the address decides the result: past this test,
        // every path returns.
        if (found->address < s.address || found->address >= s.address + std::max(s.size, s.fileSize)) {
            continue;
        }
        if (s.writable || s.executable) {
            return fail(symbol + " lies in section " + s.name + ", which is " +
                        (s.writable ? "writable" : "executable") + "; the record must be constant data");
        }
        // Only ELF symbols carry a size, and 0 there means unknown, so it is let through. A larger
        // symbol is accepted too, and just its first size bytes are returned.
        if (!image.pe && found->size != 0 && found->size < size) {
            return fail(symbol + " is " + std::to_string(found->size) + " bytes, not " +
                        std::to_string(size));
        }
        // An address of 0x3040 in a section at 0x3000 gives 0x40, which is added to the section's
        // file offset below. The record must end within the stored bytes, because the rest of a
        // section exists only in memory.
        std::uint64_t offset = found->address - s.address;
        if (offset + size > s.fileSize) {
            return fail(symbol + " runs past the end of section " + s.name);
        }
        auto begin = file.begin() + static_cast<long>(s.fileOffset + offset);
        return std::vector<std::uint8_t>(begin, begin + static_cast<long>(size));
    }
    return fail(symbol + " lies in no section of the file");
}

} // namespace Sim::Binary

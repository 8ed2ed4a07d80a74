#pragma once
// Reading plugin binaries without running them: the PE image of the Windows DLL and the ELF
// shared object of the native build. The host reads the version record this way, the binary
// check lists imports and exports, and the Windows host walks the loaded DLL's import table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim::Binary {

struct Section {
    std::string name;
    std::uint64_t address = 0; // RVA (PE) or virtual address (ELF)
    std::uint64_t size = 0;
    std::uint64_t fileOffset = 0;
    std::uint64_t fileSize = 0;
    bool writable = false;
    bool executable = false;
};

struct Import {
    std::string library; // as written in the image, e.g. "KERNEL32.dll"
    std::string name;    // empty when imported by ordinal
    int ordinal = -1;
    std::uint32_t slotAddress = 0; // PE: RVA of the import-address-table slot
    bool weak = false;             // ELF: a weak undefined reference
};

struct Export {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    bool function = false;
};

struct Image {
    bool pe = false;
    std::vector<Section> sections;
    std::vector<Import> imports;
    std::vector<Export> exports;
    std::vector<std::string> needed; // ELF DT_NEEDED, PE imported DLLs
};

// From the bytes of a file. On failure, nothing, and `error` says why.
std::optional<Image> ParseFile(const std::vector<std::uint8_t>& bytes, std::string* error);

// A PE image as the loader mapped it: RVAs are offsets from `base`. Imports only.
std::optional<Image> ParseMappedPe(const std::uint8_t* base, std::string* error);

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// The bytes of an exported data symbol, read from the file: only when it lies in a section that
// is neither writable nor executable. On failure, nothing, and `error` says why.
std::optional<std::vector<std::uint8_t>> ReadConstantExport(const std::vector<std::uint8_t>& file,
                                                            const Image& image, const std::string& symbol,
                                                            std::size_t size, std::string* error);

} // namespace Sim::Binary

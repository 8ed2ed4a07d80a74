/*
 * Builds small PE images in memory and checks how their import tables are read and patched.
 * MakeImage writes the image and hands back the offset of each import-address slot through its
 * second parameter. The parser tests compare those offsets and the import names with what
 * ParseMappedPe and ParseFile return. On Windows, InstallHooks rewrites slots in the same kind of
 * image; the tests then read the slots back, call the functions they point to, or search the error
 * text for imports that were not found.
 */
#include "BinaryFile.h"
#include "Loader.h"
#include "Os.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>

namespace {

struct Wanted {
    std::string library;
    std::string name; // empty: by ordinal
    // Stays -1 for an import by name, which is also what the parser is expected to report for one.
    int ordinal = -1;
};

template <class T> void Put(std::vector<std::uint8_t>& image, std::size_t at, T value) {
    std::memcpy(image.data() + at, &value, sizeof value);
}

// A minimal PE32+ image as the loader maps it (file layout = memory layout): headers, one
// section holding the import directory, lookup tables, names and import-address slots.
std::vector<std::uint8_t> MakeImage(const std::vector<Wanted>& imports, std::vector<std::uint32_t>& slots) {
    // The zero fill matters: the descriptor list and both thunk tables end in an all-zero entry
    // that is never written explicitly. All tables and names must fit in these 0x2000 bytes.
    std::vector<std::uint8_t> image(0x2000, 0);
    image[0] = 'M';
    image[1] = 'Z';
    // The field at 0x3C gives the offset of the PE signature. The file header follows at 0x44 and
    // is 20 bytes long, which puts the optional header at 0x58.
    Put<std::uint32_t>(image, 0x3C, 0x40);
    Put<std::uint32_t>(image, 0x40, 0x00004550);
    Put<std::uint16_t>(image, 0x44, 0x8664);
    Put<std::uint16_t>(image, 0x46, 1);   // sections
    Put<std::uint16_t>(image, 0x54, 240); // optional header size
    std::size_t optional = 0x58;
    Put<std::uint16_t>(image, optional, 0x20B);
    Put<std::uint32_t>(image, optional + 56, 0x2000); // size of image
    Put<std::uint32_t>(image, optional + 108, 16);    // data directories
    std::size_t section = optional + 240;
    std::memcpy(image.data() + section, ".idata", 6);
    // Virtual size and address equal raw size and offset, so an address in the image is also a
    // file offset and one buffer serves both parsers. The section ends at 0x200 + 0x1E00 = 0x2000,
    // the end of the image.
    Put<std::uint32_t>(image, section + 8, 0x1E00);
    Put<std::uint32_t>(image, section + 12, 0x200);
    Put<std::uint32_t>(image, section + 16, 0x1E00);
    Put<std::uint32_t>(image, section + 20, 0x200);
    Put<std::uint32_t>(image, section + 36, 0xC0000040); // initialised data, readable, writable

    std::vector<std::string> libraries;
    for (const auto& i : imports) {
        if (std::find(libraries.begin(), libraries.end(), i.library) == libraries.end()) {
            libraries.push_back(i.library);
        }
    }
    std::uint32_t descriptors = 0x200;
    // One descriptor more than there are libraries, as the terminator. With four libraries the
    // list takes 20 * 5 = 100 bytes, so data starts at 0x264.
    std::uint32_t data = descriptors + 20 * static_cast<std::uint32_t>(libraries.size() + 1);
    // Data directories start at optional + 112 and take 8 bytes each; the import directory is the
    // second, hence the + 8.
    Put<std::uint32_t>(image, optional + 112 + 8, descriptors);
    Put<std::uint32_t>(image, optional + 116 + 8, 20 * static_cast<std::uint32_t>(libraries.size() + 1));
    auto text = [&](const std::string& s) {
        std::uint32_t at = data;
        std::memcpy(image.data() + at, s.c_str(), s.size() + 1);
        // The cast binds before the mask, so the length with its NUL is rounded up to a multiple
        // of 8: "KERNEL32.dll" needs 13 bytes and advances data by 16.
        data += static_cast<std::uint32_t>(s.size() + 1 + 7) & ~7u;
        return at;
    };
    for (std::size_t l = 0; l < libraries.size(); ++l) {
        std::vector<Wanted> mine;
        for (const auto& i : imports) {
            if (i.library == libraries[l]) {
                mine.push_back(i);
            }
        }
        std::uint32_t lookup = data;
        data += 8 * static_cast<std::uint32_t>(mine.size() + 1);
        // The address table has the same length as the lookup table but is kept apart, because its
        // slots hold bound addresses and the names can then be found only through the lookup
        // table.
        std::uint32_t address = data;
        data += 8 * static_cast<std::uint32_t>(mine.size() + 1);
        for (std::size_t k = 0; k < mine.size(); ++k) {
            std::uint64_t thunk = 0;
            if (mine[k].name.empty()) {
                // Bit 63 marks an import by ordinal: ordinal 2 gives 0x8000000000000002.
                thunk = (1ull << 63) | static_cast<std::uint64_t>(mine[k].ordinal);
            } else {
                // Two zero bytes fill the hint field that precedes the name. The explicit length
                // is needed, since the literal alone would make an empty string.
                thunk = text(std::string("\0\0", 2) + mine[k].name);
            }
            Put<std::uint64_t>(image, lookup + 8 * k, thunk);
            // A bound slot: some address outside the image.
            Put<std::uint64_t>(image, address + 8 * k, 0x7FF000001000ull + k);
            // Slots are added library by library, so slots[i] belongs to imports[i] only when the
            // caller groups the imports by library.
            slots.push_back(address + 8 * static_cast<std::uint32_t>(k));
        }
        std::size_t d = descriptors + 20 * l;
        Put<std::uint32_t>(image, d, lookup);
        Put<std::uint32_t>(image, d + 12, text(libraries[l]));
        Put<std::uint32_t>(image, d + 16, address);
    }
    return image;
}

// Grouped by library, as the image lists them.
const std::vector<Wanted> pluginImports = {
    {"KERNEL32.dll", "CreateThread"},
    {"KERNEL32.dll", "Sleep"},
    {"KERNEL32.dll", "OpenFileMappingW"},
    {"KERNEL32.dll", "MapViewOfFile"},
    {"KERNEL32.dll", "CreateFileMappingW"},
    {"KERNEL32.dll", "OpenFileMappingA"},
    {"USER32.dll", "GetKeyState"},
    {"USER32.dll", "MessageBoxW"},
    {"xinput1_4.dll", "", 2},
    {"SHELL32.dll", "SHGetKnownFolderPath"},
};

TEST(ImportTable, MappedImageListsNamesOrdinalsAndSlots) {
    std::vector<std::uint32_t> slots;
    auto image = MakeImage(pluginImports, slots);
    std::string error;
    auto parsed = Sim::Binary::ParseMappedPe(image.data(), &error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(parsed->imports.size(), pluginImports.size());
    for (std::size_t i = 0; i < pluginImports.size(); ++i) {
        EXPECT_EQ(parsed->imports[i].library, pluginImports[i].library);
        EXPECT_EQ(parsed->imports[i].name, pluginImports[i].name);
        EXPECT_EQ(parsed->imports[i].ordinal, pluginImports[i].ordinal);
        EXPECT_EQ(parsed->imports[i].slotAddress, slots[i]);
    }
}

TEST(ImportTable, FileImageReadsTheSame) {
    std::vector<std::uint32_t> slots;
    auto image = MakeImage(pluginImports, slots);
    std::string error;
    auto parsed = Sim::Binary::ParseFile(image, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->imports.size(), pluginImports.size());
    // Each library appears once, in the order of the descriptors, however many functions are
    // imported from it.
    EXPECT_EQ(parsed->needed,
              (std::vector<std::string>{"KERNEL32.dll", "USER32.dll", "xinput1_4.dll", "SHELL32.dll"}));
}

#ifdef _WIN32
std::uint64_t Slot(const std::vector<std::uint8_t>& image, std::uint32_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, image.data() + at, 8);
    return value;
}

TEST(ImportTable, HooksPatchExactlyTheLockstepSlots) {
    std::vector<std::uint32_t> slots;
    auto image = MakeImage(pluginImports, slots);
    std::string error;
    auto report = Sim::Loader::InstallHooks(image.data(), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(report.size(), 7u);
    // Patched: Sleep, GetKeyState, XInputGetState #2, SHGetKnownFolderPath, the two section
    // functions the plugin names its sections through and the fatal report's MessageBoxW; kept:
    // the others.
    const bool patched[] = {false, true, true, false, true, false, true, true, true, true};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A bound slot holds 0x7FF000001000 + k, whose upper half is 0x7FF0. A different upper
        // half therefore means the slot was rewritten.
        bool changed = Slot(image, slots[i]) >> 32 != 0x7FF0; // bound slots all point up there
        EXPECT_EQ(changed, patched[i]) << pluginImports[i].name;
    }
}

TEST(ImportTable, SectionHooksGiveTheRunItsOwnNames) {
    std::vector<std::uint32_t> slots;
    auto image =
        MakeImage({{"KERNEL32.dll", "OpenFileMappingW"}, {"KERNEL32.dll", "CreateFileMappingW"}}, slots);
    std::string error;
    Sim::Loader::InstallHooks(image.data(), &error);
    using Open = HANDLE(WINAPI*)(DWORD, BOOL, LPCWSTR);
    using Create = HANDLE(WINAPI*)(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD, LPCWSTR);
    auto open = reinterpret_cast<Open>(Slot(image, slots[0]));
    auto create = reinterpret_cast<Create>(Slot(image, slots[1]));
    // The process id keeps test processes that run at the same time from meeting each other's
    // section.
    const std::wstring name = L"ZephyrunTest-Namespace-" + std::to_wstring(::GetCurrentProcessId());

    HANDLE made = create(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(made, nullptr);
    // Outside the run the name shows nothing; inside it the section is found again, by both hooks.
    EXPECT_EQ(::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    // The handle in made must still be open here, because a section's name disappears with its
    // last handle.
    HANDLE again = open(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_NE(again, nullptr);
    HANDLE twice = create(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    // Read straight after create, before another call can change the last error. CreateFileMapping
    // returns a valid handle for an existing section too, so only this code tells finding from
    // making.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Copying the wide characters one by one into a narrow string loses nothing, as the name is
    // plain ASCII.
    std::string runName = Sim::Os::RunSectionName(std::string(name.begin(), name.end()));
    HANDLE byRunName = ::OpenFileMappingA(FILE_MAP_READ, FALSE, runName.c_str());
    EXPECT_NE(byRunName, nullptr) << runName;
    for (HANDLE h : {made, again, twice, byRunName}) {
        if (h) {
            ::CloseHandle(h);
        }
    }
}

TEST(ImportTable, HooksReportWhatIsMissing) {
    std::vector<std::uint32_t> slots;
    auto image = MakeImage({{"KERNEL32.dll", "Sleep"}, {"xinput1_4.dll", "XInputGetState"}}, slots);
    std::string error;
    Sim::Loader::InstallHooks(image.data(), &error);
    EXPECT_NE(error.find("GetKeyState"), std::string::npos);
    EXPECT_NE(error.find("xinput1_4.dll!#2"), std::string::npos) << "by name is not by ordinal";
    EXPECT_NE(error.find("SHGetKnownFolderPath"), std::string::npos);
    // Without section functions there is no section to keep apart.
    EXPECT_EQ(error.find("FileMapping"), std::string::npos);
}
#endif

} // namespace

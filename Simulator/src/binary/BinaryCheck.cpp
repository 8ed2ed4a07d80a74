// The plugin library's file against the binary contract: what it needs from Windows (or, natively,
// from its host) and what it offers.

#include "BinaryFile.h"
#include "BinaryCheck.h"
#include "Text.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace Sim {

namespace {

// DLLs every Windows installation has; anything else would have to ship beside the plugin.
const std::set<std::string> systemDlls = {
    "kernel32.dll",  "user32.dll", "shell32.dll",  "ole32.dll",    "advapi32.dll",   "version.dll",
    "xinput1_4.dll", "msvcrt.dll", "ucrtbase.dll", "ntdll.dll",    "gdi32.dll",      "shlwapi.dll",
    "ws2_32.dll",    "bcrypt.dll", "oleaut32.dll", "comdlg32.dll", "kernelbase.dll",
};

// The dll member must be written in lower case: CheckPeImports lowers only the image's side of the
// comparison, so an entry with a capital letter here would be reported as not imported. Function
// names are compared exactly, case included.
struct Required {
    const char* dll;
    const char* name;
};

// Every Windows function the plugin's platform layer calls.
constexpr Required requiredImports[] = {
    {"kernel32.dll", "Sleep"},
    {"kernel32.dll", "CreateThread"},
    {"kernel32.dll", "GetModuleFileNameW"},
    {"kernel32.dll", "GetModuleHandleW"},
    {"kernel32.dll", "OpenFileMappingW"},
    {"kernel32.dll", "CreateFileMappingW"},
    {"kernel32.dll", "MapViewOfFile"},
    {"kernel32.dll", "UnmapViewOfFile"},
    {"kernel32.dll", "CloseHandle"},
    {"kernel32.dll", "MultiByteToWideChar"},
    {"kernel32.dll", "WideCharToMultiByte"},
    {"kernel32.dll", "GetCurrentProcess"},
    {"kernel32.dll", "TerminateProcess"},
    {"kernel32.dll", "GetFileAttributesW"},
    {"kernel32.dll", "CreateFileW"},
    {"kernel32.dll", "GetFileType"},
    {"kernel32.dll", "GetFileSizeEx"},
    {"kernel32.dll", "GetFileTime"},
    {"kernel32.dll", "GetSystemTimeAsFileTime"},
    {"kernel32.dll", "ReadFile"},
    {"kernel32.dll", "WriteFile"},
    {"kernel32.dll", "SetFileTime"},
    {"kernel32.dll", "FlushFileBuffers"},
    {"kernel32.dll", "CreateHardLinkW"},
    {"kernel32.dll", "MoveFileExW"},
    {"kernel32.dll", "DeleteFileW"},
    {"kernel32.dll", "GetCurrentProcessId"},
    {"user32.dll", "GetKeyState"},
    {"user32.dll", "MessageBoxW"},
    {"shell32.dll", "SHGetKnownFolderPath"},
    {"ole32.dll", "CoTaskMemFree"},
    {"version.dll", "GetFileVersionInfoSizeW"},
    {"version.dll", "GetFileVersionInfoW"},
    {"version.dll", "VerQueryValueW"},
};

// Path functions of the ANSI code page: a folder name outside it would lose characters on the way.
// (GetModuleHandleA stays allowed: the run-time library looks up its own modules by ASCII name.)
constexpr const char* narrowPathImports[] = {"GetModuleFileNameA",
                                             "GetFileVersionInfoSizeA",
                                             "GetFileVersionInfoA",
                                             "CreateFileA",
                                             "MoveFileExA",
                                             "CreateHardLinkA",
                                             "DeleteFileA",
                                             "CreateDirectoryA",
                                             "_fsopen",
                                             "_mkdir"};

// CheckExports uses this set in both directions: a name in it that the library lacks is a failure,
// and so is an exported name that is not in it. A new entry point therefore has to be added here
// as well.
const std::set<std::string> entryExports = {"SFSEPlugin_Load", "SFSEPlugin_Version"};

// Natively the lockstep functions are weak references that the hosting executable fills in.
constexpr const char* nativeHostSymbols[] = {"Sleep", "GetKeyState", "XInputGetState"};

// Failures are collected in ok instead of returning at the first one, so a single run prints the
// full list of broken rules.
bool CheckPeImports(const Binary::Image& image) {
    bool ok = true;
    // Import tables spell library names in mixed case, such as KERNEL32.dll, so the name is
    // lowered before it is looked up in the lower-case set.
    for (const auto& dll : image.needed) {
        if (!systemDlls.count(Text::Lower(dll))) {
            std::cout << "FAIL depends on " << dll << ", which is not part of Windows\n";
            ok = false;
        }
    }
    for (const auto& required : requiredImports) {
        // Library and name have to match in the same import. Sleep taken from kernelbase.dll would
        // count as missing, although that DLL passes the dependency test above.
        bool found = std::any_of(image.imports.begin(), image.imports.end(), [&](const Binary::Import& i) {
            return Text::Lower(i.library) == required.dll && i.name == required.name;
        });
        if (!found) {
            std::cout << "FAIL " << required.dll << "!" << required.name << " is not in the import table\n";
            ok = false;
        }
    }
    // This library is held to a stricter rule than the table above: its one permitted import
    // carries an ordinal and no name, so a lookup by name could not find it.
    bool byOrdinal = false;
    for (const auto& import : image.imports) {
        if (Text::Lower(import.library) != "xinput1_4.dll") {
            continue;
        }
        if (import.ordinal == 2) {
            byOrdinal = true;
        } else {
            // An import without a name is printed by its number, so ordinal 3 appears as "#3".
            std::cout << "FAIL xinput1_4.dll import "
                      << (import.name.empty() ? "#" + std::to_string(import.ordinal) : import.name)
                      << ": only XInputGetState by ordinal 2 is expected\n";
            ok = false;
        }
    }
    // This also catches a library that does not import from xinput1_4.dll at all. One that imports
    // only ordinal 3 gets two messages, the unexpected import above and the absent ordinal 2 here.
    if (!byOrdinal) {
        std::cout << "FAIL XInputGetState is not imported by ordinal 2 from xinput1_4.dll\n";
        ok = false;
    }
    for (const char* narrow : narrowPathImports) {
        // The library name is left out of the comparison on purpose: the list mixes Windows
        // functions with C run-time ones such as _fsopen, which come from different DLLs.
        bool found = std::any_of(image.imports.begin(), image.imports.end(),
                                 [&](const Binary::Import& i) { return i.name == narrow; });
        if (found) {
            std::cout << "FAIL the library imports " << narrow << ": paths must stay wide\n";
            ok = false;
        }
    }
    // Nothing reached at run time by name lookup: the import table is the whole contract.
    for (const char* dynamic : {"GetProcAddress", "LoadLibraryA", "LoadLibraryW"}) {
        bool found = std::any_of(image.imports.begin(), image.imports.end(),
                                 [&](const Binary::Import& i) { return i.name == dynamic; });
        if (found) {
            // This is information only. ok keeps its value, so such an import does not fail the
            // check.
            std::cout << "note: the library imports " << dynamic << " (the run-time library may use it)\n";
        }
    }
    return ok;
}

// Each host symbol must be both undefined in the library and weak. The dynamic loader resolves an
// undefined weak symbol to null when nobody defines it, whereas a strong one stops the load or the
// first call. The list of needed libraries is not judged here, unlike in CheckPeImports.
bool CheckElfImports(const Binary::Image& image) {
    bool ok = true;
    for (const char* symbol : nativeHostSymbols) {
        auto it = std::find_if(image.imports.begin(), image.imports.end(),
                               [&](const Binary::Import& i) { return i.name == symbol; });
        if (it == image.imports.end()) {
            std::cout << "FAIL " << symbol << " is not referenced: the host cannot run it in lockstep\n";
            ok = false;
        } else if (!it->weak) {
            // The symbol is referenced, so the host could supply it, but the library would then
            // depend on a host being present.
            std::cout << "FAIL " << symbol
                      << " is a strong reference: the library would not load without a host\n";
            ok = false;
        }
    }
    return ok;
}

// The names go into a set first, which is compared with entryExports both ways. The set drops what
// kind of thing each export is, so the last loop goes back to the full list for that.
bool CheckExports(const Binary::Image& image) {
    bool ok = true;
    std::set<std::string> names;
    for (const auto& e : image.exports) {
        // Start-up stubs every shared object carries are not the plugin's own exports.
        if (!image.pe && (e.name == "_init" || e.name == "_fini")) {
            continue;
        }
        names.insert(e.name);
    }
    for (const auto& name : entryExports) {
        if (!names.count(name)) {
            std::cout << "FAIL " << name << " is not exported (undecorated)\n";
            ok = false;
        }
    }
    for (const auto& name : names) {
        if (!entryExports.count(name)) {
            std::cout << "FAIL exports " << name << ", beyond SFSEPlugin_Load and SFSEPlugin_Version\n";
            ok = false;
        }
    }
    // A missing entry point adds no second message here, because the loop sees only exports that
    // exist. For a PE image the function flag comes from the section the address falls in, for ELF
    // from the symbol's type.
    for (const auto& e : image.exports) {
        if (e.name == "SFSEPlugin_Load" && !e.function) {
            std::cout << "FAIL SFSEPlugin_Load is not code\n";
            ok = false;
        }
        if (e.name == "SFSEPlugin_Version" && e.function) {
            std::cout << "FAIL SFSEPlugin_Version is code, not a data record\n";
            ok = false;
        }
    }
    return ok;
}

} // namespace

// Returns 0 when the requested checks pass and 1 otherwise, including when the file cannot be read
// or parsed. The two flags choose the checks; with both false, a file that parses is enough for
// PASS.
int CheckBinaryCommand(const std::string& path, bool imports, bool exports) {
    auto bytes = Binary::ReadWholeFile(path);
    if (!bytes) {
        std::cout << "FAIL cannot read " << path << "\n";
        return 1;
    }
    std::string error;
    auto image = Binary::ParseFile(*bytes, &error);
    if (!image) {
        std::cout << "FAIL " << path << ": " << error << "\n";
        return 1;
    }
    // The listing is printed before the checks and whatever the flags are, so a failure can be
    // compared with what the file really contains.
    std::cout << path << ": " << (image->pe ? "PE image" : "ELF shared object") << "\n  needs:";
    for (const auto& dll : image->needed) {
        std::cout << " " << dll;
    }
    std::cout << "\n  exports:";
    for (const auto& e : image->exports) {
        // Leaves out the same ELF start-up stubs that CheckExports ignores, so the listing shows
        // the names that are judged.
        if (image->pe || (e.name != "_init" && e.name != "_fini")) {
            std::cout << " " << e.name;
        }
    }
    std::cout << "\n";
    bool ok = true;
    if (imports) {
        ok = (image->pe ? CheckPeImports(*image) : CheckElfImports(*image)) && ok;
    }
    if (exports) {
        // The call stands to the left of && so that it still runs when the import check has
        // failed. With ok first, short-circuiting would hide the export failures.
        ok = CheckExports(*image) && ok;
    }
    std::cout << (ok ? "PASS" : "FAIL") << " " << path << "\n";
    return ok ? 0 : 1;
}

} // namespace Sim

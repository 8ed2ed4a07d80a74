// The stand-in host's loader on Windows (and under wine): LoadLibrary, with the plugin's import
// table pointed at the simulator's lockstep functions and at its own section namespace before the
// plugin's initialisation runs.

#include "Loader.h"

#include "BinaryFile.h"
#include "Lockstep.h"
#include "Os.h"
#include "Record.h"
#include "Text.h"
#include "WindowsText.h"

// windows.h first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <cwctype>

namespace Sim::Loader {

using Os::LastError;
using Os::Narrow;
using Os::RunName;
using Os::Wide;

namespace {

// Read when the plugin asks for its Documents folder, so it has to be set before the library is
// loaded: plugin initialisation may already ask.
std::wstring documentsFolder;

// The plugin's imports land here once its import-address table is patched.
void WINAPI SimSleep(DWORD milliseconds) {
    Sim::Lockstep::OnSleep(milliseconds);
}
SHORT WINAPI SimGetKeyState(int virtualKey) {
    return Sim::Lockstep::OnGetKeyState(virtualKey);
}
DWORD WINAPI SimXInputGetState(DWORD userIndex, void* state) {
    return Sim::Lockstep::OnXInputGetState(userIndex, state);
}
HRESULT WINAPI SimKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    if (!IsEqualGUID(id, FOLDERID_Documents)) {
        // Other folders come from the system, so only Documents is redirected into the run.
        return ::SHGetKnownFolderPath(id, flags, token, path);
    }
    // The caller frees the text with CoTaskMemFree, as with the real function.
    std::size_t bytes = (documentsFolder.size() + 1) * sizeof(wchar_t);
    // The size counts the terminating null, which the copy below takes along: 20 characters need
    // 42 bytes with 2-byte wchar_t.
    auto* copy = static_cast<PWSTR>(::CoTaskMemAlloc(bytes));
    if (!copy) {
        *path = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, documentsFolder.c_str(), bytes);
    *path = copy;
    return S_OK;
}

void NoteSection(const char* function, LPCWSTR asked, const std::wstring& given) {
    Sim::TheRecorder().Add(Sim::Kind::Host, "section-name",
                           std::string(function) + " " + Narrow(asked) + " as " + Narrow(given));
}

HANDLE WINAPI SimOpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (!name) {
        return ::OpenFileMappingW(access, inherit, name);
    }
    // Opening and creating both rename through RunName. Changing just one of them would leave the
    // plugin looking for a section under a name it was not created with.
    std::wstring given = RunName(name);
    HANDLE mapping = ::OpenFileMappingW(access, inherit, given.c_str());
    // Taken before the note is recorded, since recording may itself change the thread's last
    // error. It is put back afterwards because the plugin may read it to learn why the call
    // failed.
    DWORD lastError = ::GetLastError();
    NoteSection("OpenFileMappingW", name, given);
    ::SetLastError(lastError);
    return mapping;
}
HANDLE WINAPI SimCreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                    DWORD sizeHigh, DWORD sizeLow, LPCWSTR name) {
    // A section without a name cannot be met by another run under that name, so it passes through
    // unchanged.
    if (!name) {
        return ::CreateFileMappingW(file, security, protect, sizeHigh, sizeLow, name);
    }
    std::wstring given = RunName(name);
    HANDLE mapping = ::CreateFileMappingW(file, security, protect, sizeHigh, sizeLow, given.c_str());
    DWORD lastError = ::GetLastError(); // ERROR_ALREADY_EXISTS tells an opened one from a new one
    NoteSection("CreateFileMappingW", name, given);
    ::SetLastError(lastError);
    return mapping;
}

// The fatal report's box: its title and text are recorded, and no window is shown (as if OK were
// pressed at once).
int WINAPI SimMessageBoxW(HWND, LPCWSTR text, LPCWSTR title, UINT) {
    // Either text may be null in a MessageBoxW call, so null is recorded as empty.
    Sim::TheRecorder().Add(Sim::Kind::Host, "message-box",
                           Narrow(title ? title : L"") + ": " + Narrow(text ? text : L""));
    return IDOK;
}

struct Hook {
    // Must be written in lower case: Matches lowers the import's library name but not this one.
    const char* library;
    const char* name;
    // Used when the name is null; -1 stands in entries that are matched by name.
    int ordinal;
    void* replacement;
    // Set once a slot has been patched, so InstallHooks can report required functions that were
    // not reached.
    bool done;
    bool required; // a plugin without section functions has no section to keep apart
};

// Builds a new list per call, so the done flags start out false. Patching and the later check both
// use it and therefore agree on the replacements.
std::vector<Hook> Hooks() {
    return {
        {"kernel32.dll", "Sleep", -1, reinterpret_cast<void*>(&SimSleep), false, true},
        {"user32.dll", "GetKeyState", -1, reinterpret_cast<void*>(&SimGetKeyState), false, true},
        {"xinput1_4.dll", nullptr, 2, reinterpret_cast<void*>(&SimXInputGetState), false, true},
        {"shell32.dll", "SHGetKnownFolderPath", -1, reinterpret_cast<void*>(&SimKnownFolderPath), false,
         true},
        {"kernel32.dll", "OpenFileMappingW", -1, reinterpret_cast<void*>(&SimOpenFileMappingW), false, false},
        {"kernel32.dll", "CreateFileMappingW", -1, reinterpret_cast<void*>(&SimCreateFileMappingW), false,
         false},
        {"user32.dll", "MessageBoxW", -1, reinterpret_cast<void*>(&SimMessageBoxW), false, false},
    };
}

// A library may import a function by number alone. The XInput entry has no name and matches
// ordinal 2, which HookName then reports as "#2". Function names are compared with case, library
// names without.
bool Matches(const Hook& hook, const Binary::Import& import) {
    return Text::Lower(import.library) == hook.library &&
           (hook.name ? import.name == hook.name : import.ordinal == hook.ordinal);
}

std::string HookName(const Hook& hook) {
    return hook.name ? std::string(hook.name) : "#" + std::to_string(hook.ordinal);
}

// Calls `visit(hook, import, slot)` for every import-address slot of the mapped library that one
// of `hooks` replaces; false with `error` when its import table cannot be read.
template <class Visit>
bool VisitHookedSlots(void* library, std::vector<Hook>& hooks, std::string* error, Visit visit) {
    auto* base = static_cast<std::uint8_t*>(library);
    auto image = Binary::ParseMappedPe(base, error);
    if (!image) {
        return false;
    }
    for (const auto& import : image->imports) {
        for (auto& hook : hooks) {
            if (Matches(hook, import)) {
                // The slot address is relative to the image, so adding the load base gives the
                // pointer the plugin calls through. A function imported through two slots is
                // visited twice.
                visit(hook, import, reinterpret_cast<void**>(base + import.slotAddress));
            }
        }
    }
    return true;
}

// Whether every hooked slot of the mapped library still leads to the simulator.
bool HooksInPlace(void* library) {
    // Checks the slots that exist. An import missing from the table does not fail here;
    // InstallHooks reports that for required ones.
    auto hooks = Hooks();
    std::string error;
    bool inPlace = true;
    bool read =
        VisitHookedSlots(library, hooks, &error, [&](const Hook& hook, const Binary::Import&, void** slot) {
            inPlace = inPlace && *slot == hook.replacement;
        });
    return read && inPlace;
}

// The loader's notice of a library that is mapped with its imports bound, before its
// initialisation runs (LdrRegisterDllNotification; reason 1: loaded).
struct LoaderText {
    // The text is counted and need not end in a null, so its end must be worked out from this
    // length.
    USHORT length; // in bytes
    USHORT capacity;
    PWSTR text;
};
struct LoaderNotice {
    ULONG flags;
    const LoaderText* fullName;
    const LoaderText* baseName;
    void* base;
    ULONG size;
};
using LoaderCallback = VOID(CALLBACK*)(ULONG reason, const LoaderNotice* notice, PVOID context);
using RegisterNotices = LONG(NTAPI*)(ULONG flags, LoaderCallback callback, PVOID context, PVOID* cookie);
using UnregisterNotices = LONG(NTAPI*)(PVOID cookie);

// Carries the request to the loader callback and its results back. The base doubles as the sign
// that the library has been seen.
struct AwaitedLibrary {
    std::wstring baseName; // lower case
    void* base = nullptr;
    std::vector<std::string> report;
    std::string error;
};
// Points at a local of LoadHookedLibrary and is set only while that load runs, so just one hooked
// load can be under way at a time.
AwaitedLibrary* awaited = nullptr;

std::wstring LowerWide(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

// Called for each library the process loads, including the plugin's own dependencies, so the name
// picks out the awaited one. Once a base is recorded, later notices are ignored.
VOID CALLBACK OnLibraryMapped(ULONG reason, const LoaderNotice* notice, PVOID) {
    if (reason != 1 || !awaited || awaited->base || !notice->baseName) {
        return;
    }
    // The length is in bytes: 20 bytes make the 10 characters of "plugin.dll".
    std::wstring name(notice->baseName->text, notice->baseName->length / sizeof(wchar_t));
    if (LowerWide(name) != awaited->baseName) {
        return;
    }
    awaited->base = notice->base;
    // Runs inside the loader, before the plugin's first instruction. Results are kept in the
    // awaited record because the callback has no return value.
    awaited->report = InstallHooks(notice->base, &awaited->error);
}

} // namespace

void* LoadLibraryFile(const std::string& path, std::string* error) {
    HMODULE library = ::LoadLibraryW(Wide(path).c_str());
    if (!library && error) {
        // Read before the message is built, since that work could overwrite the thread's last
        // error.
        const DWORD code = ::GetLastError();
        *error = path.substr(path.find_last_of("\\/") + 1) + " cannot be loaded: " + WindowsLoadFailure(code);
    }
    return reinterpret_cast<void*>(library);
}

// Registers for the loader's notice, loads the library so that the callback patches its imports,
// then confirms that this really happened. The checks can only follow the load, when the plugin's
// initialisation has already run, so a failure here cannot undo what it did.
void* LoadHookedLibrary(const std::string& path, std::vector<std::string>* report, std::string* problem,
                        std::string* error) {
    auto* ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto registerNotices = reinterpret_cast<RegisterNotices>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrRegisterDllNotification")));
    auto unregisterNotices = reinterpret_cast<UnregisterNotices>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrUnregisterDllNotification")));
    PVOID cookie = nullptr;
    // Both functions are required up front: a notice that could not be unregistered would keep the
    // callback active. A non-zero status means the registration failed. No library has been loaded
    // at this point.
    if (!registerNotices || !unregisterNotices ||
        registerNotices(0, &OnLibraryMapped, nullptr, &cookie) != 0) {
        *error = "the loader gives no notice of a library before its initialisation";
        return nullptr;
    }
    std::wstring wide = Wide(path);
    AwaitedLibrary library;
    // The loader reports the bare file name, so the folder is cut off and case removed:
    // "C:\mods\My.DLL" becomes "my.dll". A path without a separator is taken whole.
    library.baseName = LowerWide(wide.substr(wide.find_last_of(L"\\/") + 1));
    awaited = &library;
    void* loaded = LoadLibraryFile(path, error);
    // Cleared before the local record goes out of scope, and also when the load failed, so that no
    // later notice writes to it.
    awaited = nullptr;
    unregisterNotices(cookie);
    if (!loaded) {
        return nullptr;
    }
    // A library that was already loaded gives no new notice, which leaves the base null. Comparing
    // addresses also catches another file of the same name that was hooked instead.
    if (library.base != loaded) {
        *error = "the plugin's initialisation ran before its imports could be hooked";
        return nullptr;
    }
    if (!HooksInPlace(loaded)) {
        // Imports bound again after the notice would have undone the hooks.
        *error = "the plugin's import table changed after its imports were hooked";
        return nullptr;
    }
    *report = library.report;
    *problem = library.error;
    // The report and the problem are handed over only on this path. A non-null result can still
    // come with a problem, such as a required function missing from the import table.
    return loaded;
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

// Replaces the addresses in the import table, so it affects calls made through that table.
// Functions the plugin looks up at run time with GetProcAddress are not redirected.
std::vector<std::string> InstallHooks(void* library, std::string* error) {
    std::vector<std::string> report;
    auto hooks = Hooks();
    std::string parseError;
    bool read = VisitHookedSlots(
        library, hooks, &parseError, [&](Hook& hook, const Binary::Import& import, void** slot) {
            DWORD old = 0;
            // Import slots may sit in read-only memory, so the page is opened for the write and
            // its old protection restored after it. On failure only this slot is left out; the
            // walk goes on to the next.
            if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) {
                *error =
                    "VirtualProtect of the import slot of " + std::string(hook.library) + ": " + LastError();
                return;
            }
            *slot = hook.replacement;
            ::VirtualProtect(slot, sizeof(void*), old, &old);
            hook.done = true;
            // Keeps the library name as the plugin spells it, for example "KERNEL32.dll!Sleep ->
            // simulator".
            report.push_back(import.library + "!" + HookName(hook) + " -> simulator");
        });
    if (!read) {
        *error = "cannot read the plugin's import table: " + parseError;
        return report;
    }
    for (const auto& hook : hooks) {
        // Optional functions may be absent without a word. Each missing required one is added to
        // the error, separated by "; ", so one run names them all.
        if (!hook.done && hook.required) {
            *error += (error->empty() ? "" : "; ") + std::string(hook.library) + "!" + HookName(hook) +
                      " is not in the plugin's import table";
        }
    }
    return report;
}

void SetDocumentsFolder(const std::string& path) {
    documentsFolder = Wide(path);
    for (auto& c : documentsFolder) {
        // Callers may pass forward slashes, but the plugin should see a path in the form Windows
        // returns: "C:/run/Documents" becomes "C:\run\Documents".
        if (c == L'/') {
            c = L'\\';
        }
    }
}

std::uintptr_t MainModuleBase() {
    // A null name asks for the executable itself, and a module handle on Windows is the address
    // where the module is loaded.
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

bool LoadSteamModule(std::string* error) {
    std::string exe = Os::ExecutablePath();
    std::string path = exe.substr(0, exe.find_last_of("\\/") + 1) + "steam_api64.dll";
    // The full path picks the copy beside the executable. The handle is not kept, so the library
    // stays loaded, and a later load of "steam_api64.dll" by bare name finds it already in the
    // process.
    if (!::LoadLibraryW(Wide(path).c_str())) {
        *error = path + ": " + LastError();
        return false;
    }
    return true;
}

} // namespace Sim::Loader

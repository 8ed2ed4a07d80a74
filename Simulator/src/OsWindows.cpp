// The simulator on Windows (and under wine): LoadLibrary, the plugin's import table pointed at the
// simulator's lockstep functions and at its own section namespace, CreateProcess, named file
// mappings.

#include "BinaryFile.h"
#include "Lockstep.h"
#include "Os.h"
#include "Record.h"

// windows.h first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>

namespace Sim::Os {

namespace {

// Converts UTF-8 in two passes, the first measuring and the second filling. Empty text returns
// early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // With an explicit length no terminator is counted, so the string gets exactly the converted
    // characters.
    int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The reverse of Wide, with the same two passes. The lengths differ between the two forms: é is
// one wide character but two UTF-8 bytes, so the size has to be measured.
std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                          nullptr, nullptr);
    return narrow;
}

// Reads the calling thread's last error, so it has to be called before another API call can
// replace that code.
std::string LastError() {
    return "error " + std::to_string(::GetLastError());
}

// Written by SetDocumentsFolder and handed out by SimKnownFolderPath.
std::wstring documentsFolder;

// The plugin's imports land here once its import-address table is patched.
void WINAPI SimSleep(DWORD milliseconds) {
    Sim::Lockstep::OnSleep(milliseconds);
}
// Parameters, result and WINAPI must match the real function: the plugin calls through a patched
// address, where no compiler checks the types.
SHORT WINAPI SimGetKeyState(int virtualKey) {
    return Sim::Lockstep::OnGetKeyState(virtualKey);
}
DWORD WINAPI SimXInputGetState(DWORD userIndex, void* state) {
    return Sim::Lockstep::OnXInputGetState(userIndex, state);
}
HRESULT WINAPI SimKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    // Other folders go to the real function. This call reaches it because InstallHooks patches
    // only the import table of the library it is given, not the simulator's own.
    if (!IsEqualGUID(id, FOLDERID_Documents)) {
        return ::SHGetKnownFolderPath(id, flags, token, path);
    }
    // The caller frees the text with CoTaskMemFree, as with the real function.
    std::size_t bytes = (documentsFolder.size() + 1) * sizeof(wchar_t);
    // The size is in bytes and includes the terminator: a folder of 10 characters needs 22, as
    // wchar_t has two bytes on Windows.
    auto* copy = static_cast<PWSTR>(::CoTaskMemAlloc(bytes));
    if (!copy) {
        *path = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, documentsFolder.c_str(), bytes);
    *path = copy;
    return S_OK;
}

// Every name the plugin gives a section gets this run's prefix, so that it neither reaches the
// section of a game running beside the run nor shows its own under the game's name. Every module
// of the run (and the simulator's own section made beforehand) shares the prefix.
const std::wstring& RunPrefix() {
    // Built at the first call and kept, so sections created early and names asked for later agree.
    static const std::wstring prefix = [] {
        FILETIME created{}, exited{}, kernel{}, user{};
        ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
        // Windows reuses process IDs, so the creation time is added to tell runs apart. The high
        // half must be widened before the shift, since shifting a 32-bit value by 32 is undefined.
        unsigned long long start =
            (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        return L"zephyrun-sim." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(start) +
               L".";
    }();
    return prefix;
}

// The name must not be null; the two section hooks test that before they call.
std::wstring RunName(LPCWSTR name) {
    return RunPrefix() + name;
}

// Records both the name the plugin asked for and the one it was given, so a transcript can show
// the redirection.
void NoteSection(const char* function, LPCWSTR asked, const std::wstring& given) {
    Sim::TheRecorder().Add(Sim::Kind::Host, "section-name",
                           std::string(function) + " " + Narrow(asked) + " as " + Narrow(given));
}

HANDLE WINAPI SimOpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name) {
    // A null name cannot take a prefix, so the call goes through unchanged and the plugin gets the
    // real function's answer.
    if (!name) {
        return ::OpenFileMappingW(access, inherit, name);
    }
    std::wstring given = RunName(name);
    HANDLE mapping = ::OpenFileMappingW(access, inherit, given.c_str());
    // Recording may itself change the thread's last error, so the code is saved here and put back
    // for the plugin to read.
    DWORD lastError = ::GetLastError();
    NoteSection("OpenFileMappingW", name, given);
    ::SetLastError(lastError);
    return mapping;
}
HANDLE WINAPI SimCreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                    DWORD sizeHigh, DWORD sizeLow, LPCWSTR name) {
    // A mapping without a name cannot be opened by name from another process, so there is nothing
    // to keep apart.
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
    // Either pointer may be null, and building a std::wstring from null is undefined, hence the
    // empty texts.
    Sim::TheRecorder().Add(Sim::Kind::Host, "message-box",
                           Narrow(title ? title : L"") + ": " + Narrow(text ? text : L""));
    return IDOK;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, so the byte goes through
        // unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// One function to redirect. The library must be written in lower case, because Matches lowers only
// the import's side. A null name means that the import is found by its ordinal.
struct Hook {
    const char* library;
    const char* name;
    int ordinal;
    void* replacement;
    // Set by InstallHooks once a slot has been replaced; a required hook still unset afterwards is
    // reported as an error.
    bool done;
    bool required; // a plugin without section functions has no section to keep apart
};

// Builds a new list on each call with done false, so installing the hooks and checking them later
// share no state.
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

bool Matches(const Hook& hook, const Binary::Import& import) {
    return Lower(import.library) == hook.library &&
           (hook.name ? import.name == hook.name : import.ordinal == hook.ordinal);
}

std::string HookName(const Hook& hook) {
    return hook.name ? std::string(hook.name) : "#" + std::to_string(hook.ordinal);
}

// Calls `visit(hook, import, slot)` for every import-address slot of the mapped library that one
// of `hooks` replaces; false with `error` when its import table cannot be read.
template <class Visit>
bool VisitHookedSlots(void* library, std::vector<Hook>& hooks, std::string* error, Visit visit) {
    // A module handle is the address the library is mapped at, so adding an import's slotAddress
    // to it gives the slot in memory.
    auto* base = static_cast<std::uint8_t*>(library);
    auto image = Binary::ParseMappedPe(base, error);
    if (!image) {
        return false;
    }
    for (const auto& import : image->imports) {
        // The search does not stop at the first match: when a library imports a function through
        // several slots, each one is visited.
        for (auto& hook : hooks) {
            if (Matches(hook, import)) {
                visit(hook, import, reinterpret_cast<void**>(base + import.slotAddress));
            }
        }
    }
    return true;
}

// Whether every hooked slot of the mapped library still leads to the simulator.
bool HooksInPlace(void* library) {
    // Reads the slots without changing them. A library in which no slot matches also passes here;
    // missing required imports are reported by InstallHooks.
    auto hooks = Hooks();
    std::string error;
    bool inPlace = true;
    bool read =
        VisitHookedSlots(library, hooks, &error, [&](const Hook& hook, const Binary::Import&, void** slot) {
            // One slot that leads elsewhere makes the result false for good, whatever the later
            // slots hold.
            inPlace = inPlace && *slot == hook.replacement;
        });
    return read && inPlace;
}

// The loader's notice of a library that is mapped with its imports bound, before its
// initialisation runs (LdrRegisterDllNotification; reason 1: loaded).
struct LoaderText {
    // The order and sizes of these fields are the loader's own and must not change. The text need
    // not end in a terminator, so its length has to be used.
    USHORT length; // in bytes
    USHORT capacity;
    PWSTR text;
};
// The loader fills this layout as well, so fields cannot be reordered or dropped, even those that
// are not read.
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

// Carries data between LoadHookedLibrary and the callback: baseName goes in; base, report and
// error come out.
struct AwaitedLibrary {
    std::wstring baseName; // lower case
    void* base = nullptr;
    std::vector<std::string> report;
    std::string error;
};
// Set only while LoadHookedLibrary is inside its load call. It points at a local variable there,
// so it must be null again before that function returns.
AwaitedLibrary* awaited = nullptr;

std::wstring LowerWide(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

// The loader calls this for each library it maps, including the ones the plugin depends on, so the
// name decides which one is meant. The plugin's own initialisation has not run yet, so its first
// calls already meet the hooks.
VOID CALLBACK OnLibraryMapped(ULONG reason, const LoaderNotice* notice, PVOID) {
    // A base that is already set means the library was found, so a later notice of the same name
    // changes nothing.
    if (reason != 1 || !awaited || awaited->base || !notice->baseName) {
        return;
    }
    // The length is in bytes: "plugin.dll" has 10 characters and a length of 20.
    std::wstring name(notice->baseName->text, notice->baseName->length / sizeof(wchar_t));
    if (LowerWide(name) != awaited->baseName) {
        return;
    }
    awaited->base = notice->base;
    // A callback cannot return a result to LoadHookedLibrary, so the report and the error text are
    // left in the shared structure.
    awaited->report = InstallHooks(notice->base, &awaited->error);
}

} // namespace

std::vector<std::string> Arguments(int, char**) {
    // The narrow argv of the C run-time holds the command line in the ANSI code page.
    std::vector<std::string> arguments;
    int count = 0;
    // Splits the process's wide command line and converts each part to UTF-8, the form Wide
    // expects back. The array is one block, released by a single LocalFree. If the split fails,
    // the list stays empty.
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            arguments.push_back(Narrow(wide[i]));
        }
        ::LocalFree(wide);
    }
    return arguments;
}

// Opens the UTF-8 path through its wide form, so names outside the ANSI code page work too.
// Returns null on failure, as _wfopen does.
std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

std::string NarrowEncoding() {
    return "ANSI code page " + std::to_string(::GetACP());
}

void* LoadLibraryFile(const std::string& path, std::string* error) {
    // The library's initialisation runs inside this call. Hooks it depends on must therefore be
    // installed by the loader notice, not after the return.
    HMODULE library = ::LoadLibraryW(Wide(path).c_str());
    if (!library && error) {
        *error = "LoadLibraryW: " + LastError();
    }
    return reinterpret_cast<void*>(library);
}

// Loads the plugin with its imports already redirected when its initialisation runs. A null result
// comes with a text in error. A library that loaded but could not be hooked in full is still
// returned, with the reason in problem, so a caller has to look at both.
void* LoadHookedLibrary(const std::string& path, std::vector<std::string>* report, std::string* problem,
                        std::string* error) {
    auto* ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto registerNotices = reinterpret_cast<RegisterNotices>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrRegisterDllNotification")));
    auto unregisterNotices = reinterpret_cast<UnregisterNotices>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "LdrUnregisterDllNotification")));
    PVOID cookie = nullptr;
    // Both functions are looked up at run time, and either may be absent. The registration returns
    // a status in which 0 means success.
    if (!registerNotices || !unregisterNotices ||
        registerNotices(0, &OnLibraryMapped, nullptr, &cookie) != 0) {
        *error = "the loader gives no notice of a library before its initialisation";
        return nullptr;
    }
    std::wstring wide = Wide(path);
    AwaitedLibrary library;
    // Notices carry just the file name, so the folder is cut off: C:\x\Plugin.dll becomes
    // plugin.dll. Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which
    // keeps the whole name.
    library.baseName = LowerWide(wide.substr(wide.find_last_of(L"\\/") + 1));
    awaited = &library;
    void* loaded = LoadLibraryFile(path, error);
    // Cleared before unregistering, so a notice that still arrives in between finds nothing
    // awaited and returns.
    awaited = nullptr;
    unregisterNotices(cookie);
    if (!loaded) {
        return nullptr;
    }
    // The base is still null when no notice matched, for example because the library was already
    // loaded and the loader had nothing to map.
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
    return loaded;
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

// Replaces each matching slot and returns a line for each one replaced. Failures go into error,
// where several are joined with semicolons; the slots that could be changed stay changed.
std::vector<std::string> InstallHooks(void* library, std::string* error) {
    std::vector<std::string> report;
    auto hooks = Hooks();
    std::string parseError;
    bool read = VisitHookedSlots(
        library, hooks, &parseError, [&](Hook& hook, const Binary::Import& import, void** slot) {
            DWORD old = 0;
            // Import slots commonly lie in read-only memory once bound, so the page is opened for
            // writing and its former protection is restored afterwards. When that fails, done
            // stays false for the slot's hook.
            if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) {
                *error =
                    "VirtualProtect of the import slot of " + std::string(hook.library) + ": " + LastError();
                return;
            }
            *slot = hook.replacement;
            ::VirtualProtect(slot, sizeof(void*), old, &old);
            hook.done = true;
            report.push_back(import.library + "!" + HookName(hook) + " -> simulator");
        });
    // Returns before the check for missing hooks, which would otherwise name each required
    // function although the table was not read at all.
    if (!read) {
        *error = "cannot read the plugin's import table: " + parseError;
        return report;
    }
    for (const auto& hook : hooks) {
        if (!hook.done && hook.required) {
            *error += (error->empty() ? "" : "; ") + std::string(hook.library) + "!" + HookName(hook) +
                      " is not in the plugin's import table";
        }
    }
    return report;
}

void SetDocumentsFolder(const std::string& path) {
    documentsFolder = Wide(path);
    // Windows returns folder paths with backslashes, so a path written with forward slashes is
    // changed to look the same to the plugin.
    for (auto& c : documentsFolder) {
        if (c == L'/') {
            c = L'\\';
        }
    }
}

std::uintptr_t MainModuleBase() {
    // A null name stands for the executable of the process, and its handle is the address it is
    // mapped at.
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

bool LoadSteamModule(std::string* error) {
    std::string exe = ExecutablePath();
    // Keeps everything up to the last separator: C:\sim\run.exe gives C:\sim\steam_api64.dll. With
    // the full path the loader does not search other folders for that file.
    std::string path = exe.substr(0, exe.find_last_of("\\/") + 1) + "steam_api64.dll";
    if (!::LoadLibraryW(Wide(path).c_str())) {
        *error = path + ": " + LastError();
        return false;
    }
    return true;
}

// Gives the name a section of this run really has in the system, prefix included.
std::string RunSectionName(const std::string& sectionName) {
    return Narrow(RunName(Wide(sectionName).c_str()));
}

// This file's own API calls are not hooked, so the prefix is added by hand. The plugin's later
// open call gets the same prefix in SimOpenFileMappingW and so finds this section.
bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error) {
    // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk.
    // The size goes into the low half, with the high half 0.
    HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                             static_cast<DWORD>(table.size()), RunName(Wide(sectionName).c_str()).c_str());
    if (!mapping) {
        *error = "CreateFileMappingW: " + LastError();
        return false;
    }
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, table.size());
    if (!view) {
        *error = "MapViewOfFile: " + LastError();
        return false;
    }
    // The table is copied before the function returns, so the section must be created before the
    // plugin looks for it. Windows removes a section once its last handle and view are gone, which
    // is why neither is closed.
    std::memcpy(view, table.data(), table.size());
    return true; // mapping and view stay open for the rest of the run
}

std::string SectionSuffix() {
    return {};
}

namespace {
// The stand-in game's sections: mapping and view by name.
std::map<std::string, std::pair<HANDLE, void*>> heldSections;
} // namespace

// On Windows an outside section has a single system name, the one asked for.
std::vector<std::string> OutsideSectionNames(const std::string& sectionName) {
    return {sectionName};
}

// Unlike CreateSharedTable this uses the name without the run's prefix. On success mapping and
// view are kept in heldSections until ReleaseOutsideSection; on failure both are given back.
bool HoldOutsideSection(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                        std::string* error) {
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(table.size()), Wide(sectionName).c_str());
    // Creating a name that exists succeeds and opens the existing section; only the last error
    // tells the two apart. It has to be read before another API call replaces it.
    bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping) {
        *error = sectionName + ": CreateFileMappingW: " + LastError();
        return false;
    }
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, table.size());
    if (!view) {
        *error = sectionName + ": MapViewOfFile: " + LastError();
        ::CloseHandle(mapping);
        return false;
    }
    // Only a new section is written. An existing one may be in use by another process, so its
    // bytes are compared and left alone.
    if (!existed) {
        std::memcpy(view, table.data(), table.size());
    } else if (std::memcmp(view, table.data(), table.size()) != 0) {
        // Another stand-in game of a parallel run holds the same table; anything else is not ours.
        *error = sectionName + " exists already with other contents";
        ::UnmapViewOfFile(view);
        ::CloseHandle(mapping);
        return false;
    }
    heldSections[sectionName] = {mapping, view};
    return true;
}

// A name that is not held is ignored, so a repeated release does nothing.
void ReleaseOutsideSection(const std::string& sectionName) {
    auto held = heldSections.find(sectionName);
    if (held != heldSections.end()) {
        ::UnmapViewOfFile(held->second.second);
        ::CloseHandle(held->second.first);
        heldSections.erase(held);
    }
}

// No value means that the section could not be opened; an empty vector means that it was opened
// but its bytes could not be read.
std::optional<std::vector<std::uint8_t>> ReadOutsideSection(const std::string& osName) {
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(osName).c_str());
    if (!mapping) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    // A size of 0 maps the whole section, whose length is not known here. VirtualQuery then gives
    // the size of the region in whole pages: with 4096-byte pages a table of 100 bytes comes back
    // as 4096, so a comparison has to allow for the tail.
    if (void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION region{};
        if (::VirtualQuery(view, &region, sizeof region)) {
            const auto* first = static_cast<const std::uint8_t*>(view);
            bytes.assign(first, first + region.RegionSize);
        }
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return bytes;
}

std::string ExecutablePath() {
    wchar_t buffer[MAX_PATH * 4] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    // The returned length leaves out the terminator, so the string is built from exactly the
    // characters written.
    return Narrow(std::wstring(buffer, length));
}

const char* BuildName() {
    return "windows";
}

// /home/a becomes Z:/home/a, while relative paths and paths with a drive stay unchanged. A
// converted path no longer starts with a slash, so a second conversion does nothing.
std::string HostPath(const std::string& path) {
    // wine maps the Unix file system to drive Z:.
    if (!path.empty() && path[0] == '/') {
        return "Z:" + path;
    }
    return path;
}

void EndProcess(int code) {
    // TerminateProcess discards buffered output, so all C streams are flushed first. It also skips
    // the exit routines of loaded libraries, which ExitProcess would run.
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    ::ExitProcess(static_cast<UINT>(code));
}

// An empty executable means the simulator itself. The result starts as NotStarted, so the early
// returns need to fill in only the detail.
ChildResult RunChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& stdoutPath,
                     const std::string& stderrPath, double timeoutSeconds) {
    ChildResult result;
    // Quotation marks keep an argument with spaces in one piece, and a quotation mark inside gets
    // a backslash in front: a "b" becomes "a \"b\"". The child's command-line split undoes this.
    auto quote = [](const std::wstring& argument) {
        std::wstring quoted = L"\"";
        for (wchar_t c : argument) {
            if (c == L'"') {
                quoted += L'\\';
            }
            quoted += c;
        }
        return quoted + L"\"";
    };
    std::wstring exe = Wide(executable.empty() ? ExecutablePath() : executable);
    // The program comes first because the child's own argument list starts with it, and Parse
    // skips that entry.
    std::wstring commandLine = quote(exe);
    for (const auto& argument : arguments) {
        commandLine += L" " + quote(Wide(argument));
    }
    // TRUE makes the two file handles inheritable. Without it the child could not use them, even
    // though CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Sharing for reading lets the output be looked at while the child is still writing.
    // CREATE_ALWAYS empties what an earlier run left under the same name.
    HANDLE out = ::CreateFileW(Wide(stdoutPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = ::CreateFileW(Wide(stderrPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        result.detail = "cannot create the output files: " + LastError();
        return result;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag CreateProcessW ignores the three standard handles set below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // wine's process start now and then fails with an internal error when the machine is busy (many
    // runs at once); a second try succeeds, and any other failure is reported at once.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not c_str().
        started = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   Wide(directory).c_str(), &startup, &process);
        if (started || ::GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
        ::Sleep(200);
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        result.detail = "CreateProcessW: " + LastError();
        return result;
    }
    ::CloseHandle(process.hThread);
    // The wait takes milliseconds: 2.5 seconds become 2500.
    DWORD wait = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds * 1000));
    // Termination only starts the end of the process, so a second wait of up to 10 seconds gives
    // it time to let go of its files. The 9 is not passed on; the caller sees TimedOut.
    if (wait != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 9);
        ::WaitForSingleObject(process.hProcess, 10000);
        ::CloseHandle(process.hProcess);
        result.how = ChildResult::How::TimedOut;
        result.detail = "killed after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
        return result;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    // An unhandled exception ends a process with the exception's number as its exit code, and
    // error numbers start at 0xC0000000. An access violation, 0xC0000005, is therefore reported as
    // Crashed, an exit code of 2 as Exited.
    if (code >= 0xC0000000u) {
        char text[64];
        std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
        result.how = ChildResult::How::Crashed;
        result.code = code;
        result.detail = text;
    } else {
        result.how = ChildResult::How::Exited;
        result.code = code;
    }
    return result;
}

// Nothing to do here: Windows drops a section when the last process using it ends.
void RemoveSections(const std::vector<std::string>&) {}

} // namespace Sim::Os

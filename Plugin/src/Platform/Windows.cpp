#include "Platform/Platform.h"
#include "Platform/ModuleName.h"
#include "Platform/ReadLoop.h"
#include "Platform/WindowsErrors.h"

// windows.h comes first: the other headers build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

// Imported by ordinal 2 from xinput1_4.dll (see the import library made from xinput1_4.def).
struct ZephyrunXInputState;
extern "C" __declspec(dllimport) DWORD WINAPI XInputGetState(DWORD userIndex, ZephyrunXInputState* state);

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace Platform {

namespace {
DWORD WINAPI ThreadEntry(LPVOID parameter) {
    auto routine = reinterpret_cast<ThreadRoutine>(parameter);
    return routine(nullptr);
}
} // namespace

void StartThread(ThreadRoutine routine) {
    // Only the routine travels through the parameter; the routine itself gets null.
    HANDLE thread = ::CreateThread(nullptr, 0, ThreadEntry, reinterpret_cast<LPVOID>(routine), 0, nullptr);
    // Nobody waits for the thread: closing the handle does not stop it, keeping it would leak it.
    if (thread) {
        ::CloseHandle(thread);
    }
}

void SleepMilliseconds(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::int16_t KeyState(int virtualKey) {
    return static_cast<std::int16_t>(::GetKeyState(virtualKey));
}

std::uint32_t GamepadGetState(std::uint32_t userIndex, GamepadState* state) {
    return ::XInputGetState(userIndex, reinterpret_cast<ZephyrunXInputState*>(state));
}

namespace {
std::uint64_t Join(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// One look at the open file: its size and times, each a plain query (GetFileInformationByHandle
// also asks for the volume's serial number, the dearest part of it, under wine 0.25 ms a call).
// The file index is left out: the handle's file cannot change between the looks.
bool Look(HANDLE file, FileStamp& stamp) {
    LARGE_INTEGER size{};
    FILETIME created{}, written{};
    if (!::GetFileSizeEx(file, &size) || !::GetFileTime(file, &created, nullptr, &written)) {
        return false;
    }
    stamp = {static_cast<std::uint64_t>(size.QuadPart), Join(written.dwHighDateTime, written.dwLowDateTime),
             Join(created.dwHighDateTime, created.dwLowDateTime), 0};
    return true;
}

FileRead FailureOfError(DWORD error) {
    FileRead result;
    result.status = ReadStatusOfWindowsError(error);
    result.detail = WindowsErrorWords(error);
    return result;
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { ::CloseHandle(handle); }
};
} // namespace

std::uint64_t FileSystemNow() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Join(now.dwHighDateTime, now.dwLowDateTime);
}

std::uint64_t FileTimeUnitsPerSecond() {
    return 10'000'000; // FILETIME counts 100 ns
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadSmallFile(path, maxBytes, {});
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, const std::function<void()>& betweenLooks) {
    FileRead result;
    // The attributes of what stands at the path itself: a link is not followed here.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FailureOfError(::GetLastError());
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        result.status = FileReadStatus::NotAFile;
        result.detail = "a folder";
        return result;
    }
    // Every sharing mode: the plugin never stands in the way of an editor saving the file, in place
    // or by replacing it (which needs FILE_SHARE_DELETE).
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The path holds a link (seen above) whose target is not there.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && ReadStatusOfWindowsError(error) == FileReadStatus::Missing) {
            result.detail = "a link to a file that does not exist";
            return result;
        }
        return FailureOfError(error);
    }
    const HandleCloser closer{file};
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        result.status = FileReadStatus::NotAFile;
        result.detail = "a device";
        return result;
    }
    result.readAt = FileSystemNow();
    if (!Look(file, result.before)) {
        return FailureOfError(::GetLastError());
    }
    const auto readSome = [&](char* data, std::size_t room) {
        DWORD n = 0;
        return ::ReadFile(file, data, static_cast<DWORD>(room), &n, nullptr) ? static_cast<long long>(n) : -1LL;
    };
    const auto stamp = [&](FileStamp& after) { return Look(file, after); };
    return ReadStamped(std::move(result), maxBytes, readSome, stamp, [] { return FailureOfError(::GetLastError()); },
                       betweenLooks);
}

namespace {
FileWrite WriteFailure(DWORD error) {
    const FileWriteStatus status = WriteStatusOfWindowsError(error);
    return {status == FileWriteStatus::Exists ? FileWriteStatus::Failed : status,
            status == FileWriteStatus::Failed || status == FileWriteStatus::Exists ? WindowsErrorWords(error) : std::string()};
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool Taken(DWORD error) {
    return WriteStatusOfWindowsError(error) == FileWriteStatus::Exists;
}

// Whether anything stands at the path itself, a link to nothing included (as far as the system lets
// it be seen: wine shows no link to nothing, whose link call below refuses it all the same).
bool SomethingAt(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           ReadStatusOfWindowsError(::GetLastError()) != FileReadStatus::Missing;
}

// Puts the file beside at the path without replacing anything: a hard link (which, unlike a move,
// fails under wine too where a link to nothing stands), or where no hard link can be made (FAT,
// exFAT, some network shares) a move without replacing, after a look at the path itself.
DWORD PutAtPath(const std::wstring& beside, const std::wstring& path) {
    if (::CreateHardLinkW(path.c_str(), beside.c_str(), nullptr)) {
        return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    if (Taken(error)) {
        return error;
    }
    if (SomethingAt(path)) {
        return ERROR_FILE_EXISTS;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails where anything stands at the path.
    return ::MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : ::GetLastError();
}
} // namespace

FileWrite WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::uint64_t modified) {
    // The first free name of a series: unique among the processes and threads racing for the path,
    // since each name is made only where none stands.
    std::wstring beside;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    for (unsigned serial = 0; serial < besideNames; ++serial) {
        beside = path.native() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial) + L".new";
        file = ::CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            break;
        }
        error = ::GetLastError();
        if (!Taken(error)) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return WriteFailure(error);
    }
    // Set after the writes, which would otherwise stamp their own time.
    const FILETIME time{static_cast<DWORD>(modified), static_cast<DWORD>(modified >> 32)};
    const bool whole = WriteAll(file, bytes) && (modified == 0 || ::SetFileTime(file, nullptr, nullptr, &time)) &&
                       ::FlushFileBuffers(file);
    const DWORD writeError = ::GetLastError();
    if (!::CloseHandle(file) || !whole) {
        error = whole ? ::GetLastError() : writeError;
        ::DeleteFileW(beside.c_str());
        return WriteFailure(error);
    }
    error = PutAtPath(beside, path.native());
    // After a move the name beside is gone already.
    ::DeleteFileW(beside.c_str());
    if (error != ERROR_SUCCESS) {
        return Taken(error) ? FileWrite{FileWriteStatus::Exists, {}} : WriteFailure(error);
    }
    return {FileWriteStatus::Written, {}};
}

std::filesystem::path DocumentsFolder() {
    PWSTR path = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)) && path) {
        result = std::filesystem::path(path);
    }
    ::CoTaskMemFree(path);
    return result;
}

namespace {
// A module's whole file name, however long: a path longer than MAX_PATH is not cut short. (wine 8
// loads no module from a path of MAX_PATH or more, \\?\ or not: the growth is held by unit tests
// against a stand-in for this call.)
std::wstring ModuleFileName(HMODULE module, std::size_t firstBuffer) {
    return ReadModuleName<wchar_t>(firstBuffer, [module](wchar_t* buffer, std::size_t room) -> std::size_t {
        return ::GetModuleFileNameW(module, buffer, static_cast<DWORD>(room));
    });
}
} // namespace

std::filesystem::path MainModulePath() {
    return MainModulePath(MAX_PATH);
}

std::filesystem::path MainModulePath(std::size_t firstBuffer) {
    return ModuleFileName(nullptr, firstBuffer);
}

std::uintptr_t ModuleBase(const std::filesystem::path& path) {
    if (path.empty()) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(path.c_str()));
}

std::optional<ImageExtent> ModuleImage(std::uintptr_t base) {
    // The headers of a loaded module are mapped at its base.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
    if (nt->Signature != IMAGE_NT_SIGNATURE) {
        return std::nullopt;
    }
    return ImageExtent{nt->OptionalHeader.SizeOfHeaders, nt->OptionalHeader.SizeOfImage};
}

bool IsModuleLoaded(const wchar_t* name) {
    return ::GetModuleHandleW(name) != nullptr;
}

std::optional<std::string> ProductVersion(const std::filesystem::path& modulePath) {
    const wchar_t* widePath = modulePath.c_str();
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(widePath, &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<std::byte> block(size);
    if (!::GetFileVersionInfoW(widePath, 0, size, block.data())) {
        return std::nullopt;
    }
    void* value = nullptr;
    UINT valueLength = 0;
    if (!::VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value,
                          &valueLength) ||
        !value || valueLength == 0) {
        return std::nullopt;
    }
    // The executable's own bytes: the text ends at its terminator or at the length the resource
    // gives, whichever comes first, so a value without a terminator is not read past its end.
    const auto* text = static_cast<const wchar_t*>(value);
    return WideToUtf8(std::wstring_view(text, ::wcsnlen(text, valueLength)));
}

bool OpenSection(const std::wstring& name, Section& section) {
    section.handle = ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name.c_str());
    return section.handle != nullptr;
}

bool CreateSection(const std::wstring& name, std::uint64_t size, Section& section) {
    section.handle =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                             static_cast<DWORD>(size), name.c_str());
    return section.handle != nullptr;
}

bool MapSection(Section& section, std::uint64_t size) {
    if (!section.handle || size > SIZE_MAX) {
        return false;
    }
    section.view =
        ::MapViewOfFile(section.handle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(size));
    return section.view != nullptr;
}

void CloseSection(Section& section) {
    if (section.view) {
        ::UnmapViewOfFile(section.view);
    }
    if (section.handle) {
        ::CloseHandle(section.handle);
    }
    section = {};
}

// A named section ends with its last handle.
void RemoveSection(const std::wstring&) {}

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
    if (text.empty()) {
        return std::wstring();
    }
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          result.data(), length);
    return result;
}

std::optional<std::string> WideToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return std::string();
    }
    int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                       static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          result.data(), length, nullptr, nullptr);
    return result;
}

std::wstring OwnFileName() {
    std::wstring path = ModuleFileName(reinterpret_cast<HMODULE>(&__ImageBase), MAX_PATH);
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void FatalMessageAndExit(const std::wstring& title, const std::wstring& text) {
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK);
    ::TerminateProcess(::GetCurrentProcess(), 1);
    // TerminateProcess on the own process does not return; this keeps the promise if it ever did.
    ::ExitProcess(1);
}

} // namespace Platform

// The simulator on Windows (and under wine): CreateProcess, named file mappings, the wide
// command line and file names.

#include "Os.h"
#include "WindowsText.h"

// windows.h first: the others build on it.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>

namespace Sim::Os {

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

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

std::string LastError() {
    return "error " + std::to_string(::GetLastError());
}

namespace {

// Every name the plugin gives a section gets this run's prefix, so that it neither reaches the
// section of a game running beside the run nor shows its own under the game's name. Every module
// of the run (and the simulator's own section made beforehand) shares the prefix.
const std::wstring& RunPrefix() {
    static const std::wstring prefix = [] {
        FILETIME created{}, exited{}, kernel{}, user{};
        ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
        unsigned long long start =
            (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        return L"zephyrun-sim." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(start) +
               L".";
    }();
    return prefix;
}

} // namespace

std::wstring RunName(LPCWSTR name) {
    return RunPrefix() + name;
}

std::vector<std::string> Arguments(int, char**) {
    // The narrow argv of the C run-time holds the command line in the ANSI code page.
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            arguments.push_back(Narrow(wide[i]));
        }
        ::LocalFree(wide);
    }
    return arguments;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

namespace {
HANDLE heldFile = INVALID_HANDLE_VALUE;
}

bool HoldFile(const std::string& path) {
    ReleaseFile();
    heldFile = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return heldFile != INVALID_HANDLE_VALUE;
}

void ReleaseFile() {
    if (heldFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(heldFile);
        heldFile = INVALID_HANDLE_VALUE;
    }
}

bool MakePipe(const std::string&) {
    return false;
}

std::string NarrowEncoding() {
    return "ANSI code page " + std::to_string(::GetACP());
}

std::string RunSectionName(const std::string& sectionName) {
    return Narrow(RunName(Wide(sectionName).c_str()));
}

bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error) {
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

std::vector<std::string> OutsideSectionNames(const std::string& sectionName) {
    return {sectionName};
}

bool HoldOutsideSection(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                        std::string* error) {
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(table.size()), Wide(sectionName).c_str());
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

void ReleaseOutsideSection(const std::string& sectionName) {
    auto held = heldSections.find(sectionName);
    if (held != heldSections.end()) {
        ::UnmapViewOfFile(held->second.second);
        ::CloseHandle(held->second.first);
        heldSections.erase(held);
    }
}

std::optional<std::vector<std::uint8_t>> ReadOutsideSection(const std::string& osName) {
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(osName).c_str());
    if (!mapping) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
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
    return Narrow(std::wstring(buffer, length));
}

const char* BuildName() {
    return "windows";
}

std::string HostPath(const std::string& path) {
    // wine maps the Unix file system to drive Z:.
    if (!path.empty() && path[0] == '/') {
        return "Z:" + path;
    }
    return path;
}

void EndProcess(int code) {
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    ::ExitProcess(static_cast<UINT>(code));
}

namespace {

std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    for (wchar_t c : argument) {
        if (c == L'"') {
            quoted += L'\\';
        }
        quoted += c;
    }
    return quoted + L"\"";
}

HANDLE CreateOutputFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// wine's process start now and then fails with an internal error when the machine is busy (many
// runs at once); a second try succeeds, and any other failure is reported at once.
bool StartProcess(const std::wstring& exe, std::wstring commandLine, const std::string& directory, HANDLE out,
                  HANDLE err, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3; ++attempt) {
        started = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   Wide(directory).c_str(), &startup, &process);
        if (started || ::GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
        ::Sleep(200);
    }
    return started != FALSE;
}

// How the started child ended: exited, crashed (an exception code) or killed at the timeout.
ChildResult AwaitChild(HANDLE process, double timeoutSeconds) {
    ChildResult result;
    DWORD wait = ::WaitForSingleObject(process, static_cast<DWORD>(timeoutSeconds * 1000));
    if (wait != WAIT_OBJECT_0) {
        ::TerminateProcess(process, 9);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
        result.how = ChildResult::How::TimedOut;
        result.detail = "killed after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
        return result;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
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

} // namespace

ChildResult RunChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& stdoutPath,
                     const std::string& stderrPath, double timeoutSeconds) {
    ChildResult result;
    std::wstring exe = Wide(executable.empty() ? ExecutablePath() : executable);
    std::wstring commandLine = Quoted(exe);
    for (const auto& argument : arguments) {
        commandLine += L" " + Quoted(Wide(argument));
    }
    // A child inherits every inheritable handle the parent holds as it starts: runs started by
    // threads at once would each take the others' output files too, and keep them open after
    // those ended (a later run of that name then cannot make them). One start at a time, each
    // with only its own two handles open.
    static std::mutex starting;
    std::unique_lock lock(starting);
    HANDLE out = CreateOutputFile(stdoutPath);
    HANDLE err = CreateOutputFile(stderrPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        result.detail = "cannot create the output files: " + LastError();
        if (out != INVALID_HANDLE_VALUE) {
            ::CloseHandle(out);
        }
        if (err != INVALID_HANDLE_VALUE) {
            ::CloseHandle(err);
        }
        return result;
    }
    PROCESS_INFORMATION process{};
    const bool started = StartProcess(exe, commandLine, directory, out, err, process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    lock.unlock();
    if (!started) {
        result.detail = "CreateProcessW: " + LastError();
        return result;
    }
    ::CloseHandle(process.hThread);
    return AwaitChild(process.hProcess, timeoutSeconds);
}

void RemoveSections(const std::vector<std::string>&) {}

void OpenInBrowser(const std::string& path) {
    ::ShellExecuteW(nullptr, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace Sim::Os

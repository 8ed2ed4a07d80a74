// The simulator on Windows (and under wine): LoadLibrary, the plugin's import table pointed at the
// simulator's lockstep functions, CreateProcess, named file mappings.

#include "BinaryFile.h"
#include "Lockstep.h"
#include "Os.h"

// windows.h first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace Sim::Os {

namespace {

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
        return ::SHGetKnownFolderPath(id, flags, token, path);
    }
    // The caller frees the text with CoTaskMemFree, as with the real function.
    std::size_t bytes = (documentsFolder.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<PWSTR>(::CoTaskMemAlloc(bytes));
    if (!copy) {
        *path = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, documentsFolder.c_str(), bytes);
    *path = copy;
    return S_OK;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

struct Hook {
    const char* library;
    const char* name;
    int ordinal;
    void* replacement;
    bool done;
};

} // namespace

void* LoadLibraryFile(const std::string& path, std::string* error) {
    HMODULE library = ::LoadLibraryW(Wide(path).c_str());
    if (!library && error) {
        *error = "LoadLibraryW: " + LastError();
    }
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

std::vector<std::string> InstallHooks(void* library, std::string* error) {
    std::vector<std::string> report;
    auto* base = static_cast<std::uint8_t*>(library);
    std::string parseError;
    auto image = Binary::ParseMappedPe(base, &parseError);
    if (!image) {
        *error = "cannot read the plugin's import table: " + parseError;
        return report;
    }
    Hook hooks[] = {
        {"kernel32.dll", "Sleep", -1, reinterpret_cast<void*>(&SimSleep), false},
        {"user32.dll", "GetKeyState", -1, reinterpret_cast<void*>(&SimGetKeyState), false},
        {"xinput1_4.dll", nullptr, 2, reinterpret_cast<void*>(&SimXInputGetState), false},
        {"shell32.dll", "SHGetKnownFolderPath", -1, reinterpret_cast<void*>(&SimKnownFolderPath), false},
    };
    for (const auto& import : image->imports) {
        for (auto& hook : hooks) {
            bool same = Lower(import.library) == hook.library &&
                        (hook.name ? import.name == hook.name : import.ordinal == hook.ordinal);
            if (!same) {
                continue;
            }
            auto* slot = reinterpret_cast<void**>(base + import.slotAddress);
            DWORD old = 0;
            if (!::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) {
                *error =
                    "VirtualProtect of the import slot of " + std::string(hook.library) + ": " + LastError();
                continue;
            }
            *slot = hook.replacement;
            ::VirtualProtect(slot, sizeof(void*), old, &old);
            hook.done = true;
            report.push_back(import.library + "!" +
                             (hook.name ? std::string(hook.name) : "#" + std::to_string(hook.ordinal)) +
                             " -> simulator");
        }
    }
    for (const auto& hook : hooks) {
        if (!hook.done) {
            std::string what = std::string(hook.library) + "!" +
                               (hook.name ? std::string(hook.name) : "#" + std::to_string(hook.ordinal));
            *error += (error->empty() ? "" : "; ") + what + " is not in the plugin's import table";
        }
    }
    return report;
}

void SetDocumentsFolder(const std::string& path) {
    documentsFolder = Wide(path);
    for (auto& c : documentsFolder) {
        if (c == L'/') {
            c = L'\\';
        }
    }
}

std::uintptr_t MainModuleBase() {
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

bool LoadSteamModule(std::string* error) {
    std::string exe = ExecutablePath();
    std::string path = exe.substr(0, exe.find_last_of("\\/") + 1) + "steam_api64.dll";
    if (!::LoadLibraryW(Wide(path).c_str())) {
        *error = path + ": " + LastError();
        return false;
    }
    return true;
}

bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error) {
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(table.size()), Wide(sectionName).c_str());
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

std::string ExecutablePath() {
    wchar_t buffer[MAX_PATH * 4] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return Narrow(std::wstring(buffer, length));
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

ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& directory,
                     const std::string& stdoutPath, const std::string& stderrPath, double timeoutSeconds) {
    ChildResult result;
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
    std::wstring exe = Wide(ExecutablePath());
    std::wstring commandLine = quote(exe);
    for (const auto& argument : arguments) {
        commandLine += L" " + quote(Wide(argument));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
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
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    BOOL started = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    Wide(directory).c_str(), &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        result.detail = "CreateProcessW: " + LastError();
        return result;
    }
    ::CloseHandle(process.hThread);
    DWORD wait = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds * 1000));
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

void RemoveSections(const std::vector<std::string>&) {}

} // namespace Sim::Os

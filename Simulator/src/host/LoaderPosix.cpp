// The stand-in host's loader on Linux: dlopen; the plugin's weak lockstep references bind to the
// executable's own definitions, and XDG_DOCUMENTS_DIR names its Documents folder.

#include "Loader.h"

#include "Lockstep.h"
#include "Os.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

// The plugin's weak references bind to these: the executable exports them (see exports.list).
extern "C" {
__attribute__((visibility("default"))) void Sleep(std::uint32_t milliseconds) {
    Sim::Lockstep::OnSleep(milliseconds);
}
__attribute__((visibility("default"))) std::int16_t GetKeyState(int virtualKey) {
    return Sim::Lockstep::OnGetKeyState(virtualKey);
}
__attribute__((visibility("default"))) std::uint32_t XInputGetState(std::uint32_t userIndex, void* state) {
    return Sim::Lockstep::OnXInputGetState(userIndex, state);
}
}

namespace Sim::Loader {

void* LoadLibraryFile(const std::string& path, std::string* error) {
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* text = ::dlerror();
        *error = path.substr(path.find_last_of('/') + 1) + " cannot be loaded: " +
                 DlopenFailure(text ? text : "dlopen failed");
    }
    return library;
}

void* FindSymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

std::vector<std::string> InstallHooks(void*, std::string*) {
    return {"Sleep, GetKeyState, XInputGetState: defined by the executable; XDG_DOCUMENTS_DIR set"};
}

void* LoadHookedLibrary(const std::string& path, std::vector<std::string>* report, std::string* problem,
                        std::string* error) {
    void* library = LoadLibraryFile(path, error);
    if (library) {
        *report = InstallHooks(library, problem);
    }
    return library;
}

void SetDocumentsFolder(const std::string& path) {
    ::setenv("XDG_DOCUMENTS_DIR", path.c_str(), 1);
}

std::uintptr_t MainModuleBase() {
    // The first entry is the main program; a fixed-address one starts at its first segment.
    std::uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* out = static_cast<std::uintptr_t*>(data);
            *out = info->dlpi_addr;
            if (*out == 0) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        *out = info->dlpi_phdr[i].p_vaddr & ~static_cast<std::uintptr_t>(0xFFF);
                        break;
                    }
                }
            }
            return 1;
        },
        &base);
    return base;
}

bool LoadSteamModule(std::string* error) {
    std::string exe = Os::ExecutablePath();
    std::string path = exe.substr(0, exe.find_last_of('/') + 1) + "steam_api64.so";
    if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        const char* text = ::dlerror();
        *error = text ? text : path;
        return false;
    }
    return true;
}

} // namespace Sim::Loader

// A small plugin written from the binary contract alone, used to test the simulator itself: it
// loads like the real plugin (version record, load interface, listener, menu sink, worker thread
// sleeping each pass) and does a few visible things each pass. Some keys make it misbehave on
// purpose, so the simulator's hang and crash reports can be tested:
//   T: console line; H: never sleeps again; C: crashes; Q: ends the process with code 7.

#include "../AddressLibraryDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
// windows.h first: the others build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
extern "C" __declspec(dllimport) DWORD WINAPI XInputGetState(DWORD userIndex, void* state);
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#include <link.h>
extern "C" {
// Weak, so the library links although nothing here defines these functions. The process that loads
// it has to supply them: an unresolved one is null, and calling it crashes.
__attribute__((weak)) void Sleep(std::uint32_t milliseconds);
__attribute__((weak)) std::int16_t GetKeyState(int virtualKey);
__attribute__((weak)) std::uint32_t XInputGetState(std::uint32_t userIndex, void* state);
}
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct GameString {
    const void* entry = nullptr;
};

using RunConsoleCommandFn = void (*)(void*, const char*);
using MakeGameStringFn = void (*)(GameString*, const char*, std::uint32_t);
using ReleaseGameStringFn = void (*)(GameString*);
using FindFormFn = void* (*)(const GameString*);
using IsMenuOpenFn = bool (*)(void*, const GameString*);
using AddSinkFn = void (*)(void*, void*);
using ActorValueTableFn = void* (*)();

// Addresses inside the host program, filled in once by Bind. The two slots point to pointer
// variables, not to the objects, so they are dereferenced anew at each use and see a player or
// manager that appears later.
struct Bindings {
    RunConsoleCommandFn console = nullptr;
    MakeGameStringFn makeString = nullptr;
    ReleaseGameStringFn releaseString = nullptr;
    FindFormFn findForm = nullptr;
    void** playerSlot = nullptr;
    void** menuManagerSlot = nullptr;
    IsMenuOpenFn isMenuOpen = nullptr;
    AddSinkFn addSink = nullptr;
    ActorValueTableFn actorValueTable = nullptr;
} game;

[[noreturn]] void Fatal(const std::string& message) {
    std::printf("probe: fatal: %s\n", message.c_str());
    // _Exit flushes no stdio buffers, so without this the message could be lost.
    std::fflush(stdout);
    std::_Exit(1);
}

std::uintptr_t Base() {
#ifdef _WIN32
    return reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
#else
    std::uintptr_t base = 0;
    // The main program is reported first, and returning 1 stops the walk there. Its load address
    // is what the library's offsets are added to.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            *static_cast<std::uintptr_t*>(data) = info->dlpi_addr;
            return 1;
        },
        &base);
    return base;
#endif
}

bool Steam() {
#ifdef _WIN32
    return ::GetModuleHandleW(L"steam_api64") != nullptr;
#else
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            // Compares the last 14 characters, the length of "steam_api64.so", so the folder in
            // front does not matter. Returning 0 lets the walk go on to the next module.
            if (name.size() >= 14 && name.compare(name.size() - 14, 14, "steam_api64.so") == 0) {
                *static_cast<bool*>(data) = true;
            }
            return 0;
        },
        &found);
    return found;
#endif
}

void Bind() {
    // The path is relative to the working directory. With the Steam module loaded the name ends in
    // "-0.bin", otherwise in "-0-1.bin".
    std::string path = std::string("Data/SFSE/Plugins/versionlib-1-14-74-0") + (Steam() ? "" : "-1") + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Fatal("no address library " + path);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto decoded = SimTest::Decode(bytes);
    if (!decoded.error.empty()) {
        Fatal(decoded.error);
    }
    std::uintptr_t base = Base();
    // Turns an ID into an address by adding its offset to the base of the main program. An unknown
    // ID ends the process in Fatal, so no binding is left null.
    auto find = [&](std::uint64_t id) -> std::uintptr_t {
        for (const auto& [entryId, offset] : decoded.table) {
            if (entryId == id) {
                return base + offset;
            }
        }
        Fatal("no ID " + std::to_string(id));
    };
    game.console = reinterpret_cast<RunConsoleCommandFn>(find(166307));
    game.makeString = reinterpret_cast<MakeGameStringFn>(find(198219));
    game.releaseString = reinterpret_cast<ReleaseGameStringFn>(find(36754));
    game.findForm = reinterpret_cast<FindFormFn>(find(86123));
    game.playerSlot = reinterpret_cast<void**>(find(865059));
    game.menuManagerSlot = reinterpret_cast<void**>(find(878339));
    game.isMenuOpen = reinterpret_cast<IsMenuOpenFn>(find(1870208));
    game.addSink = reinterpret_cast<AddSinkFn>(find(34452));
    game.actorValueTable = reinterpret_cast<ActorValueTableFn>(find(36266));
}

// Runs Bind while the library is being loaded, before SFSEPlugin_Load can be called. A missing or
// unreadable address library therefore ends the process with code 1 at that point.
const bool bound = [] {
    Bind();
    return true;
}();

std::filesystem::path LogPath() {
    std::filesystem::path documents;
#ifdef _WIN32
    PWSTR folder = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &folder)) && folder) {
        documents = folder;
    }
    ::CoTaskMemFree(folder);
#else
    // Without the variable the path stays relative, and the log lands below the working directory.
    if (const char* folder = std::getenv("XDG_DOCUMENTS_DIR")) {
        documents = folder;
    }
#endif
    return documents / "My Games" / "Starfield" / "SFSE" / "Logs" / "Zephyrun.log";
}

void Log(const std::string& message) {
    // Opened at the first call, which creates the folders and empties an old log. SFSEPlugin_Load
    // writes its lines before it starts the worker, so the two threads do not write at the same
    // time.
    static std::ofstream file = [] {
        auto path = LogPath();
        std::filesystem::create_directories(path.parent_path());
        return std::ofstream(path, std::ios::binary | std::ios::trunc);
    }();
    file << "[01/01/25 00:00:00][info](Probe.cpp:1) " << message << "\r\n";
    // Flushed line by line, so the log is complete up to the moment when a key makes the probe
    // crash or exit.
    file.flush();
}

void Console(const std::string& line) {
    game.console(nullptr, line.c_str());
}

std::string Text(const GameString& slot) {
    const auto* entry = static_cast<const std::uint8_t*>(slot.entry);
    // While bit 2 of byte 20 is set, the entry only refers to another one, whose address is at
    // offset 8. In the final entry the same offset holds the length, and the characters begin at
    // 24. A null entry gives an empty text.
    while (entry && (entry[20] & 2)) {
        std::memcpy(&entry, entry + 8, sizeof entry);
    }
    if (!entry) {
        return {};
    }
    std::uint32_t length = 0;
    std::memcpy(&length, entry + 8, 4);
    return std::string(reinterpret_cast<const char*>(entry + 24), length);
}

struct Event {
    GameString name;
    bool opening;
};

// Stands in for a C++ object with virtual functions: its first and only field is the pointer to a
// hand-made table.
struct Sink {
    void* const* vtable;
};
void DestroySink(Sink*) {}
// The console is no function to call from a menu handler: the events seen are sent by the next pass.
std::mutex menuLinesMutex;
std::vector<std::string> menuLines;

// The sink itself comes first, as `this` would in a virtual call. The text is copied here, so
// nothing of the event is needed after the return.
std::uint32_t OnMenu(Sink*, const Event* event, void*) {
    std::lock_guard lock(menuLinesMutex);
    menuLines.push_back("probe: menu " + Text(event->name) + (event->opening ? " opening" : " closing"));
    return 0;
}
// The order is the contract: the destructor in slot 0, the event handler in slot 1. The sink is
// registered by address, so both it and the table have to last as long as the library.
void* const sinkVtable[] = {reinterpret_cast<void*>(&DestroySink), reinterpret_cast<void*>(&OnMenu)};
Sink sink{sinkVtable};

struct Message {
    const char* sender;
    std::uint32_t type;
    std::uint32_t dataLen;
    void* data;
};

void OnMessage(Message* message) {
    if (message->type != 0) {
        return;
    }
    auto* manager = static_cast<std::uint8_t*>(*game.menuManagerSlot);
    // The event source lies 16 bytes into the manager. Without a manager null is passed on, not
    // the meaningless address 16.
    game.addSink(manager ? manager + 16 : nullptr, &sink);
}

bool KeyDown(int key) {
    // The top bit means that the key is down. The lowest bit is the toggle state and must not
    // count.
    return (::GetKeyState(key) & 0x8000) != 0;
}

void Pass(int pass) {
    {
        // Sending and clearing happen under one lock, so an event from another thread is neither
        // lost nor sent twice.
        std::lock_guard lock(menuLinesMutex);
        for (const std::string& line : menuLines) {
            Console(line);
        }
        menuLines.clear();
    }
    Console("probe: pass " + std::to_string(pass));
    if (KeyDown('T')) {
        Console("probe: T");
    }
    if (KeyDown('C')) {
        // volatile keeps the compiler from dropping the write through the null pointer, which is
        // meant to crash.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (KeyDown('Q')) {
        std::fflush(stdout);
        std::_Exit(7);
    }
    if (KeyDown('H')) {
        // Waits through the standard library and never returns to Worker, so its ::Sleep call is
        // not reached again.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    std::uint8_t pad[16] = {};
    // 0 means that a pad is connected. The state begins with a 4-byte packet number, and the 16
    // button bits follow at offset 4, with 0x0200 for the right shoulder.
    if (::XInputGetState(0, pad) == 0) {
        std::uint16_t buttons = 0;
        std::memcpy(&buttons, pad + 4, 2);
        if (buttons & 0x0200) {
            Console("probe: RB");
        }
    }
    GameString hud;
    game.makeString(&hud, "HUDMenu", 0);
    bool hudOpen = game.isMenuOpen(*game.menuManagerSlot, &hud);
    game.releaseString(&hud);
    // Ends the pass early, so without the HUD there is no change of speed, and the command of pass
    // 3 is not sent either.
    if (!hudOpen) {
        Log("no HUD");
        return;
    }
    GameString walk;
    game.makeString(&walk, "SPWalkState", 0);
    auto* global = static_cast<std::uint8_t*>(game.findForm(&walk));
    game.releaseString(&walk);
    // The byte at 46 has to be 10 before the four bytes at 72 are read as a float, and a global
    // that was not found is null. A value of 10.0 stays silent, 100.0 is reported.
    if (global && global[46] == 10) {
        float value = 0;
        std::memcpy(&value, global + 72, 4);
        if (value >= 100.0f) {
            Console("probe: sprinting");
        }
    }
    auto* player = static_cast<std::uint8_t*>(*game.playerSlot);
    if (player) {
        auto* table = static_cast<std::uint8_t*>(game.actorValueTable());
        const void* speed = nullptr;
        std::memcpy(&speed, table + 624, sizeof speed);
        // The values are an object inside the player with its own function table, so its address,
        // not the player's, is the first argument. Slot 3 reads and slot 10 writes. Each pass adds
        // 1, so 100 becomes 101 and then 102.
        void* values = player + 112;
        void* const* vtable = *static_cast<void* const**>(values);
        auto get = reinterpret_cast<float (*)(void*, const void*)>(vtable[3]);
        auto set = reinterpret_cast<void (*)(void*, const void*, float)>(vtable[10]);
        set(values, speed, get(values, speed) + 1.0f);
    }
    if (pass == 3) {
        Console("cgf \"zzZephyrun.StartManager\"");
    }
}

// Sleeps before each pass, the first one included, and never returns.
void Worker() {
    Log("Main Start");
    for (int pass = 1;; ++pass) {
        ::Sleep(50);
        Pass(pass);
    }
}

// Read by position, so the order and types of the fields must match what the host passes.
struct LoadInterface {
    std::uint32_t hostVersion, runtimeVersion, interfaceVersion, reserved;
    void* (*query)(std::uint32_t);
    std::uint32_t (*handle)();
    const void* (*info)(const char*);
};

struct Messaging {
    std::uint32_t version, reserved;
    bool (*registerListener)(std::uint32_t, const char*, void (*)(Message*));
};

} // namespace

struct ProbeVersionRecord {
    std::uint32_t layout;
    std::uint32_t version;
    char name[256];
    char author[256];
    std::uint32_t addressIndependence;
    std::uint32_t structureIndependence;
    std::uint32_t compatible[16];
    std::uint32_t minimumHost;
    std::uint32_t reserved[2];
};
// 4 + 4 + 256 + 256 + 4 + 4 + 64 + 4 + 8 = 604. A changed field or unexpected padding stops the
// build here.
static_assert(sizeof(ProbeVersionRecord) == 604);

PROBE_EXPORT const ProbeVersionRecord SFSEPlugin_Version = {
    1, 0x01000000, "ZephyrunProbe", "the simulator's tests", 0, 0, {0x010E04A0}, 0, {0, 0}};

PROBE_EXPORT bool SFSEPlugin_Load(const LoadInterface* host) {
    // The version is logged in decimal: 0x010E04A0 appears as 17695904.
    Log("probe loaded, runtime " + std::to_string(host->runtimeVersion));
    Messaging* messaging = nullptr;
    for (std::uint32_t id = 1; id <= 4; ++id) {
        void* found = host->query(id);
        if (id == 1) {
            messaging = static_cast<Messaging*>(found);
        }
    }
    // The null check comes first, so a host without the messaging interface is handled like one
    // that refuses the listener.
    if (!messaging || !messaging->registerListener(host->handle(), "SFSE", &OnMessage)) {
        Log("listener refused");
        // Handle 13 asks for the mistake a host must catch: a worker started all the same.
        if (host->handle() == 13) {
            std::thread(Worker).detach();
        }
        return false;
    }
    // Detached because Worker never ends: destroying a std::thread that is still joinable would
    // terminate the process.
    std::thread(Worker).detach();
    return true;
}

/*
 * Plays the host side of a plugin's load handshake and records each step for the run's report.
 * Configure stores the scenario and raises interface versions, and LoadInterface hands out a table
 * of function pointers. Through that table the plugin queries interfaces, and through the
 * messaging interface it registers listeners, which DispatchMessages later calls. The scenario and
 * the listener list live in one shared state, while the interface tables are plain globals.
 * Configure has to come before the plugin runs, because queries and handle checks read what it
 * wrote.
 */
#include "Host.h"

#include "Record.h"
#include "VersionRecord.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace Sim::Host {

namespace {

// Crosses the library boundary as raw memory, so field order and sizes are part of the contract
// with the plugin.
struct Message {
    const char* sender;
    std::uint32_t type;
    std::uint32_t dataLen;
    void* data;
};
// These offsets hold with 8-byte pointers: the sender takes bytes 0 to 7, two 32-bit fields follow
// at 8 and 12, and the data pointer starts at 16. A 32-bit build stops here.
static_assert(offsetof(Message, type) == 8 && offsetof(Message, dataLen) == 12 &&
              offsetof(Message, data) == 16);

using Listener = void (*)(Message*);

struct LoadInterfaceLayout {
    std::uint32_t hostVersion;
    std::uint32_t runtimeVersion;
    std::uint32_t interfaceVersion;
    // Fills bytes 12 to 15, so the first function pointer starts on its 8-byte boundary at 16.
    std::uint32_t reserved;
    void* (*queryInterface)(std::uint32_t);
    std::uint32_t (*getPluginHandle)();
    const void* (*getPluginInfo)(const char*);
};
static_assert(offsetof(LoadInterfaceLayout, runtimeVersion) == 4);
static_assert(offsetof(LoadInterfaceLayout, interfaceVersion) == 8);
static_assert(offsetof(LoadInterfaceLayout, queryInterface) == 16);
static_assert(offsetof(LoadInterfaceLayout, getPluginHandle) == 24);
static_assert(offsetof(LoadInterfaceLayout, getPluginInfo) == 32);

struct MessagingLayout {
    std::uint32_t version;
    std::uint32_t reserved;
    bool (*registerListener)(std::uint32_t, const char*, Listener);
    bool (*dispatch)(std::uint32_t, std::uint32_t, void*, std::uint32_t, const char*);
};
static_assert(offsetof(MessagingLayout, registerListener) == 8 && offsetof(MessagingLayout, dispatch) == 16);

// The interfaces the plugin only stores: each function just reports its use.
struct OtherLayout {
    std::uint32_t version;
    std::uint32_t reserved;
    void* functions[6];
};

struct State {
    // Guards the listener list. The scenario is read without it, so it must not change once plugin
    // code can call in.
    std::mutex mutex;
    Scenario scenario;
    struct Registered {
        std::string sender;
        // Set for a null sender. The sender text is then stored as "", so this flag is what marks
        // the listener as taking messages from everyone.
        bool any;
        Listener listener;
    };
    std::vector<Registered> listeners;
};

State& Shared() {
    static State state;
    return state;
}

// Declared early because the load interface table takes its address, while its body needs the
// interface tables defined further down.
void* QueryInterface(std::uint32_t id);
std::uint32_t GetPluginHandle() {
    return Shared().scenario.pluginHandle;
}

struct PluginInfoLayout {
    std::uint32_t infoVersion;
    const char* name;
    std::uint32_t version;
};
PluginInfoLayout ownInfo{1, "Zephyrun", 0};

const void* GetPluginInfo(const char* name) {
    TheRecorder().Add(Kind::Host, "plugin-info", name ? name : "(null)");
    return name && std::strcmp(name, "Zephyrun") == 0 ? &ownInfo : nullptr;
}

// A wrong handle is recorded as a problem but does not stop the registration. Only the scenario's
// refusal does, and it returns before the list is touched, so a refused listener gets no messages.
bool RegisterListener(std::uint32_t handle, const char* sender, Listener listener) {
    State& s = Shared();
    std::string who = sender ? sender : "(any)";
    if (handle != s.scenario.pluginHandle) {
        TheRecorder().Add(Kind::Problem, "RegisterListener: handle " + std::to_string(handle) +
                                             ", not the plugin's " + std::to_string(s.scenario.pluginHandle));
    }
    if (s.scenario.refuseListener) {
        TheRecorder().Add(Kind::Host, "listener", who + " (refused)");
        return false;
    }
    std::lock_guard lock(s.mutex);
    s.listeners.push_back({sender ? sender : "", sender == nullptr, listener});
    TheRecorder().Add(Kind::Host, "listener", who);
    return true;
}

// Records the call and reports success. Nothing is delivered to the registered listeners, and the
// data pointer is not read.
bool Dispatch(std::uint32_t handle, std::uint32_t type, void*, std::uint32_t length, const char* receiver) {
    TheRecorder().Add(Kind::Host, "dispatch",
                      "handle " + std::to_string(handle) + " type " + std::to_string(type) + " length " +
                          std::to_string(length) + " to " + (receiver ? receiver : "(all)"));
    return true;
}

// The template numbers give each slot a function of its own, so the record can tell which was
// called: slot 2 of interface 3 notes "interface 3 function 2".
template <int Interface, int Function> void* Unused() {
    TheRecorder().Add(Kind::Host, "interface-use",
                      "interface " + std::to_string(Interface) + " function " + std::to_string(Function));
    return nullptr;
}

// The template number has to match the id under which QueryInterface returns the table, or the
// usage records name the wrong interface.
template <int Interface> OtherLayout MakeOther(std::uint32_t version) {
    return {version,
            0,
            {reinterpret_cast<void*>(&Unused<Interface, 0>), reinterpret_cast<void*>(&Unused<Interface, 1>),
             reinterpret_cast<void*>(&Unused<Interface, 2>), reinterpret_cast<void*>(&Unused<Interface, 3>),
             reinterpret_cast<void*>(&Unused<Interface, 4>), reinterpret_cast<void*>(&Unused<Interface, 5>)}};
}

LoadInterfaceLayout loadInterface{HostVersion,      RunningGameVersion, 1, 0, &QueryInterface,
                                  &GetPluginHandle, &GetPluginInfo};
MessagingLayout messaging{1, 0, &RegisterListener, &Dispatch};
OtherLayout trampoline = MakeOther<2>(1);
OtherLayout menu = MakeOther<3>(2);
OtherLayout task = MakeOther<4>(1);

void* QueryInterface(std::uint32_t id) {
    State& s = Shared();
    void* result = nullptr;
    std::uint32_t version = 0;
    switch (id) {
    case 1:
        result = &messaging;
        version = messaging.version;
        break;
    case 2:
        result = &trampoline;
        version = trampoline.version;
        break;
    case 3:
        result = &menu;
        version = menu.version;
        break;
    case 4:
        result = &task;
        version = task.version;
        break;
    default:
        break;
    }
    // Withholding comes after the lookup, so a withheld id looks like an unknown one to the
    // plugin. With the starting versions, id 3 records "3 -> version 2", and when withheld "3 ->
    // none".
    if (s.scenario.withheld.count(id)) {
        result = nullptr;
    }
    TheRecorder().Add(Kind::Host, "query",
                      std::to_string(id) + (result ? " -> version " + std::to_string(version) : " -> none"));
    return result;
}

} // namespace

void Configure(const Scenario& scenario) {
    State& s = Shared();
    // The versions below are only ever raised from their starting values, so a second call does
    // not bring an earlier scenario's back down.
    s.scenario = scenario;
    // A newer interface than the plugin was built against: one version up.
    if (scenario.newer.count(1)) {
        messaging.version = 2;
    }
    if (scenario.newer.count(2)) {
        trampoline.version = 2;
    }
    if (scenario.newer.count(3)) {
        menu.version = 3;
    }
    if (scenario.newer.count(4)) {
        task.version = 2;
    }
}

const void* LoadInterface() {
    return &loadInterface;
}

void DispatchMessages() {
    State& s = Shared();
    for (std::uint32_t type : s.scenario.messages) {
        std::vector<State::Registered> listeners;
        {
            // Listeners are called from a copy, outside the lock. A listener that registers
            // another would otherwise lock the same mutex twice and change the list being walked;
            // the new one is first seen with the next message type.
            std::lock_guard lock(s.mutex);
            listeners = s.listeners;
        }
        int delivered = 0;
        for (const auto& registered : listeners) {
            if (registered.any || registered.sender == "SFSE") {
                // Built anew for each listener, so one that writes to its message cannot change
                // what the next receives.
                Message message{"SFSE", type, 0, nullptr};
                registered.listener(&message);
                ++delivered;
            }
        }
        TheRecorder().Add(Kind::Host, "message",
                          "type " + std::to_string(type) + " to " + std::to_string(delivered) +
                              " listener(s)");
    }
}

// Counts every accepted registration, including those for senders other than "SFSE", so it can
// exceed the delivered count of a message.
int ListenerCount() {
    std::lock_guard lock(Shared().mutex);
    return static_cast<int>(Shared().listeners.size());
}

} // namespace Sim::Host

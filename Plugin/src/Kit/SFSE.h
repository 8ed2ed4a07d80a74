#pragma once
#include <cstddef>
#include <cstdint>

// Our own stand-ins for the script extender's host interfaces, laid out as the host defines them.
namespace SFSE {

struct LoadInterface {
    std::uint32_t sfseVersion;
    std::uint32_t runtimeVersion;
    std::uint32_t interfaceVersion;
    void* (*QueryInterface)(std::uint32_t id);
    std::uint32_t (*GetPluginHandle)();
    const void* (*GetPluginInfo)(const char* name);
};
static_assert(offsetof(LoadInterface, QueryInterface) == 16 && offsetof(LoadInterface, GetPluginInfo) == 32);

struct MessagingInterface {
    struct Message {
        const char* sender;
        std::uint32_t type;
        std::uint32_t dataLen;
        void* data;
    };
    using EventCallback = void (*)(Message*);

    enum : std::uint32_t { Version = 1 };
    enum : std::uint32_t { kPostLoad = 0 };

    std::uint32_t interfaceVersion;
    bool (*registerListener)(std::uint32_t handle, const char* sender, EventCallback callback);
    bool (*dispatch)(std::uint32_t handle, std::uint32_t type, void* data, std::uint32_t dataLen,
                     const char* receiver);

    // Registers with the plugin handle stored by Init.
    bool RegisterListener(const char* sender, EventCallback callback) const;
};
static_assert(offsetof(MessagingInterface::Message, data) == 16 &&
              offsetof(MessagingInterface, dispatch) == 16);

// Interfaces the plugin only queries and keeps.
struct TrampolineInterface {
    enum : std::uint32_t { Version = 1 };
    std::uint32_t interfaceVersion;
};
struct MenuInterface {
    enum : std::uint32_t { Version = 2 };
    std::uint32_t interfaceVersion;
};
struct TaskInterface {
    enum : std::uint32_t { Version = 1 };
    std::uint32_t interfaceVersion;
};

// Stores the plugin handle and the four host interfaces (absent ones as null). A null load
// interface ends the process through the fatal report.
void Init(const LoadInterface* loadInterface);

std::uint32_t GetPluginHandle();
const MessagingInterface* GetMessagingInterface();
const TrampolineInterface* GetTrampolineInterface();
const MenuInterface* GetMenuInterface();
const TaskInterface* GetTaskInterface();

} // namespace SFSE

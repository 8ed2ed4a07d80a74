/*
 * Keeps what the script extender hands over in one file-local record, which the getters and
 * RegisterListener read afterwards. Init fills it; until then the handle is 0 and the interfaces
 * are null. The record has no lock of its own.
 */
#include "Kit/SFSE.h"

#include "Game/REL.h"

#include <spdlog/spdlog.h>

namespace SFSE {

namespace {
struct HostInterfaces {
    std::uint32_t pluginHandle = 0;
    const MessagingInterface* messaging = nullptr;
    const TrampolineInterface* trampoline = nullptr;
    const MenuInterface* menu = nullptr;
    const TaskInterface* task = nullptr;
};
HostInterfaces host;

// The cast checks nothing, so `id` and Interface must belong together. Null is passed on without a
// log line. For MenuInterface, whose Version is 2, a reported 3 logs the warning, while 2 or 1
// does not.
template <class Interface> const Interface* Query(const LoadInterface* loadInterface, std::uint32_t id) {
    auto* found = static_cast<const Interface*>(loadInterface->QueryInterface(id));
    if (found && found->interfaceVersion > Interface::Version) {
        // Newer than we were built against: used all the same.
        SPDLOG_WARN("interface definition is out of date");
    }
    return found;
}
} // namespace

void Init(const LoadInterface* loadInterface) {
    if (!loadInterface) {
        REL::Fatal("interface is null");
    }
    // Both were made while the library loaded (the console binding), so nothing is read again.
    REL::Module::get();
    REL::IDDatabase::get();
    host.pluginHandle = loadInterface->GetPluginHandle();
    host.messaging = Query<MessagingInterface>(loadInterface, 1);
    host.trampoline = Query<TrampolineInterface>(loadInterface, 2);
    host.menu = Query<MenuInterface>(loadInterface, 3);
    host.task = Query<TaskInterface>(loadInterface, 4);
}

bool MessagingInterface::RegisterListener(const char* sender, EventCallback callback) const {
    // The host function receives the plugin's identity only through this handle, so Init has to
    // run first.
    return registerListener(host.pluginHandle, sender, callback);
}

std::uint32_t GetPluginHandle() {
    return host.pluginHandle;
}
const MessagingInterface* GetMessagingInterface() {
    return host.messaging;
}
const TrampolineInterface* GetTrampolineInterface() {
    return host.trampoline;
}
const MenuInterface* GetMenuInterface() {
    return host.menu;
}
const TaskInterface* GetTaskInterface() {
    return host.task;
}

} // namespace SFSE

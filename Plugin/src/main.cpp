#include "FrameLoop.h"
#include "Kit/Logger.h"
#include "Kit/RE.h"
#include "Kit/SFSE.h"
#include "Kit/Singleton.h"
#include "Platform/Export.h"
#include "Platform/Platform.h"
#include "PluginInfo.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// The record the script extender reads from the library file, laid out as the host defines it.
struct PluginVersionData {
    std::uint32_t dataVersion;
    std::uint32_t pluginVersion;
    char pluginName[256];
    char author[256];
    std::uint32_t addressIndependence;
    std::uint32_t structureIndependence;
    std::uint32_t compatibleVersions[16];
    std::uint32_t seVersionRequired;
    std::uint32_t reserved1;
    std::uint32_t reserved2;
};
static_assert(sizeof(PluginVersionData) == 604);
static_assert(offsetof(PluginVersionData, author) == 264 &&
              offsetof(PluginVersionData, compatibleVersions) == 528);

namespace {
// major 8 bits, minor 8, patch 12, build 4.
constexpr std::uint32_t PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch,
                                    std::uint32_t build) {
    return ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | ((patch & 0xFFF) << 4) | (build & 0xF);
}

template <std::size_t N> constexpr void CopyName(char (&target)[N], std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        target[i] = i < text.size() ? text[i] : '\0';
    }
}

constexpr PluginVersionData MakeVersionData() {
    PluginVersionData data{};
    data.dataVersion = 1;
    data.pluginVersion = PackVersion(PluginVersion, 0, 0, 0);
    CopyName(data.pluginName, PluginName);
    CopyName(data.author, "Zephyrun contributors");
    data.compatibleVersions[0] = PackVersion(1, 14, 74, 0);
    return data;
}
} // namespace

extern "C" {
ZEPHYRUN_EXPORT extern const PluginVersionData SFSEPlugin_Version;
ZEPHYRUN_EXPORT bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface);
}

// Constant data: the host reads it from the file without running any of our code.
constinit const PluginVersionData SFSEPlugin_Version = MakeVersionData();

namespace Events {

// Set once the main menu has closed for the first time; only the menu handler touches it.
std::atomic<bool> mainMenuClosed{false};

class EventHandlerForMenu : public ISingleton<EventHandlerForMenu>,
                            public RE::BSTEventSink<RE::MenuOpenCloseEvent> {
  public:
    RE::BSEventNotifyControl ProcessEvent(const RE::MenuOpenCloseEvent& event,
                                          RE::BSTEventSource<RE::MenuOpenCloseEvent>* source) override {
        // Called from inside the game's event dispatch: an exception must not unwind into it.
        try {
            return OnMenuOpenClose(event, source);
        } catch (...) {
            return RE::BSEventNotifyControl::kContinue;
        }
    }

    RE::BSEventNotifyControl OnMenuOpenClose(const RE::MenuOpenCloseEvent& event, void*) {
        const std::string_view name = GameHost::GameStringText(&event.menuName);
        Utility::LogDebug(fmt::format("Menu: name:{}, opening:{}", name, event.opening));
        if (MatchesMenuName(name, "MainMenu") && !event.opening) {
            mainMenuClosed.store(true);
        }
        if (MatchesMenuName(name, "PauseMenu") && event.opening) {
            Settings::Load();
        }
        if (MatchesMenuName(name, "LoadingMenu") && !event.opening && mainMenuClosed.load()) {
            resetRequested.store(true);
        }
        return RE::BSEventNotifyControl::kContinue;
    }

    // ASCII letters fold, whatever locale the game has set.
    static bool MatchesMenuName(std::string_view name, std::string_view candidate) {
        if (name.size() != candidate.size()) {
            return false;
        }
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (fold(name[i]) != fold(candidate[i])) {
                return false;
            }
        }
        return true;
    }

  private:
    friend class ISingleton<EventHandlerForMenu>;
    EventHandlerForMenu() = default;
};

} // namespace Events

namespace {
constexpr const char* hostSender = "SFSE";

// The type-0 message may come before the game has a menu manager; the handler is then registered
// by the worker once one exists. Either way it is registered exactly once.
std::atomic<bool> menuHandlerWanted{false};
std::atomic<bool> menuHandlerRegistered{false};

void RegisterMenuHandler() {
    void* menuManager = *GameHost::MenuManagerSlot();
    void* eventSource = GameHost::MenuEventSource(menuManager);
    if (!eventSource || menuHandlerRegistered.load()) {
        return;
    }
    // Made before the claim: a failure to make it leaves the registration to a later try.
    RE::BSTEventSink<RE::MenuOpenCloseEvent>* sink = Events::EventHandlerForMenu::GetSingleton();
    if (menuHandlerRegistered.exchange(true)) {
        return;
    }
    GameHost::AddMenuEventSink(eventSource, sink);
}

void RegisterMenuHandlerWhileWanted() {
    if (menuHandlerWanted.load() && !menuHandlerRegistered.load()) {
        RegisterMenuHandler();
    }
}

void OnHostMessage(SFSE::MessagingInterface::Message* message) {
    if (!message || message->type != SFSE::MessagingInterface::kPostLoad) {
        return;
    }
    menuHandlerWanted.store(true);
    try {
        RegisterMenuHandler();
    } catch (...) {
        // Not on the host's thread: the worker tries again while the handler is wanted.
    }
}

[[noreturn]] void RunFrameLoop() {
    WorkerStarts();
    bool firstPass = true;
    for (;;) {
        // A pass that fails (out of memory) is given up; the thread and the next pass go on.
        try {
            const std::uint32_t slept = SleepLength();
            Platform::SleepMilliseconds(slept);
            WorkerPass(slept, firstPass, RegisterMenuHandlerWhileWanted);
        } catch (...) {
        }
    }
}

std::uint32_t WorkerMain(void*) {
    RunFrameLoop();
}
} // namespace

bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface) {
    // The host's loader is no place for an exception: a load that fails says so by its answer.
    try {
        SFSE::Init(loadInterface);
        const std::string versionText = std::to_string(PluginVersion);
        DKUtil::Logger::Init(PluginName, versionText);
        DKUtil::Logger::Loaded(PluginName, versionText);

        const SFSE::MessagingInterface* messaging = SFSE::GetMessagingInterface();
        // Without a messaging interface the listener cannot be registered: fail as a refused registration.
        if (!messaging || !messaging->RegisterListener(hostSender, OnHostMessage)) {
            SPDLOG_ERROR("Failed to register messaging listener for {}", hostSender);
            return false;
        }
        Platform::StartThread(WorkerMain);
        return true;
    } catch (...) {
        return false;
    }
}

#include "Utility.h"

#include "Game/GameOffsets.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

std::atomic<std::int32_t> logLevel{0};

namespace Utility {

namespace {
thread_local std::vector<HeldLine>* heldLines = nullptr;

void Write(int gate, std::string_view message) {
    if (heldLines) {
        heldLines->push_back({gate, std::string(message)});
        return;
    }
    // One source location for every plugin message, whichever part sent it.
    SPDLOG_INFO("{}", message);
}
} // namespace

std::vector<HeldLine>* HoldLines(std::vector<HeldLine>* lines) {
    return std::exchange(heldLines, lines);
}

void Notification(std::string_view message) {
    Write(2, message);
}

void LogInfo(std::string_view message) {
    if (InfoOn()) {
        Write(2, message);
    }
}
void LogDebug(std::string_view message) {
    if (DebugOn()) {
        Write(1, message);
    }
}
void LogTrace(std::string_view message) {
    if (TraceOn()) {
        Write(0, message);
    }
}

namespace {
// line is NUL-terminated just past its end, as the game reads it.
void RunLine(std::string_view line, std::string_view label) {
    GameHost::RunConsoleCommand(line.data());
    if (TraceOn()) {
        fmt::memory_buffer text;
        fmt::format_to(fmt::appender(text), "{}{}", label, line);
        LogTrace({text.data(), text.size()});
    }
}

// The line as written so far, with a NUL after it for the game.
std::string_view Terminated(fmt::memory_buffer& line) {
    const std::size_t length = line.size();
    line.push_back('\0');
    return {line.data(), length};
}
} // namespace

void ExecuteCommand(std::string_view command, std::string_view label) {
    fmt::memory_buffer line;
    fmt::format_to(fmt::appender(line), "{}", command);
    RunLine(Terminated(line), label);
}

void ExecuteCommandOnPlayer(std::string_view command) {
    // The player's reference form ID is fixed by the game.
    constexpr std::uint32_t playerFormID = 0x14;
    fmt::memory_buffer line;
    fmt::format_to(fmt::appender(line), "{}.{}", ToHexString(playerFormID), command);
    RunLine(Terminated(line), ConsoleLabel);
}

std::string ToHexString(std::uint32_t value) {
    return fmt::format("0x{:x}", value);
}

namespace {
// Game strings made for one group check stay held until the answer is known, then go newest first.
// The menu manager is read anew for every test; without one no menu is open.
template <std::size_t N> bool AnyMenuOpen(const std::array<const char*, N>& names) {
    std::array<GameString, N> slots{};
    std::size_t made = 0;
    bool open = false;
    for (std::size_t tested = 0; tested < N && !open; ++tested) {
        void* manager = *GameHost::MenuManagerSlot();
        if (!manager) {
            continue;
        }
        GameHost::MakeGameString(&slots[made], names[tested]);
        open = GameHost::IsMenuOpen(manager, &slots[made]);
        ++made;
    }
    while (made > 0) {
        GameHost::ReleaseGameString(&slots[--made]);
    }
    return open;
}

bool MenuOpen(const char* name) {
    return AnyMenuOpen(std::array<const char*, 1>{name});
}
} // namespace

bool IsSystemMenuOpen() {
    return AnyMenuOpen(std::array<const char*, 6>{"PauseMenu", "Console", "FaderMenu", "LoadingMenu",
                                                  "MainMenu", "GalaxyStarMapMenu"});
}

bool IsShopMenuOpen() {
    return AnyMenuOpen(std::array<const char*, 3>{"ContainerMenu", "BarterMenu", "SpaceshipEditorMenu"});
}

bool IsTerminalMenuOpen() {
    return AnyMenuOpen(std::array<const char*, 3>{"MissionBoard", "DataMenu", "GenesisTerminalMenu"});
}

GameForm GetGlobalVariable(std::string editorID) {
    GameForm result = nullptr;
    {
        // Released before the message, whatever passes through the lookup.
        const GameHost::HeldString name(editorID.c_str());
        GameForm form = GameHost::FindFormByEditorID(name.get());
        if (form && GameHost::FormType(form) == GameOffsets::GlobalVariableFormType) {
            result = form;
        }
    }
    if (!result) {
        LogInfo(fmt::format("GlobalVariable({}) was not found.", editorID));
    }
    return result;
}

} // namespace Utility

bool IsGameplayActive() {
    if (!*GameHost::PlayerSlot()) {
        return false;
    }
    if (!Utility::MenuOpen("HUDMenu")) {
        return false;
    }
    if (Utility::MenuOpen("EndGameCreditsMenu")) {
        return false;
    }
    if (Utility::MenuOpen("DialogueMenu")) {
        return true;
    }
    if (Utility::MenuOpen("Console")) {
        return false;
    }
    if (Utility::IsSystemMenuOpen() || Utility::IsTerminalMenuOpen() || Utility::IsShopMenuOpen()) {
        return false;
    }
    return true;
}

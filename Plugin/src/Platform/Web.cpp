// The platform layer of the web build: no operating system under it. The settings file is bytes the
// page handed over, the input is the stand-in game's, a pause hands over to the game's frame, and
// the log goes to a sink of the host's (Kit/Logger.h InitSink): nothing here touches a file.

#include "Platform/Platform.h"
#include "Platform/WebHost.h"

#include <utility>

namespace Platform {

namespace {

constexpr std::uint32_t ErrorDeviceNotConnected = 1167;
constexpr std::uint64_t unitsPerSecond = 1'000'000'000;
// A fixed clock: every run of the page reads alike, and a file saved "a minute ago" has held still.
constexpr std::uint64_t now = 1'700'000'000ull * unitsPerSecond;
constexpr std::uint64_t savedLongAgo = now - 60 * unitsPerSecond;

const std::filesystem::path settingsPath = "Data/SFSE/Plugins/Zephyrun.ini";

struct Memory {
    std::optional<std::string> file;
    std::uint64_t modified = savedLongAgo;
    std::set<int> keys;
    std::set<int> toggled;
    WebHost::Pad pad;
    int frame = 0;
    WebHost::Polls polls;
    std::function<void(std::uint32_t)> onSleep;
};

Memory& TheMemory() {
    static Memory memory;
    return memory;
}

bool IsSettingsPath(const std::filesystem::path& path) {
    return path.lexically_normal() == settingsPath;
}

} // namespace

namespace WebHost {

void SetSettingsFile(std::optional<std::string> bytes) {
    TheMemory().file = std::move(bytes);
    TheMemory().modified = savedLongAgo;
}

const std::optional<std::string>& SettingsFile() {
    return TheMemory().file;
}

void SetInput(const std::set<int>& keys, const Pad& pad, int frame) {
    Memory& m = TheMemory();
    for (int key : keys) {
        if (!m.keys.count(key) && !m.toggled.erase(key)) {
            m.toggled.insert(key);
        }
    }
    m.keys = keys;
    m.pad = pad;
    m.frame = frame;
}

Polls TakePolls() {
    return std::exchange(TheMemory().polls, {});
}

void ResetInput() {
    Memory& m = TheMemory();
    m.keys.clear();
    m.toggled.clear();
    m.pad = {};
    m.frame = 0;
    m.polls = {};
}

void OnSleep(std::function<void(std::uint32_t)> handler) {
    TheMemory().onSleep = std::move(handler);
}

} // namespace WebHost

void StartThread(ThreadRoutine) {
    // The host runs the worker's loop itself, pass by pass.
}

void SleepMilliseconds(std::uint32_t milliseconds) {
    if (TheMemory().onSleep) {
        TheMemory().onSleep(milliseconds);
    }
}

std::int16_t KeyState(int virtualKey) {
    Memory& m = TheMemory();
    m.polls.keys.insert(virtualKey);
    // Down: the high bit and the bits the real function sets with it; toggle in the low bit.
    std::uint16_t value = m.keys.count(virtualKey) ? 0xFF80 : 0;
    if (m.toggled.count(virtualKey)) {
        value |= 1;
    }
    return static_cast<std::int16_t>(value);
}

std::uint32_t GamepadGetState(std::uint32_t userIndex, GamepadState* state) {
    Memory& m = TheMemory();
    ++m.polls.pad;
    if (userIndex != 0 || !m.pad.connected) {
        return ErrorDeviceNotConnected;
    }
    if (state) {
        *state = GamepadState{};
        state->packetNumber = static_cast<std::uint32_t>(m.frame);
        state->buttons = m.pad.buttons;
        state->leftTrigger = m.pad.leftTrigger;
        state->rightTrigger = m.pad.rightTrigger;
    }
    return 0;
}

std::uint64_t FileSystemNow() {
    return now;
}

std::uint64_t FileTimeUnitsPerSecond() {
    return unitsPerSecond;
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    return ReadSmallFile(path, maxBytes, {});
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, const std::function<void()>& betweenLooks) {
    Memory& m = TheMemory();
    FileRead read;
    read.readAt = now;
    if (!IsSettingsPath(path) || !m.file) {
        read.status = FileReadStatus::Missing;
        return read;
    }
    read.before = {m.file->size(), m.modified, m.modified, 1};
    if (m.file->size() > maxBytes) {
        read.status = FileReadStatus::TooLarge;
        return read;
    }
    read.text = *m.file;
    if (betweenLooks) {
        betweenLooks();
    }
    read.after = {m.file ? m.file->size() : 0, m.modified, m.modified, 1};
    read.status = FileReadStatus::Read;
    return read;
}

FileWrite WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::uint64_t modified) {
    Memory& m = TheMemory();
    if (!IsSettingsPath(path)) {
        return {FileWriteStatus::NoFolder, {}};
    }
    if (m.file) {
        return {FileWriteStatus::Exists, {}};
    }
    m.file = std::string(bytes);
    m.modified = modified != 0 ? modified : now;
    return {FileWriteStatus::Written, {}};
}

std::filesystem::path DocumentsFolder() {
    return "Documents";
}

} // namespace Platform

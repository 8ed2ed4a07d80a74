#include "Lockstep.h"

#include "Record.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Sim::Lockstep {

namespace {
constexpr std::uint32_t ErrorDeviceNotConnected = 1167;

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id gameThread;
    std::thread::id workerThread;
    std::chrono::duration<double> timeout{10.0};
    int sleeps = 0;   // Sleep calls made by the worker
    int released = 0; // Sleep calls allowed to return
    std::vector<std::uint32_t> arguments;

    // Input of the current pass; written by the game thread only while the worker waits.
    std::set<int> keys;
    std::set<int> toggled;
    PadState pad;
    int frame = 0;
    std::set<int> polledKeys;
    int padPolls = 0;
};

Shared& State() {
    static Shared shared;
    return shared;
}

// The other side of the lockstep usually answers within a few microseconds: asked again with the
// processor handed on in between, it is met without the blocking wait, which under wine costs
// round trips to the wine server that every run of the machine shares.
template <class Ready> bool AnsweredSoon(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (int look = 0; look < 200; ++look) {
        if (ready()) {
            return true;
        }
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    return ready();
}
} // namespace

void Start(double timeoutSeconds) {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    s.gameThread = std::this_thread::get_id();
    s.timeout = std::chrono::duration<double>(timeoutSeconds);
}

std::optional<std::uint32_t> WaitForSleep(int count) {
    Shared& s = State();
    std::unique_lock lock(s.mutex);
    const auto slept = [&] { return s.sleeps >= count; };
    if (!AnsweredSoon(lock, slept) && !s.changed.wait_for(lock, s.timeout, slept)) {
        return std::nullopt;
    }
    return s.arguments[static_cast<std::size_t>(count - 1)];
}

void Release(int count) {
    Shared& s = State();
    {
        std::lock_guard lock(s.mutex);
        s.released = count;
    }
    s.changed.notify_all();
}

void SetInput(const FrameState& state, int frame) {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    // A key's toggle state flips on each press, as the keyboard's lock lights do.
    for (int key : state.keys) {
        if (!s.keys.count(key)) {
            if (!s.toggled.erase(key)) {
                s.toggled.insert(key);
            }
        }
    }
    s.keys = state.keys;
    s.pad = state.pad;
    s.frame = frame;
}

void OnSleep(std::uint32_t milliseconds) {
    Shared& s = State();
    std::unique_lock lock(s.mutex);
    // Only the worker's calls are passes. Others come from the run-time library linked into the
    // plugin (on Windows it shares the plugin's import table), and return at once.
    if (std::this_thread::get_id() == s.gameThread) {
        TheRecorder().Add(Kind::Host, "note",
                          "Sleep(" + std::to_string(milliseconds) + ") on the game thread");
        return;
    }
    if (s.workerThread == std::thread::id()) {
        s.workerThread = std::this_thread::get_id();
    } else if (s.workerThread != std::this_thread::get_id()) {
        TheRecorder().Add(Kind::Host, "note",
                          "Sleep(" + std::to_string(milliseconds) + ") on a second plugin thread");
        return;
    }
    int mine = ++s.sleeps;
    s.arguments.push_back(milliseconds);
    s.changed.notify_all();
    // The worker has no time-out of its own: the run's process ends while it waits here.
    const auto released = [&] { return s.released >= mine; };
    if (!AnsweredSoon(lock, released)) {
        s.changed.wait(lock, released);
    }
}

std::int16_t OnGetKeyState(int virtualKey) {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    s.polledKeys.insert(virtualKey);
    // Down: the high bit and the bits the real function sets with it; toggle in the low bit.
    std::uint16_t value = s.keys.count(virtualKey) ? 0xFF80 : 0;
    if (s.toggled.count(virtualKey)) {
        value |= 1;
    }
    return static_cast<std::int16_t>(value);
}

std::uint32_t OnXInputGetState(std::uint32_t userIndex, void* state) {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    ++s.padPolls;
    if (userIndex != 0 || !s.pad.connected) {
        return ErrorDeviceNotConnected;
    }
    // XINPUT_STATE: packet number, then the gamepad: buttons, two triggers, four thumb axes.
    std::uint8_t bytes[16] = {};
    auto packet = static_cast<std::uint32_t>(s.frame);
    std::memcpy(bytes, &packet, 4);
    std::memcpy(bytes + 4, &s.pad.buttons, 2);
    bytes[6] = s.pad.leftTrigger;
    bytes[7] = s.pad.rightTrigger;
    if (state) {
        std::memcpy(state, bytes, sizeof bytes);
    }
    return 0;
}

void AllowStrayWorker(double seconds) {
    Shared& s = State();
    std::unique_lock lock(s.mutex);
    auto wait = std::min(std::chrono::duration<double>(seconds), s.timeout);
    s.changed.wait_for(lock, wait, [&] { return s.sleeps > 0; });
}

int SleepCount() {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    return s.sleeps;
}

std::string Polls::Text() const {
    std::string text;
    if (!keys.empty()) {
        text = "keys";
        for (int key : keys) {
            text += " " + VirtualKeyName(key);
        }
    }
    if (pad > 0) {
        text += std::string(text.empty() ? "" : ", ") + "pad x" + std::to_string(pad);
    }
    return text;
}

Polls TakePolls() {
    Shared& s = State();
    std::lock_guard lock(s.mutex);
    Polls polls{s.polledKeys, s.padPolls};
    s.polledKeys.clear();
    s.padPolls = 0;
    return polls;
}

} // namespace Sim::Lockstep

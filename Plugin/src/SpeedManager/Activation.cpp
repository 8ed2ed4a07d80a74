#include "Platform/Platform.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

namespace {
constexpr int inputCooldownPolls = 5;
// XInput's own trigger threshold: a trigger above it counts as held.
constexpr std::uint8_t triggerThreshold = 30;

bool KeyDown(std::uint8_t code) {
    return code == 0 || (static_cast<std::uint16_t>(Platform::KeyState(code)) & 0x8000) != 0;
}

bool KeyboardPressed(const Settings::Snapshot& settings) {
    const std::uint8_t modifier = Settings::GetSpeedManagerKey2Code(settings);
    const std::uint8_t key = Settings::GetSpeedManagerKey1Code(settings);
    if (modifier == 0 && key == 0) {
        return false;
    }
    return KeyDown(key) && KeyDown(modifier);
}

bool GamepadPressed(const Settings::Snapshot& settings) {
    const int code = Settings::GetControllerButtonCode(settings);
    std::uint16_t mask = 0;
    switch (code) {
    case 274:
        mask = 0x0100;
        break;
    case 275:
        mask = 0x0200;
        break;
    case 276:
        mask = 0x1000;
        break;
    case 277:
        mask = 0x2000;
        break;
    case 278:
        mask = 0x4000;
        break;
    case 279:
        mask = 0x8000;
        break;
    case 280:
    case 281:
        break;
    default:
        return false;
    }
    Platform::GamepadState pad{};
    if (Platform::GamepadGetState(0, &pad) != 0) {
        return false;
    }
    if (code == 280) {
        return pad.leftTrigger > triggerThreshold;
    }
    if (code == 281) {
        return pad.rightTrigger > triggerThreshold;
    }
    return (pad.buttons & mask) != 0;
}
} // namespace

void PollActivationInput(const Settings::Snapshot& settings) {
    auto& state = State();
    if (Utility::IsSystemMenuOpen() || Utility::IsTerminalMenuOpen() || Utility::IsShopMenuOpen()) {
        return;
    }
    if (state.inputCooldown > 0) {
        --state.inputCooldown;
        return;
    }
    // Both sources are read on every poll.
    const bool keyboard = KeyboardPressed(settings);
    const bool gamepad = GamepadPressed(settings);
    if (!keyboard && !gamepad) {
        return;
    }
    state.inputCooldown = inputCooldownPolls;
    state.speedToggled = !state.speedToggled;
    if (state.speedToggled) {
        state.managerStarted = false;
        state.jumpDetected = false;
    }
}

bool IsSpeedManagerActive() {
    const auto& state = State();
    if (!state.speedToggled) {
        return state.speedRamp.value > 0.0;
    }
    if (!state.jumpDetected) {
        return true;
    }
    if (state.managerStarted) {
        return true;
    }
    return state.speedRamp.value > 0.0;
}

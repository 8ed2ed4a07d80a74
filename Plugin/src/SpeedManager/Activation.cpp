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
    namespace Code = Settings::ButtonCodes;
    const int code = Settings::GetControllerButtonCode(settings);
    std::uint16_t mask = 0;
    switch (code) {
    case Code::LB:
        mask = 0x0100;
        break;
    case Code::RB:
        mask = 0x0200;
        break;
    case Code::A:
        mask = 0x1000;
        break;
    case Code::B:
        mask = 0x2000;
        break;
    case Code::X:
        mask = 0x4000;
        break;
    case Code::Y:
        mask = 0x8000;
        break;
    case Code::LT:
    case Code::RT:
        break;
    default:
        return false;
    }
    Platform::GamepadState pad{};
    if (Platform::GamepadGetState(0, &pad) != 0) {
        return false;
    }
    if (code == Code::LT) {
        return pad.leftTrigger > triggerThreshold;
    }
    if (code == Code::RT) {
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
    state.activation.Toggle();
}

bool IsSpeedManagerActive() {
    const auto& state = State();
    const ActivationFlags& flags = state.activation;
    if (!flags.SpeedToggled()) {
        return state.speedRamp.value > 0.0;
    }
    if (!flags.JumpDetected()) {
        return true;
    }
    if (flags.ManagerStarted()) {
        return true;
    }
    return state.speedRamp.value > 0.0;
}

// The cycle, as (speedToggled, managerStarted, jumpDetected): Idle (-, -, -) -> a press -> (on, -, -)
// -> StartScript begins -> Waiting (on, started, -) -> the first jump -> Speeding (on, -, jumped) ->
// the bonus dies away -> StopScript ends -> Idle. A press while waiting or speeding switches the
// toggle off: waiting stops at once, speeding coasts down first (on a jump, Coasting (-, -, jumped)).

void ActivationFlags::Toggle() noexcept {
    speedToggled_ = !speedToggled_;
    if (speedToggled_) {
        managerStarted_ = false;
        jumpDetected_ = false;
    }
}

void ActivationFlags::Begin() noexcept {
    managerStarted_ = true;
}

void ActivationFlags::FirstJump() noexcept {
    jumpDetected_ = true;
    managerStarted_ = false;
}

void ActivationFlags::End() noexcept {
    speedToggled_ = false;
    managerStarted_ = false;
    jumpDetected_ = false;
}

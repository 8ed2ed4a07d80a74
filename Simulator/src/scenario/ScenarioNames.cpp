// The names a scenario and its transcript use for keys, pad buttons, movements and library faults.
#include "ScenarioParsing.h"

#include <algorithm>
#include <cstdio>

namespace Sim {

namespace {

struct KeyName {
    const char* name;
    int code;
};

// The virtual-key names a scenario may hold; letters and digits are taken as they stand.
constexpr KeyName keyNames[] = {
    {"BACKSPACE", 0x08}, {"TAB", 0x09},      {"ENTER", 0x0D},    {"SHIFT", 0x10},  {"CTRL", 0x11},
    {"ALT", 0x12},       {"PAUSE", 0x13},    {"CAPSLOCK", 0x14}, {"ESC", 0x1B},    {"SPACE", 0x20},
    {"PAGEUP", 0x21},    {"PAGEDOWN", 0x22}, {"END", 0x23},      {"HOME", 0x24},   {"LEFT", 0x25},
    {"UP", 0x26},        {"RIGHT", 0x27},    {"DOWN", 0x28},     {"INSERT", 0x2D}, {"DELETE", 0x2E},
    {"LSHIFT", 0xA0},    {"RSHIFT", 0xA1},   {"LCTRL", 0xA2},    {"RCTRL", 0xA3},  {"LALT", 0xA4},
    {"RALT", 0xA5},      {"NUM0", 0x60},     {"NUM1", 0x61},     {"NUM2", 0x62},   {"NUM3", 0x63},
    {"NUM4", 0x64},      {"NUM5", 0x65},     {"NUM6", 0x66},     {"NUM7", 0x67},   {"NUM8", 0x68},
    {"NUM9", 0x69},
};

struct ButtonName {
    const char* name;
    std::uint16_t mask;
};

constexpr ButtonName buttonNames[] = {
    {"DPAD_UP", 0x0001}, {"DPAD_DOWN", 0x0002}, {"DPAD_LEFT", 0x0004}, {"DPAD_RIGHT", 0x0008},
    {"START", 0x0010},   {"BACK", 0x0020},      {"LS", 0x0040},        {"RS", 0x0080},
    {"LB", 0x0100},      {"RB", 0x0200},        {"A", 0x1000},         {"B", 0x2000},
    {"X", 0x4000},       {"Y", 0x8000},
};

struct FaultName {
    const char* name;
    LibraryFault fault;
};

constexpr FaultName faultNames[] = {
    {"none", LibraryFault::None},
    {"missing-file", LibraryFault::MissingFile},
    {"other-platform-name", LibraryFault::OtherPlatformName},
    {"format-1", LibraryFault::Format1},
    {"wrong-version", LibraryFault::WrongVersion},
    {"truncated-header", LibraryFault::TruncatedHeader},
    {"truncated-records", LibraryFault::TruncatedRecords},
    {"bad-type", LibraryFault::BadType},
    {"missing-id", LibraryFault::MissingId},
    {"long-name", LibraryFault::LongName},
    {"huge-count", LibraryFault::HugeCount},
    {"scaled-zero-pointer", LibraryFault::ScaledZeroPointer},
    {"reused", LibraryFault::Reused},
    {"offset-outside-image", LibraryFault::OffsetOutsideImage},
    {"offset-near-top", LibraryFault::OffsetNearTop},
    {"offsets-zero", LibraryFault::OffsetsZero},
    {"duplicate-id", LibraryFault::DuplicateId},
    {"scaled-pointer-size-3", LibraryFault::ScaledPointer3},
    {"scaled-pointer-size-4", LibraryFault::ScaledPointer4},
    {"scaled-pointer-size-16", LibraryFault::ScaledPointer16},
    {"no-records", LibraryFault::NoRecords},
};

using ScenarioParsing::Upper;

} // namespace

std::optional<int> VirtualKeyFromName(const std::string& name) {
    std::string upper = Upper(name);
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return upper[0];
    }
    if (upper.size() >= 2 && upper[0] == 'F' && std::all_of(upper.begin() + 1, upper.end(), ::isdigit)) {
        int number = std::stoi(upper.substr(1));
        if (number >= 1 && number <= 24) {
            return 0x6F + number;
        }
    }
    if (upper.rfind("0X", 0) == 0 && upper.size() > 2) {
        try {
            int code = std::stoi(upper.substr(2), nullptr, 16);
            if (code > 0 && code < 256) {
                return code;
            }
        } catch (const std::exception&) {
        }
        return std::nullopt;
    }
    for (const auto& key : keyNames) {
        if (upper == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::string VirtualKeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return std::string(1, static_cast<char>(vk));
    }
    if (vk >= 0x70 && vk <= 0x87) {
        return "F" + std::to_string(vk - 0x6F);
    }
    for (const auto& key : keyNames) {
        if (key.code == vk) {
            return key.name;
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", vk);
    return text;
}

std::optional<std::uint16_t> PadButtonFromName(const std::string& name) {
    std::string upper = Upper(name);
    for (const auto& button : buttonNames) {
        if (upper == button.name) {
            return button.mask;
        }
    }
    return std::nullopt;
}

std::string PadButtonsText(std::uint16_t buttons) {
    std::string text;
    for (const auto& button : buttonNames) {
        if (buttons & button.mask) {
            text += (text.empty() ? "" : "+") + std::string(button.name);
        }
    }
    return text;
}

std::string MovementText(const Movement& movement) {
    std::string text;
    auto add = [&](bool on, const char* name) {
        if (on) {
            text += (text.empty() ? "" : "+") + std::string(name);
        }
    };
    add(movement.walking, "walking");
    add(movement.sprinting, "sprinting");
    add(movement.sneaking, "sneaking");
    add(movement.sliding, "sliding");
    add(movement.airborne, "airborne");
    return text.empty() ? "standing" : text;
}

std::string LibraryFaultName(LibraryFault fault) {
    for (const auto& entry : faultNames) {
        if (entry.fault == fault) {
            return entry.name;
        }
    }
    return "?";
}

std::optional<LibraryFault> LibraryFaultFromName(const std::string& name) {
    for (const auto& entry : faultNames) {
        if (name == entry.name) {
            return entry.fault;
        }
    }
    return std::nullopt;
}

std::string ScenarioParsing::LibraryFaultNames() {
    std::string names;
    for (const auto& entry : faultNames) {
        names += std::string(names.empty() ? "" : ", ") + entry.name;
    }
    return names;
}

} // namespace Sim

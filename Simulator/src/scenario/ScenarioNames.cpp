// The names a scenario and its transcript use for keys, pad buttons, movements and library faults.
#include "ScenarioParsing.h"

#include <algorithm>
#include <cstdio>

namespace Sim {

namespace {

// The one table of Windows virtual-key codes by name: the name a scenario and its transcript use
// (none where no scenario needs the key) and the name a player knows the key by (none for keys
// the settings preview never names). Letters, digits and F1 to F24 are spelled out by the code.
struct KeyName {
    // Each code has one row, so a search by code can stop at the first match.
    int code;
    // Can be null, so a search has to test it first: comparing a std::string with a null pointer
    // is undefined.
    const char* name;
    const char* player;
};

// The plain modifiers and their left and right forms are separate rows with separate codes:
// `SHIFT` is 0x10, `LSHIFT` 0xA0. No lookup here turns one into the other.
constexpr KeyName keyNames[] = {
    {0x01, nullptr, "the left mouse button"},
    {0x02, nullptr, "the right mouse button"},
    {0x04, nullptr, "the middle mouse button"},
    {0x05, nullptr, "the mouse's back button"},
    {0x06, nullptr, "the mouse's forward button"},
    {0x08, "BACKSPACE", "Backspace"},
    {0x09, "TAB", "Tab"},
    {0x0D, "ENTER", "Enter"},
    {0x10, "SHIFT", "Shift"},
    {0x11, "CTRL", "Ctrl"},
    {0x12, "ALT", "Alt"},
    {0x13, "PAUSE", "Pause"},
    {0x14, "CAPSLOCK", "Caps Lock"},
    {0x1B, "ESC", "Esc"},
    {0x20, "SPACE", "the space bar"},
    {0x21, "PAGEUP", "Page Up"},
    {0x22, "PAGEDOWN", "Page Down"},
    {0x23, "END", "End"},
    {0x24, "HOME", "Home"},
    {0x25, "LEFT", "the left arrow"},
    {0x26, "UP", "the up arrow"},
    {0x27, "RIGHT", "the right arrow"},
    {0x28, "DOWN", "the down arrow"},
    {0x2C, nullptr, "Print Screen"},
    {0x2D, "INSERT", "Insert"},
    {0x2E, "DELETE", "Delete"},
    {0x5B, nullptr, "the left Windows key"},
    {0x5C, nullptr, "the right Windows key"},
    {0x5D, nullptr, "the menu key"},
    {0x60, "NUM0", "the keypad's 0"},
    {0x61, "NUM1", "the keypad's 1"},
    {0x62, "NUM2", "the keypad's 2"},
    {0x63, "NUM3", "the keypad's 3"},
    {0x64, "NUM4", "the keypad's 4"},
    {0x65, "NUM5", "the keypad's 5"},
    {0x66, "NUM6", "the keypad's 6"},
    {0x67, "NUM7", "the keypad's 7"},
    {0x68, "NUM8", "the keypad's 8"},
    {0x69, "NUM9", "the keypad's 9"},
    {0x6A, nullptr, "the keypad's *"},
    {0x6B, nullptr, "the keypad's +"},
    {0x6C, nullptr, "the keypad's separator"},
    {0x6D, nullptr, "the keypad's -"},
    {0x6E, nullptr, "the keypad's decimal point"},
    {0x6F, nullptr, "the keypad's /"},
    {0xA0, "LSHIFT", nullptr},
    {0xA1, "RSHIFT", nullptr},
    {0xA2, "LCTRL", nullptr},
    {0xA3, "RCTRL", nullptr},
    {0xA4, "LALT", nullptr},
    {0xA5, "RALT", nullptr},
};

// For these keys the virtual-key code equals the ASCII code of the capital letter or digit. Lower
// case must stay out of the range: 'a' is 0x61, which is the keypad's 1.
bool IsLetterOrDigit(int vk) {
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
}

// F1 to F24 are consecutive, so the number of the key is the code less 0x6F.
bool IsFunctionKey(int vk) {
    return vk >= 0x70 && vk <= 0x87;
}

struct ButtonName {
    const char* name;
    // One bit per button, with the values XInput uses.
    std::uint16_t mask;
};

// The row order is the order in which PadButtonsText writes the names. The triggers have no row,
// as PadState keeps them as values of their own.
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

// Searched in both directions, and listed in this order in the message for an unknown fault. A new
// LibraryFault needs a row here, or no scenario can name it and it is written as `?`.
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

// Tries the spellings in turn: a single letter or digit, F with a number, a hexadecimal code, then
// the table. Case does not matter, and a name that fits none of them gives nullopt.
std::optional<int> VirtualKeyFromName(const std::string& name) {
    std::string upper = Upper(name);
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        // The character is its own key code: `w` becomes 'W', 0x57.
        return upper[0];
    }
    // `F` alone never gets here; it was taken above as the letter.
    if (upper.size() >= 2 && upper[0] == 'F' && std::all_of(upper.begin() + 1, upper.end(), ::isdigit)) {
        int number = std::stoi(upper.substr(1));
        if (number >= 1 && number <= 24) {
            // `F5` gives 0x6F + 5 = 0x74. A number such as 25 falls through, matches no row and
            // ends as nullopt.
            return 0x6F + number;
        }
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. `0x` with nothing after it goes on to the table and finds no row.
    if (upper.rfind("0X", 0) == 0 && upper.size() > 2) {
        // stoi throws when no hexadecimal digit follows or the number does not fit an int. Both
        // end as nullopt, like a code outside 1 to 255.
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
        if (key.name && upper == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

// For codes from 1 to 255 the result can be read back by VirtualKeyFromName: 0x74 is written `F5`,
// and `F5` gives 0x74 again.
std::string VirtualKeyName(int vk) {
    if (IsLetterOrDigit(vk)) {
        return std::string(1, static_cast<char>(vk));
    }
    if (IsFunctionKey(vk)) {
        return "F" + std::to_string(vk - 0x6F);
    }
    for (const auto& key : keyNames) {
        // A row without a scenario name is passed over, so the left Windows key is written as
        // `0x5B`.
        if (key.code == vk && key.name) {
            return key.name;
        }
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", vk);
    return text;
}

std::string PlayerKeyName(int vk) {
    if (IsLetterOrDigit(vk)) {
        return "the key " + std::string(1, static_cast<char>(vk));
    }
    if (IsFunctionKey(vk)) {
        const int number = vk - 0x6F;
        // Only F5 and F9 get an addition; the other function keys end after the number.
        return "the key F" + std::to_string(number) +
               (number == 5 ? " (the quick-save key)" : number == 9 ? " (the quick-load key)" : "");
    }
    for (const auto& key : keyNames) {
        // Rows with no player's name are skipped here and end in the text with the bare code.
        if (key.code == vk && key.player) {
            return key.player;
        }
    }
    char text[64];
    // With a two-digit code the text has 44 characters, so the buffer leaves room to spare;
    // snprintf would cut a longer one short.
    std::snprintf(text, sizeof text, "the key code 0x%02X (no key on most keyboards)", vk);
    return text;
}

// Case does not matter here, unlike in LibraryFaultFromName, which compares the name as given.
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
        // A bit without a row adds nothing to the text. 0x1001 gives `DPAD_UP+A`, and 0 gives an
        // empty text.
        if (buttons & button.mask) {
            text += (text.empty() ? "" : "+") + std::string(button.name);
        }
    }
    return text;
}

// Writes the flags in a fixed order, whatever order the scenario used: `airborne+walking` comes
// out as `walking+airborne`. ParseMovement accepts the result.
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
    // With no flag set the text would be empty, so the state gets the name ParseMovement knows for
    // it.
    return text.empty() ? "standing" : text;
}

std::string LibraryFaultName(LibraryFault fault) {
    for (const auto& entry : faultNames) {
        if (entry.fault == fault) {
            return entry.name;
        }
    }
    // Reached for a value with no row. LibraryFaultFromName does not accept this text.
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

// Built from the table on each call, so the list in ParseFault's message cannot drift from the
// names the lookup accepts.
std::string ScenarioParsing::LibraryFaultNames() {
    std::string names;
    for (const auto& entry : faultNames) {
        names += std::string(names.empty() ? "" : ", ") + entry.name;
    }
    return names;
}

} // namespace Sim

/*
 * Reads single settings out of the snapshot it is given, either passing the value on or turning a
 * stored name into its numeric code. Nothing is kept between calls, so a result belongs to that
 * snapshot alone.
 */
#include "Settings/Names.h"
#include "Settings/Settings.h"

#include <array>
#include <utility>

namespace Settings {

namespace {
// Compares exactly, letter case included, and the first match wins. Text that is not in the table
// gives 0, the same as an entry whose code is 0.
template <std::size_t N, class Code>
Code Decode(const std::string& text, const std::array<std::pair<std::string_view, Code>, N>& names) {
    for (const auto& [name, code] : names) {
        if (text == name) {
            return code;
        }
    }
    return Code{0};
}
} // namespace

std::string GetEffectShaderFormIDForSpeedUp(const Snapshot& values) {
    return values.GetString(Keys::EffectShaderFormIDForSpeedUp);
}

std::int32_t GetControllerButtonCode(const Snapshot& values) {
    return Decode(values.GetString(Keys::ControllerButton), controllerButtonNames);
}

std::uint8_t GetSpeedManagerKey1Code(const Snapshot& values) {
    const std::string& text = values.GetString(Keys::SpeedManagerKey1);
    // The test for empty text must come before front(), which is undefined on an empty string.
    if (text == unboundKeyName || text.empty()) {
        return 0;
    }
    // The first byte is taken as a virtual-key code as it stands: "t" is F5, not T.
    return static_cast<std::uint8_t>(text.front());
}

std::uint8_t GetSpeedManagerKey2Code(const Snapshot& values) {
    return Decode(values.GetString(Keys::SpeedManagerKey2), modifierKeyNames);
}

bool GetEffectShaderForSpeedupOn(const Snapshot& values) {
    return values.GetBool(Keys::EffectShaderForSpeedupOn);
}

double GetSprintPowerRatio(const Snapshot& values) {
    return values.GetFloat(Keys::SprintPowerRatio);
}

std::int32_t GetLogLevel(const Snapshot& values) {
    return values.GetInt(Keys::LogLevel);
}

} // namespace Settings

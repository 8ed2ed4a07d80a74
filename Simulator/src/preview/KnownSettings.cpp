// The preview's list of the plugin's settings: every setting a player may write, with its default
// text and how it is read. Checked against the shipped settings file by the unit tests.
#include "Preview.h"

namespace Sim::Preview {

// Holds one table, built on the first call and shared by every later one, from which the other two
// functions work. FindSetting walks it in order and hands back a pointer into it, while
// DefaultsInForce copies it into a fresh map that the caller may change without touching the
// table.
const std::vector<KnownSetting>& KnownSettings() {
    // The last column goes with the form of the default: 'b' for true or false, 'i' for whole
    // numbers, 'f' for decimals, 's' for text, so 000ef400 stays text.
    static const std::vector<KnownSetting> settings = {
        {"GeneralMajor", "EffectShaderForSpeedupOn", "true", 'b'},
        {"GeneralMajor", "EsmNotLoadCheckOn", "false", 'b'},
        {"GeneralMajor", "SpeedManagerKey1", "T", 's'},
        {"GeneralMajor", "SpeedManagerKey2", "T", 's'},
        {"GeneralMajor", "EffectShaderFormIDForSpeedUp", "000ef400", 's'},
        {"GeneralMajor", "ControllerButton", "RB", 's'},
        {"GeneralMajor", "SlidingBonusCount", "20", 'i'},
        {"GeneralMajor", "MultiplierMinThreshold", "0.1", 'f'},
        {"GeneralMajor", "MultiplierMaxThreshold", "400.0", 'f'},
        {"GeneralMajor", "MultiplierDownRate", "0.8", 'f'},
        {"GeneralMajor", "MultiplierUpRate", "1.05", 'f'},
        {"GeneralMajor", "FallspeedMultiplierMinThreshold", "0.1", 'f'},
        {"GeneralMajor", "FallspeedMultiplierMaxThreshold", "75.0", 'f'},
        {"GeneralMajor", "FallspeedMultiplierDownRate", "0.9", 'f'},
        {"GeneralMajor", "FallspeedMultiplierUpRate", "1.05", 'f'},
        {"GeneralMajor", "CrouchPowerRatio", "2.0", 'f'},
        {"GeneralMajor", "SprintPowerRatio", "0.7", 'f'},
        {"GeneralMajor", "FirstJumpMultiplier", "3.0", 'f'},
        {"GeneralMinor", "FxWwiseEffectOn", "true", 'b'},
        {"GeneralMinor", "FxWwiseEffectID", "OBJ_MQ104B_Computer_Repair", 's'},
        {"GeneralMinor", "SettingsNoticeOn", "true", 'b'},
        {"GeneralMinor", "TimePerFrame", "50", 'i'},
        {"Debug", "LogLevel", "0", 'i'},
    };
    return settings;
}

// Both names must match exactly, case included; a key under another section is not found, and the
// result is then null.
const KnownSetting* FindSetting(const std::string& section, const std::string& key) {
    for (const auto& s : KnownSettings()) {
        if (section == s.section && key == s.key) {
            // The loop variable must stay a reference, since the address of a copy would dangle
            // after the return.
            return &s;
        }
    }
    return nullptr;
}

std::map<std::string, std::string> DefaultsInForce() {
    std::map<std::string, std::string> inForce;
    for (const auto& s : KnownSettings()) {
        // Section and key join as in ReadTrace, so Debug and LogLevel give "Debug.LogLevel" with
        // the text "0".
        inForce[std::string(s.section) + "." + s.key] = s.defaultText;
    }
    return inForce;
}

} // namespace Sim::Preview

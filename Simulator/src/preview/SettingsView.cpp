// What the report says of the settings file: the plugin's verdict read from the log of a run with
// it, what the preview tells of the values the plugin took, what the course saw; and the few
// defaults of every setting, shown where the file gives no value.

#include "Preview.h"
#include "SettingsParts.h"

#include "Toml.h"

#include <algorithm>
#include <cstdlib>

namespace Sim::Preview {

namespace {

// A file the plugin loaded that gave it nothing to take and nothing to refuse.
void NothingSet(const std::string& listing, SettingsView& view) {
    if (!view.plugin.values.empty() || !view.plugin.diagnostics.empty()) {
        return;
    }
    bool commentsOnly = true;
    bool blank = true;
    for (const std::string& line : Lines(listing)) {
        const std::string text = Trim(line);
        blank = blank && text.empty();
        commentsOnly = commentsOnly && (text.empty() || text[0] == '#');
    }
    view.notes.push_back({0, blank          ? "The file is empty: every setting at its default."
                             : commentsOnly ? "The file sets nothing (it holds only comments and blank lines): every "
                                              "setting at its default."
                                            : "The file gives no setting a value: every setting at its default."});
}

// A line of the plugin's verdict as the report shows it.
Problem FromPlugin(const Diagnostic& d) {
    std::string text = ShownWords(d.words);
    if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') {
        text += ".";
    }
    if (!d.parser.empty()) {
        text += " The TOML parser says: " + ShownWords(d.parser) + ".";
    }
    return {d.line, text};
}

// "Section.Key" of each setting the file gives a value, of any kind, as the plugin's parser sees it.
std::set<std::string> GivenKeys(const std::string& path, const std::string& bytes) {
    std::set<std::string> given;
    try {
        const toml::table root = toml::parse(bytes, path);
        for (const auto& s : ShownDefaults()) {
            if (root[s.section][s.key].node()) {
                given.insert(std::string(s.section) + "." + s.key);
            }
        }
    } catch (const toml::parse_error&) {
    }
    return given;
}

} // namespace

const std::vector<ShownDefault>& ShownDefaults() {
    // Every setting of the plugin, as a player reads them (the README's order).
    static const std::vector<ShownDefault> defaults = {
        {"GeneralMajor", "SpeedManagerKey1", "T"},
        {"GeneralMajor", "SpeedManagerKey2", "T"},
        {"GeneralMajor", "ControllerButton", "RB"},
        {"GeneralMajor", "EffectShaderForSpeedupOn", "true"},
        {"GeneralMajor", "EffectShaderFormIDForSpeedUp", "000ef400"},
        {"GeneralMajor", "EsmNotLoadCheckOn", "false"},
        {"GeneralMajor", "SlidingBonusCount", "20"},
        {"GeneralMajor", "MultiplierMinThreshold", "0.1"},
        {"GeneralMajor", "MultiplierMaxThreshold", "400.0"},
        {"GeneralMajor", "MultiplierDownRate", "0.8"},
        {"GeneralMajor", "MultiplierUpRate", "1.05"},
        {"GeneralMajor", "FallspeedMultiplierMinThreshold", "0.1"},
        {"GeneralMajor", "FallspeedMultiplierMaxThreshold", "75.0"},
        {"GeneralMajor", "FallspeedMultiplierDownRate", "0.9"},
        {"GeneralMajor", "FallspeedMultiplierUpRate", "1.05"},
        {"GeneralMajor", "CrouchPowerRatio", "2.0"},
        {"GeneralMajor", "SprintPowerRatio", "0.7"},
        {"GeneralMajor", "FirstJumpMultiplier", "3.0"},
        {"GeneralMinor", "FxWwiseEffectOn", "true"},
        {"GeneralMinor", "FxWwiseEffectID", "OBJ_MQ104B_Computer_Repair"},
        {"GeneralMinor", "SettingsNoticeOn", "true"},
        {"GeneralMinor", "TimePerFrame", "50"},
        {"Debug", "LogLevel", "0"},
    };
    return defaults;
}

std::map<std::string, std::string> DefaultsInForce() {
    std::map<std::string, std::string> inForce;
    for (const auto& s : ShownDefaults()) {
        inForce[std::string(s.section) + "." + s.key] = s.defaultText;
    }
    return inForce;
}

SettingsView ExamineSettings(const std::string& path, bool present, const std::string& bytes,
                             const LegRun& firstLeg) {
    SettingsView view;
    view.path = path;
    view.present = present;
    view.bytes = bytes;
    view.inForce = DefaultsInForce();
    if (!present) {
        return view;
    }
    view.listing = ListingText(bytes);
    view.plugin = ReadPluginLog(firstLeg.log);
    if (view.plugin.loaded) {
        view.inFile = GivenKeys(path, bytes);
    }
    for (const Diagnostic& d : view.plugin.diagnostics) {
        view.problems.push_back(FromPlugin(d));
    }
    view.unlisted = view.plugin.unlisted;
    for (const auto& [name, value] : view.plugin.values) {
        view.inForce[name] = value.stored;
    }
    if (view.plugin.loaded) {
        TellTakenValues(path, bytes, firstLeg, view);
        NothingSet(view.listing, view);
    }
    if (!firstLeg.switchedOn && firstLeg.completed) {
        view.problems.push_back({0, "With these settings the speed-up cannot be switched on: pressing every key and "
                                    "button at once did not start it. SpeedManagerKey1, SpeedManagerKey2 and "
                                    "ControllerButton bind nothing."});
    }
    const auto byLine = [](const Problem& a, const Problem& b) { return a.line < b.line; };
    std::stable_sort(view.problems.begin(), view.problems.end(), byLine);
    std::stable_sort(view.notes.begin(), view.notes.end(), byLine);
    return view;
}

double NumberInForce(const SettingsView& view, const char* section, const char* key) {
    auto it = view.inForce.find(std::string(section) + "." + key);
    if (it == view.inForce.end()) {
        return 0.0;
    }
    return std::strtod(it->second.c_str(), nullptr);
}

} // namespace Sim::Preview

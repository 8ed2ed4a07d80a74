/*
 * Loads a settings file's bytes into the plugin's process-wide settings and writes the settings
 * table out as a JSON array. SettingsJson first clears what earlier loads left, then loads, and
 * only then reads the rows, because InForce asks the shared settings and not the bytes. The small
 * helpers each turn one part of a row into text. After the call the loaded settings stay in force
 * and the silent logger stays the default one.
 */
#include "SettingsTable.h"

#include "FrameLoop.h"
#include "Platform/WebHost.h"
#include "Settings/Names.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Table.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Web {

namespace {

using Settings::Type;

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are copied unchanged, which keeps UTF-8 intact.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += fmt::format("\\u{:04x}", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A number as the file would write it: the float's shortest text where it is one.
std::string NumberText(double value, Type type) {
    if (type == Type::Int) {
        return fmt::format("{}", static_cast<long long>(value));
    }
    // A float widened to double shows its rounding: 0.1f would print as 0.10000000149011612. When
    // the value survives the trip through float it is printed as one, giving 0.1.
    if (static_cast<double>(static_cast<float>(value)) == value) {
        return fmt::format("{}", static_cast<float>(value));
    }
    return fmt::format("{}", value);
}

// JSON has no infinity or NaN, so these become null, as does a bound whose size reaches
// Settings::Rules::largest.
std::string Bound(double value, Type type) {
    return std::isfinite(value) && std::fabs(value) < Settings::Rules::largest ? NumberText(value, type) : "null";
}

// Matches by key alone, whatever the section. For other keys the list is empty, which SettingsJson
// writes as null.
std::vector<std::string> Choices(std::string_view key) {
    std::vector<std::string> names;
    if (key == "SpeedManagerKey1") {
        names.emplace_back(Settings::unboundKeyName);
        for (char c = 'A'; c <= 'Z'; ++c) {
            // The arguments are a count and a character, which makes a one-letter string.
            names.emplace_back(1, c);
        }
        for (char c = '0'; c <= '9'; ++c) {
            names.emplace_back(1, c);
        }
    } else if (key == "SpeedManagerKey2") {
        for (const auto& [name, code] : Settings::modifierKeyNames) {
            names.emplace_back(name);
        }
        names.emplace_back(Settings::unboundKeyName);
    } else if (key == "ControllerButton") {
        for (const auto& [name, code] : Settings::controllerButtonNames) {
            names.emplace_back(name);
        }
        names.emplace_back(Settings::unboundKeyName);
    }
    return names;
}

// Gives plain text for each type; the caller quotes it, so numbers and booleans in force are JSON
// strings too, unlike min and max.
std::string InForce(const Settings::Setting& row) {
    switch (row.type) {
    case Type::Bool:
        return Settings::GetBool(row.section, row.key) ? "true" : "false";
    case Type::String:
        return Settings::GetString(row.section, row.key);
    case Type::Int:
        return std::to_string(Settings::GetInt(row.section, row.key));
    case Type::Float:
        return NumberText(Settings::GetFloat(row.section, row.key), Type::Float);
    }
    return {};
}

constexpr const char* TypeName(Type type) {
    switch (type) {
    case Type::Bool:
        return "bool";
    case Type::String:
        return "string";
    case Type::Int:
        return "int";
    case Type::Float:
        return "float";
    }
    return "";
}

} // namespace

std::string SettingsJson(const std::optional<std::string>& bytes) {
    // A load of its own, as at a game's start, with nothing logged.
    Settings::EnsureDefaults();
    // The resets come before the load, so a key absent from these bytes shows its default and not
    // a value from an earlier call.
    Settings::ForgetLoads();
    Settings::ResetToDefaults();
    ResetFrameLoop();
    logLevel.store(0);
    Platform::WebHost::SetSettingsFile(bytes);
    // A logger without sinks drops its messages. It has to be in place before Load for the load's
    // own lines to go nowhere.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("no log"));
    Settings::Load();
    (void)Settings::TakeNotice();

    std::string out = "[";
    bool first = true;
    for (const Settings::Setting& row : Settings::settingsTable) {
        const bool number = row.type == Type::Int || row.type == Type::Float;
        // A numeric row without a documented rule falls back to its refusal text.
        std::string rule = number ? std::string(row.number.documented.empty() ? row.number.refusal : row.number.documented)
                           : row.type == Type::String ? std::string(row.text.documented)
                                                      : std::string("\"true\" or \"false\"");
        const std::vector<std::string> choices = Choices(row.key);
        std::string choiceList = "null";
        if (!choices.empty()) {
            choiceList = "[";
            for (std::size_t i = 0; i < choices.size(); ++i) {
                choiceList += (i ? "," : "") + Json(choices[i]);
            }
            choiceList += "]";
        }
        // Bounds and choices go in unquoted because they are JSON already, or null. The comma
        // comes before each row but the first, so none trails at the end.
        out += fmt::format("{}\n{{\"section\":{},\"key\":{},\"type\":\"{}\",\"inForce\":{},\"default\":{},\"rule\":{},\"min\":{},\"max\":{},\"choices\":{}}}",
                           first ? "" : ",", Json(row.section), Json(row.key), TypeName(row.type), Json(InForce(row)),
                           Json(row.defaultText), Json(rule), number ? Bound(row.number.low, row.type) : "null",
                           number ? Bound(row.number.high, row.type) : "null", choiceList);
        first = false;
    }
    return out + "\n]";
}

} // namespace Web

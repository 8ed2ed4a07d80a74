#include "AllocationCount.h"
#include "GameFolder.h"
#include "TomlShapes.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

namespace fs = std::filesystem;

// Runs the work on a thread whose stack reserve is exactly that many bytes, as a game's thread has.
template <class Work> void RunOnStack(std::size_t bytes, Work work) {
#ifdef _WIN32
    // Without the reservation flag the size is only what is committed at first, and the reserve
    // stays the executable's own default.
    const auto run = [](void* argument) -> DWORD {
        (*static_cast<Work*>(argument))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, bytes, run, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    const auto run = [](void* argument) -> void* {
        (*static_cast<Work*>(argument))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#endif
}

const std::string pathText = "Data/SFSE/Plugins/Zephyrun.ini";
const std::string pathLine = "Zephyrun: path=" + pathText;
const std::string notFoundLine = "path:" + pathText + " not found";
const std::string notice =
    "There is an error in editing Zephyrun.ini. _ Loading of ini file has been stopped and the contents of "
    "this "
    "file will not be reflected. _ Please correct ini file according to the error message. _ If you are "
    "unsure, "
    "please re-download the file for this mod or otherwise restore it to its original state.";

std::string TraceLine(const std::string& section, const std::string& key, const std::string& text,
                      const std::string& stored) {
    return "Zephyrun: Category:" + section + ", SettingName:" + key + ", ConfigFileValue:" + text +
           ", Settings:" + stored;
}

std::string CantParseLine(const std::string& type, const std::string& text, const std::string& section,
                          const std::string& key) {
    return "can't parse value:" + text + " to " + type + " in Category:" + section + ", SettingName:" + key;
}

std::string RefusedLine(const std::string& text, const std::string& section, const std::string& key) {
    return "can't accept value:" + text + " for console command in Category:" + section +
           ", SettingName:" + key;
}

using Value = std::variant<bool, std::string, std::int32_t, double>;

struct Expected {
    std::string section;
    std::string key;
    Value value;
};

void ExpectStored(const Expected& expected) {
    SCOPED_TRACE(expected.section + "/" + expected.key);
    if (const auto* b = std::get_if<bool>(&expected.value)) {
        EXPECT_EQ(Settings::GetBool(expected.section, expected.key), *b);
    } else if (const auto* s = std::get_if<std::string>(&expected.value)) {
        EXPECT_EQ(Settings::GetString(expected.section, expected.key), *s);
    } else if (const auto* i = std::get_if<std::int32_t>(&expected.value)) {
        EXPECT_EQ(Settings::GetInt(expected.section, expected.key), *i);
    } else {
        // Bit for bit: infinities, and single-precision values widened, must match exactly.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Settings::GetFloat(expected.section, expected.key)),
                  std::bit_cast<std::uint64_t>(std::get<double>(expected.value)));
    }
}

bool SameValues(const Settings::Values& a, const Settings::Values& b) {
    using Settings::TableOf;
    using Settings::Type;
    for (const std::string_view section : Settings::settingSections) {
        if (TableOf<Type::Bool>(a, section) != TableOf<Type::Bool>(b, section) ||
            TableOf<Type::String>(a, section) != TableOf<Type::String>(b, section) ||
            TableOf<Type::Int>(a, section) != TableOf<Type::Int>(b, section) ||
            TableOf<Type::Float>(a, section) != TableOf<Type::Float>(b, section)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each test runs in a fresh game folder of its own, with the log captured and the store at its
// defaults.
class SettingsLoad : public InGameFolder {
  protected:
    // Saved a while before the load: a file saved a moment ago is read only once it has held still.
    static void WriteIni(const std::string& text) {
        {
            std::ofstream file(pathText, std::ios::binary | std::ios::trunc);
            file << text;
        }
        std::filesystem::last_write_time(pathText, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    }

    // Writes the file, loads it and returns the lines the load wrote.
    std::vector<std::string> LoadText(const std::string& text) {
        WriteIni(text);
        return LoadAgain();
    }

    // The same, as if the load before had found no problems: a reload that finds the same problems
    // as the load before says so in one line instead of its lines.
    std::vector<std::string> LoadTextAsNew(const std::string& text) {
        Settings::ForgetLoads();
        return LoadText(text);
    }

    // The lines of the load as the loader's own steps write them; the verdict's lines that follow
    // them ("Zephyrun.ini:...") are kept apart in verdict_.
    std::vector<std::string> LoadAgain() {
        log_->Take();
        Settings::Load();
        std::vector<std::string> lines;
        verdict_.clear();
        for (std::string& line : log_->Take()) {
            (line.rfind("Zephyrun.ini:", 0) == 0 ? verdict_ : lines).push_back(std::move(line));
        }
        return lines;
    }

    std::vector<std::string> verdict_;
};

struct LoadCase {
    std::string name;
    std::string file;
    std::vector<Expected> values;
    std::vector<std::string> lines; // besides the path line every load of a present file writes
    std::int32_t logLevelAfter = 0;
};

TEST_F(SettingsLoad, FileTexts) {
    const std::string major = "GeneralMajor", minor = "GeneralMinor";
    const LoadCase cases[] = {
        {"int with a unit",
         "[GeneralMinor]\nTimePerFrame = \"30ms\"\n",
         {{minor, "TimePerFrame", 30}},
         {TraceLine(minor, "TimePerFrame", "30ms", "30")}},
        {"int after a blank",
         "[GeneralMinor]\nTimePerFrame = \" 7\"\n",
         {{minor, "TimePerFrame", 7}},
         {TraceLine(minor, "TimePerFrame", " 7", "7")}},
        {"int written in hex",
         "[GeneralMinor]\nTimePerFrame = \"0x10\"\n",
         {{minor, "TimePerFrame", 0}},
         {TraceLine(minor, "TimePerFrame", "0x10", "0")}},
        {"negative int",
         "[GeneralMinor]\nTimePerFrame = \"-1\"\n",
         {{minor, "TimePerFrame", -1}},
         {TraceLine(minor, "TimePerFrame", "-1", "-1")}},
        {"int without digits",
         "[GeneralMinor]\nTimePerFrame = \"abc\"\n",
         {{minor, "TimePerFrame", 50}},
         {CantParseLine("int", "abc", minor, "TimePerFrame")}},
        {"int above the range",
         "[GeneralMinor]\nTimePerFrame = \"2147483648\"\n",
         {{minor, "TimePerFrame", 50}},
         {CantParseLine("int", "2147483648", minor, "TimePerFrame")}},
        {"float at single precision",
         "[GeneralMajor]\nMultiplierUpRate = \"1.05\"\n",
         {{major, "MultiplierUpRate", 1.0499999523162842}},
         {TraceLine(major, "MultiplierUpRate", "1.05", "1.0499999523162842")}},
        {"float 0.1 differs from the default 0.1",
         "[GeneralMajor]\nMultiplierMinThreshold = \"0.1\"\n",
         {{major, "MultiplierMinThreshold", 0.10000000149011612}},
         {TraceLine(major, "MultiplierMinThreshold", "0.1", "0.10000000149011612")}},
        {"float beyond single precision",
         "[GeneralMajor]\nMultiplierUpRate = \"1e40\"\n",
         {{major, "MultiplierUpRate", 1.05}},
         {CantParseLine("float", "1e40", major, "MultiplierUpRate")}},
        {"float without a number",
         "[GeneralMajor]\nCrouchPowerRatio = \"fast\"\n",
         {{major, "CrouchPowerRatio", 2.0}},
         {CantParseLine("float", "fast", major, "CrouchPowerRatio")}},
        {"bool TRUE",
         "[GeneralMajor]\nEffectShaderForSpeedupOn = \"TRUE\"\n",
         {{major, "EffectShaderForSpeedupOn", false}},
         {TraceLine(major, "EffectShaderForSpeedupOn", "TRUE", "false")}},
        {"bool 1",
         "[GeneralMajor]\nEffectShaderForSpeedupOn = \"1\"\n",
         {{major, "EffectShaderForSpeedupOn", false}},
         {TraceLine(major, "EffectShaderForSpeedupOn", "1", "false")}},
        {"bool false",
         "[GeneralMajor]\nEffectShaderForSpeedupOn = \"false\"\n",
         {{major, "EffectShaderForSpeedupOn", false}},
         {TraceLine(major, "EffectShaderForSpeedupOn", "false", "false")}},
        {"bool true and True",
         "[GeneralMajor]\nEsmNotLoadCheckOn = \"true\"\n[GeneralMinor]\nFxWwiseEffectOn = \"True\"\n",
         {{major, "EsmNotLoadCheckOn", true}, {minor, "FxWwiseEffectOn", true}},
         {TraceLine(major, "EsmNotLoadCheckOn", "true", "true"),
          TraceLine(minor, "FxWwiseEffectOn", "True", "true")}},
        {"empty texts keep their values",
         "[GeneralMajor]\nEffectShaderForSpeedupOn = \"\"\nSlidingBonusCount = "
         "''\n[GeneralMinor]\nFxWwiseEffectID = \"\"\n",
         {{major, "EffectShaderForSpeedupOn", true},
          {major, "SlidingBonusCount", 20},
          {minor, "FxWwiseEffectID", std::string("OBJ_MQ104B_Computer_Repair")}},
         {}},
        {"escapes are resolved",
         "[GeneralMinor]\nFxWwiseEffectID = \"Sound\\u0041_B\"\n",
         {{minor, "FxWwiseEffectID", std::string("SoundA_B")}},
         {TraceLine(minor, "FxWwiseEffectID", "SoundA_B", "SoundA_B")}},
        // The log shows a backslash doubled and other bytes outside printable ASCII as \xNN.
        {"texts are logged escaped",
         "[GeneralMajor]\nControllerButton = \"R\\\\B\\n[x]\"\n",
         {{major, "ControllerButton", std::string("R\\B\n[x]")}},
         {TraceLine(major, "ControllerButton", "R\\\\B\\x0a[x]", "R\\\\B\\x0a[x]")}},
        {"multi-line string",
         "[GeneralMajor]\nControllerButton = \"\"\"\nLB\"\"\"\n",
         {{major, "ControllerButton", std::string("LB")}},
         {TraceLine(major, "ControllerButton", "LB", "LB")}},
        {"multi-line string trimmed up to a non-ASCII letter",
         "[GeneralMajor]\nControllerButton = \"\"\"\\\n  \xC3\x9C"
         "ber\"\"\"\n",
         {{major, "ControllerButton",
           std::string("\xC3\x9C"
                       "ber")}},
         {TraceLine(major, "ControllerButton", "\\xc3\\x9cber", "\\xc3\\x9cber")}},
        {"text ends at a NUL",
         "[GeneralMajor]\nControllerButton = \"LB\\u0000RB\"\n",
         {{major, "ControllerButton", std::string("LB")}},
         {TraceLine(major, "ControllerButton", "LB", "LB")}},
        {"values that are not strings are ignored",
         "[GeneralMinor]\nTimePerFrame = 30\nFxWwiseEffectOn = false\n[GeneralMajor]\nCrouchPowerRatio = "
         "1.5\n",
         {{minor, "TimePerFrame", 50}, {minor, "FxWwiseEffectOn", true}, {major, "CrouchPowerRatio", 2.0}},
         {}},
        {"section name in lower case is ignored",
         "[generalminor]\nTimePerFrame = \"30\"\n",
         {{minor, "TimePerFrame", 50}},
         {}},
        {"section that is not a table is ignored",
         "GeneralMinor = \"30\"\n",
         {{minor, "TimePerFrame", 50}},
         {}},
        {"key of another section is ignored",
         "[Debug]\nTimePerFrame = \"30\"\n",
         {{minor, "TimePerFrame", 50}},
         {}},
        {"extra section and keys are ignored",
         "[Extra]\nTimePerFrame = \"1\"\n[GeneralMinor]\nTimePerFrame = \"30\"\nTimeperframe = \"40\"\nMore "
         "= \"2\"\n",
         {{minor, "TimePerFrame", 30}},
         {TraceLine(minor, "TimePerFrame", "30", "30")}},
        {"dotted key and inline table",
         "GeneralMinor.TimePerFrame = \"30\"\nDebug = { LogLevel = \"1\" }\n",
         {{minor, "TimePerFrame", 30}, {"Debug", "LogLevel", 1}},
         {TraceLine(minor, "TimePerFrame", "30", "30"), TraceLine("Debug", "LogLevel", "1", "1")},
         1},
        // Written although the file asks for less: the new level applies only once the load ends.
        {"LogLevel from the file",
         "[Debug]\nLogLevel = \"2\"\n",
         {{"Debug", "LogLevel", 2}, {minor, "TimePerFrame", 50}},
         {TraceLine("Debug", "LogLevel", "2", "2")},
         2},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::ResetToDefaults();
        logLevel = 0;
        std::vector<std::string> expectedLines = c.lines;
        expectedLines.push_back(pathLine);
        EXPECT_EQ(Sorted(LoadText(c.file)), Sorted(expectedLines));
        for (const Expected& expected : c.values) {
            ExpectStored(expected);
        }
        EXPECT_EQ(logLevel.load(), c.logLevelAfter);
    }
}

TEST_F(SettingsLoad, ConsoleTextsTakeOnlyTheirStandardForms) {
    struct Case {
        std::string section, key, tomlText, text;
        bool accepted;
        std::string shown; // the refused text as the log shows it
    };
    const std::string major = "GeneralMajor", minor = "GeneralMinor";
    const std::string shader = "EffectShaderFormIDForSpeedUp", sound = "FxWwiseEffectID";
    const std::string longestSound(128, 's');
    // Under the file's size bound, and shown as a bounded prefix with its length.
    const std::string longText(60000, 'a');
    const std::string longShown = std::string(256, 'a') + "... (60000 bytes in all)";
    const Case cases[] = {
        {major, shader, "0001F2A3", "0001F2A3", true, ""},
        {major, shader, "7", "7", true, ""},
        {major, shader, "123456789", "123456789", false, "123456789"},
        {major, shader, "0x000EF400", "0x000EF400", false, "0x000EF400"},
        {major, shader, "player.kill", "player.kill", false, "player.kill"},
        {major, shader, "000ef40g", "000ef40g", false, "000ef40g"},
        {major, shader, "0000zzzz", "0000zzzz", false, "0000zzzz"},
        {major, shader, "ef.400", "ef.400", false, "ef.400"},
        {major, shader, "aBcDeF09", "aBcDeF09", true, ""},
        {major, shader, "000ef400 1000", "000ef400 1000", false, "000ef400 1000"},
        {major, shader, "00\\\"0", "00\"0", false, "00\"0"},
        {major, shader, "000ef400;qqq", "000ef400;qqq", false, "000ef400;qqq"},
        {major, shader, "000ef400\\nqqq", "000ef400\nqqq", false, "000ef400\\x0aqqq"},
        {major, shader, "000ef400\\t", "000ef400\t", false, "000ef400\\x09"},
        {major, shader, "\\u007F", "\x7F", false, "\\x7f"},
        {major, shader, "\\uFF10", "\xEF\xBC\x90", false, "\\xef\\xbc\\x90"}, // a full-width 0
        {minor, sound, "UI.Menu-OK_2", "UI.Menu-OK_2", true, ""},
        {minor, sound, longestSound, longestSound, true, ""},
        {minor, sound, longestSound + "s", longestSound + "s", false, longestSound + "s"},
        {minor, sound, longText, longText, false, longShown},
        {minor, sound, "Two Words", "Two Words", false, "Two Words"},
        {minor, sound, "\\u00DCml", "\xC3\x9Cml", false, "\\xc3\\x9cml"},
        {minor, sound, "a\\u2028b",
         "a\xE2\x80\xA8"
         "b",
         false, "a\\xe2\\x80\\xa8b"},
        {minor, sound, "a\\u2029b",
         "a\xE2\x80\xA9"
         "b",
         false, "a\\xe2\\x80\\xa9b"},
        {minor, sound, "a\\u0085b",
         "a\xC2\x85"
         "b",
         false, "a\\xc2\\x85b"},
        {minor, sound, "a\\\" \\\"b", "a\" \"b", false, "a\" \"b"},
        {minor, sound, "a;b", "a;b", false, "a;b"},
        {minor, sound, "a\\nb", "a\nb", false, "a\\x0ab"},
        {minor, sound, "a\\rb", "a\rb", false, "a\\x0db"},
        {minor, sound, "a\\\\b", "a\\b", false, "a\\\\b"},
        // Other texts never reach a command.
        {major, "ControllerButton", "R;B", "R;B", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = \"" + c.tomlText.substr(0, 40) + "\"");
        Settings::ResetToDefaults();
        const std::string before = Settings::GetString(c.section, c.key);
        const auto lines = LoadText("[" + c.section + "]\n" + c.key + " = \"" + c.tomlText + "\"\n");
        if (c.accepted) {
            EXPECT_EQ(Settings::GetString(c.section, c.key), c.text);
            EXPECT_EQ(lines,
                      (std::vector<std::string>{pathLine, TraceLine(c.section, c.key, c.text, c.text)}));
        } else {
            EXPECT_EQ(Settings::GetString(c.section, c.key), before);
            EXPECT_EQ(lines, (std::vector<std::string>{pathLine, RefusedLine(c.shown, c.section, c.key)}));
        }
    }
}

// Every ranged number key at both edges of the range the README gives it, written here apart from
// the loader's own rules: just inside and just outside each bound, the non-finite values, and one
// value inside the range that another key's rule would refuse (so a key checked by the wrong rule
// fails here).
TEST_F(SettingsLoad, NumbersOutsideTheirRangesAreRefused) {
    struct Range {
        std::vector<std::string> keys;
        std::string words; // as the README and the refusal line say it
        std::vector<std::string> inside, outside;
    };
    const Range ranges[] = {
        {{"MultiplierMinThreshold", "FallspeedMultiplierMinThreshold"},
         "a finite number, 0.01 or more",
         {"0.01", "3e38", "1e7"},
         {"0.0099999", "0", "-0.01", "inf", "nan"}},
        {{"MultiplierMaxThreshold", "FallspeedMultiplierMaxThreshold"},
         "from 0 to 1e6",
         {"0", "-0", "1e6", "1e5"},
         {"-0.001", "-75", "1000000.1", "1e10", "inf", "-inf", "nan"}},
        {{"MultiplierDownRate", "FallspeedMultiplierDownRate"},
         "from 0 to 0.98",
         {"0", "0.98", "0.005"},
         {"-0.001", "0.9801", "0.99999994", "1", "nan"}},
        {{"MultiplierUpRate", "FallspeedMultiplierUpRate"},
         "from 0 to 10",
         {"0", "-0", "10", "0.5"},
         {"-0.001", "-1", "-10", "10.001", "1e9", "inf", "nan"}},
        {{"SprintPowerRatio"}, "a finite number, 0 or more", {"0", "3e38"}, {"-0.001", "-inf", "inf", "nan"}},
        {{"CrouchPowerRatio", "FirstJumpMultiplier"},
         "from -1e18 to 1e18",
         {"-1e18", "1e18", "-1e17"},
         {"-1.0001e18", "1.0001e18", "inf", "nan"}},
    };
    const std::string major = "GeneralMajor";
    for (const Range& range : ranges) {
        for (const std::string& key : range.keys) {
            for (const bool accepted : {true, false}) {
                for (const std::string& text : accepted ? range.inside : range.outside) {
                    SCOPED_TRACE(key + " = " + text);
                    Settings::ResetToDefaults();
                    const double before = Settings::GetFloat(major, key);
                    const auto lines = LoadText("[GeneralMajor]\n" + key + " = \"" + text + "\"\n");
                    ASSERT_EQ(lines.size(), 2u);
                    if (accepted) {
                        ExpectStored({major, key, static_cast<double>(std::strtof(text.c_str(), nullptr))});
                        EXPECT_EQ(lines[1].rfind("Zephyrun: Category:", 0), 0u) << lines[1];
                    } else {
                        ExpectStored({major, key, before});
                        EXPECT_EQ(lines[1], "can't accept value:" + text +
                                                " to float in Category:GeneralMajor, SettingName:" + key +
                                                ", must be " + range.words);
                    }
                }
            }
        }
    }

    // The frame time: up to a second; negative values are the frame loop's to replace.
    const std::string minor = "GeneralMinor";
    EXPECT_EQ(
        LoadText("[GeneralMinor]\nTimePerFrame = \"2147483647\"\n"),
        (std::vector<std::string>{pathLine, "can't accept value:2147483647 to int in Category:GeneralMinor, "
                                            "SettingName:TimePerFrame, must be at most 1000"}));
    ExpectStored({minor, "TimePerFrame", 50});
    LoadText("[GeneralMinor]\nTimePerFrame = \"1000\"\n");
    ExpectStored({minor, "TimePerFrame", 1000});
    LoadText("[GeneralMinor]\nTimePerFrame = \"1001\"\n");
    ExpectStored({minor, "TimePerFrame", 1000});

    // The refused text is logged escaped, as one line.
    EXPECT_EQ(
        LoadText("[GeneralMajor]\nMultiplierDownRate = \"1\\n[forged] line\"\n"),
        (std::vector<std::string>{pathLine, "can't accept value:1\\x0a[forged] line to float in "
                                            "Category:GeneralMajor, SettingName:MultiplierDownRate, must "
                                            "be from 0 to 0.98"}));
    EXPECT_EQ(LoadText("[GeneralMinor]\nTimePerFrame = \"x\\u2028y\"\n"),
              (std::vector<std::string>{pathLine,
                                        CantParseLine("int", "x\\xe2\\x80\\xa8y", minor, "TimePerFrame")}));
}

// A key of that many parts, or of as many as a file under the size bound holds.
std::string Dotted(std::size_t parts, const std::string& part, const std::string& joint) {
    return TomlShapes::Dotted(std::min(parts, 60000 / (part.size() + joint.size())), part, joint);
}

const std::string tooManyParts =
    "Zephyrun: Exception: A key or table header has more than 64 parts joined by dots\n" + notice;
const std::string tooDeep =
    "Zephyrun: Exception: Tables, arrays and dotted keys are nested more than 128 levels deep\n" + notice;

// toml++ follows a dotted key once per part, recursively: such a key is refused before it parses,
// however the parser would read its parts.
TEST_F(SettingsLoad, KeysOfManyPartsFailLikeAnInvalidFile) {
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
    const auto before = Settings::Current();
    constexpr std::size_t many = 30000;
    const std::pair<std::string, std::string> refused[] = {
        {Dotted(many, "a", ".") + " = \"x\"\n", tooManyParts},
        {"[" + Dotted(many, "a", ".") + "]\n", tooManyParts},
        {Dotted(many, "a-b_9", ".") + " = 1\n", tooManyParts},
        {Dotted(many, "-", ".") + " = 1\n", tooManyParts},
        {Dotted(many, "0", ".") + " = 1\n", tooManyParts},
        {Dotted(many, R"("a\"b\\")", ".") + " = 1\n", tooManyParts},
        {Dotted(many, R"('a\')", ".") + " = 1\n", tooManyParts},
        {"# a comment. with. dots\n" + Dotted(many, "a", ".") + " = 1\n", tooManyParts},
        {"s = \"\"\"one\n\"two\" \\\"\"\"\"\n" + Dotted(many, "a", ".") + " = 1\n", tooManyParts},
        {"s = '''one\n'two\\'''\n" + Dotted(many, "a", ".") + " = 1\n", tooManyParts},
        {"x = { " + Dotted(many, "a", ".") + " = 1 }\n", tooManyParts},
        {"x = [ { " + Dotted(many, "a", ".") + " = 1 } ]\n", tooManyParts},
        {Dotted(many, "a", " . ") + " = 1\n", tooManyParts},
        {Dotted(many, "a", "\t.\t") + " = 1\n", tooManyParts},
        {"[" + Dotted(many, "a", " . ") + "]\n", tooManyParts},
        {"[[" + Dotted(many, "a", ".") + "]]\n", tooManyParts},
        {"[GeneralMinor]\nTimePerFrame = \"40\"\n" + Dotted(65, "a", ".") + " = 1\n", tooManyParts},
        {"\"a\"." + Dotted(33, "a", ".'b'.") + " = 1\n", tooManyParts},
    };
    for (const auto& [file, line] : refused) {
        SCOPED_TRACE(file.substr(0, 60));
        EXPECT_EQ(LoadTextAsNew(file), (std::vector<std::string>{pathLine, line}));
        EXPECT_TRUE(SameValues(*Settings::Current(), *before));
    }
    // Up to the bound, and dots inside strings and comments, make an ordinary file.
    const std::string lots = Dotted(many, "a", ".");
    for (const std::string& file : {
             "[GeneralMinor]\nTimePerFrame = \"40\"\n" + Dotted(64, "a", ".") + " = 1\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\nx = \"" + lots + "\"\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\nx = '''" + lots + "'''\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\nx = \"\"\"\\\"\"\"" + lots + "\"\"\"\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\nx = \"\"\"a\"\"\"\"\"\ny = '" + lots + "'\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\nx = 'a\\'\ny = \"" + lots + "\"\n",
             "[GeneralMinor]\nTimePerFrame = \"40\"\n# " + lots + "\n",
             std::string("[GeneralMinor]\nTimePerFrame = \"40\"\nx = [1.5, 2.5, 1979-05-27T07:32:00.999]\n"),
         }) {
        SCOPED_TRACE(file.substr(0, 60));
        Settings::LoadFromText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
        const auto lines = LoadText(file);
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
    }
}

// The deepest trees a file may build, and the shallowest it may not, counting header parts, key
// parts, arrays and inline tables together; each pair differs by one level.
struct NestingCase {
    std::string name;
    std::string file;
    bool accepted;
};

using TomlShapes::Nested;

std::vector<NestingCase> NestingCases() {
    const std::string good = "[GeneralMinor]\nTimePerFrame = \"40\"\n";
    // 255 inline tables (the most the parser takes), each opened by a 64-part key: 16,320 tables,
    // one inside the next, in 34 KB.
    std::string redTeam = good + "x = ";
    for (int i = 0; i < 255; ++i) {
        redTeam += "{" + Dotted(64, "k", ".") + " = ";
    }
    redTeam += "1" + std::string(255, '}') + "\n";
    return {
        {"arrays", good + "x = " + Nested(125, "[", "]") + "\n", true},
        {"arrays", good + "x = " + Nested(126, "[", "]") + "\n", false},
        {"inline tables", good + "x = " + Nested(63, "{a = ", "}") + "\n", true},
        {"inline tables", good + "x = " + Nested(64, "{a = ", "}") + "\n", false},
        {"keys in inline tables", good + "x = " + Nested(3, "{" + Dotted(41, "a", ".") + " = ", "}") + "\n",
         true},
        {"keys in inline tables", good + "x = " + Nested(3, "{" + Dotted(42, "a", ".") + " = ", "}") + "\n",
         false},
        {"header, key, arrays",
         good + "[" + Dotted(20, "h", ".") + "]\n" + Dotted(20, "k", ".") + " = " + Nested(87, "[", "]") +
             "\n",
         true},
        {"header, key, arrays",
         good + "[" + Dotted(20, "h", ".") + "]\n" + Dotted(20, "k", ".") + " = " + Nested(88, "[", "]") +
             "\n",
         false},
        {"array of tables", good + "[[" + Dotted(64, "t", ".") + "]]\n" + Dotted(63, "k", ".") + " = 1\n",
         true},
        {"array of tables", good + "[[" + Dotted(64, "t", ".") + "]]\n" + Dotted(64, "k", ".") + " = 1\n",
         false},
        {"arrays over lines", good + "x = [\n" + Nested(124, "[\n", "\n]") + "\n]\n", true},
        {"arrays over lines", good + "x = [\n" + Nested(125, "[\n", "\n]") + "\n]\n", false},
        {"tables in arrays", good + "x = " + Nested(42, "[{a = ", "}]") + "\n", true},
        {"tables in arrays", good + "x = " + Nested(43, "[{a = ", "}]") + "\n", false},
        {"red team", redTeam, false},
    };
}

TEST_F(SettingsLoad, TreesDeeperThanTheBoundFailLikeAnInvalidFile) {
    for (const NestingCase& c : NestingCases()) {
        SCOPED_TRACE(c.name + (c.accepted ? " at the bound" : " past the bound"));
        Settings::LoadFromText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
        const auto lines = LoadText(c.file);
        if (c.accepted) {
            EXPECT_EQ(lines.size(), 2u) << (lines.size() > 1 ? lines[1].substr(0, 200) : "");
            EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40) << lines.back().substr(0, 200);
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{pathLine, tooDeep}));
            EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
        }
    }
}

// A game's threads commonly reserve 1 MiB of stack: every load, and the destruction of the deepest
// document a file may build when the next load replaces it, fits there with room to spare (seen
// passing with 64 KiB in the optimised Windows build and 256 KiB in the native debug build; without
// the guard the red-team file ends the thread).
TEST_F(SettingsLoad, DeepestFilesLoadOnAOneMebibyteStack) {
    std::vector<std::string> files;
    for (const NestingCase& c : NestingCases()) {
        files.push_back(c.file);
    }
    int failures = 0;
    RunOnStack(1 << 20, [&] {
        for (const std::string& file : files) {
            Settings::LoadFromText(file);
            // Replaces, and so destroys, the document the file built.
            Settings::LoadFromText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
            failures += Settings::GetInt("GeneralMinor", "TimePerFrame") == 30 ? 0 : 1;
        }
    });
    EXPECT_EQ(failures, 0);
}

// No settings file needs more than a few kilobytes: a larger one is refused before it is read whole.
TEST_F(SettingsLoad, FilesLargerThanTheBoundAreRefusedUnread) {
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
    const std::string head = "[GeneralMinor]\nTimePerFrame = \"40\"\n";
    const auto padded = [&](std::size_t size) {
        return head + "#" + std::string(size - head.size() - 2, 'x') + "\n";
    };
    // Refused by its size, unread: no editing mistake, so none of the editing advice.
    const std::string tooLarge = "Zephyrun.ini: the file is larger than 65536 bytes, the most a settings file may hold";
    for (const std::size_t size : {std::size_t{65537}, std::size_t{50} << 20}) {
        EXPECT_EQ(LoadTextAsNew(padded(size)), (std::vector<std::string>{pathLine}));
        ASSERT_FALSE(verdict_.empty());
        EXPECT_EQ(verdict_.front().substr(0, tooLarge.size()), tooLarge);
    }
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    Settings::LoadFromText(padded(65537));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    LoadText(padded(65536));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
#ifndef _WIN32
    // A link to an endless device is no file at all: not even opened.
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
    fs::remove(pathText);
    fs::create_symlink("/dev/zero", pathText);
    EXPECT_EQ(LoadAgain(), (std::vector<std::string>{pathLine}));
    EXPECT_EQ(verdict_.front(), "Zephyrun.ini: " + pathText + " is a device, not a file: the plugin reads its settings "
                                "from a file of that name: remove the device or rename it");
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
#endif
}

// The parser quotes the file's text in its message: the log line shows it escaped, so a file
// cannot put a look-alike line into the log.
TEST_F(SettingsLoad, ParserMessagesCannotForgeLogLines) {
    const std::string forged = "[06/01/26 12:00:00][info](Loader.cpp:1) forged";
    // Written as they are (not as TOML escapes): the parser quotes the key as the file wrote it.
    for (const std::string separator : {"\xE2\x80\xA8", "\xC2\x85", "\xC2\x9B", "\xE2\x80\xAE"}) {
        const std::string key = "\"a" + separator + forged + "\"";
        SCOPED_TRACE(separator);
        const auto lines = LoadText(key + " = 1\n" + key + " = 2\n");
        ASSERT_EQ(lines.size(), 2u);
        const std::string& line = lines[1];
        const std::string head = "Zephyrun: Exception: ", tail = "\n" + notice;
        ASSERT_GT(line.size(), head.size() + tail.size());
        const std::string description = line.substr(head.size(), line.size() - head.size() - tail.size());
        EXPECT_NE(description.find("forged"), std::string::npos) << description;
        EXPECT_TRUE(std::all_of(description.begin(), description.end(), [](char c) {
            return c >= 0x20 && c < 0x7F;
        })) << description;
    }
}

// At a level that drops them, the lines about values are not even built: a load at level 3
// allocates less than the same load at level 0 by at least one allocation per line that one writes
// (each line is a text of its own), leaving aside the verdict's lines, which the game's notice
// needs at any level.
TEST_F(SettingsLoad, LinesALevelDropsAreNotBuilt) {
    if (!AllocationCount::Counted()) {
        GTEST_SKIP() << "this build's sanitizer counts no allocations";
    }
    const std::string file = "[GeneralMajor]\nSpeedManagerKey1 = \"G\"\nEffectShaderForSpeedupOn = \"false\"\n"
                             "EffectShaderFormIDForSpeedUp = \"0x1\"\nSlidingBonusCount = \"abc\"\n"
                             "MultiplierDownRate = \"5\"\nMultiplierUpRate = \"1.5\"\n[GeneralMinor]\n"
                             "FxWwiseEffectID = \"Short\"\nTimePerFrame = \"40\"\n";
    const auto allocations = [&](std::int32_t level) {
        Settings::ResetToDefaults();
        logLevel = level;
        log_->Take();
        const std::size_t before = AllocationCount::ThisThread();
        Settings::LoadFromText(file);
        const std::size_t count = AllocationCount::ThisThread() - before;
        const auto lines = log_->Take();
        const auto own = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("Zephyrun.ini:", 0) != 0; });
        return std::pair{count, static_cast<std::size_t>(own)};
    };
    const auto [loud, written] = allocations(0);
    const auto [quiet, none] = allocations(3);
    EXPECT_EQ(none, 0u);
    EXPECT_GE(written, 8u);
    EXPECT_GE(loud, quiet + written);
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
    EXPECT_EQ(Settings::GetString("GeneralMinor", "FxWwiseEffectID"), "Short");
}

// A load that changes nothing leaves the set in force as it is; the next that changes a value puts
// it in force, -0 after 0 included (the log shows the sign).
TEST_F(SettingsLoad, ALoadAfterOneThatChangedNothingStillTakesEffect) {
    struct Step {
        const char* sprintPowerRatio;
        double expected;
    };
    const Step steps[] = {{"0.5", 0.5}, {"0.5", 0.5}, {"0", 0.0}, {"0", 0.0}, {"-0", -0.0}, {"-0", -0.0}, {"0", 0.0}};
    for (const Step& step : steps) {
        LoadText(std::string("[GeneralMajor]\nSprintPowerRatio = \"") + step.sprintPowerRatio + "\"\n");
        const double stored = Settings::GetSprintPowerRatio(Settings::Snapshot());
        EXPECT_EQ(stored, step.expected) << step.sprintPowerRatio;
        EXPECT_EQ(std::signbit(stored), std::signbit(step.expected)) << step.sprintPowerRatio;
        EXPECT_EQ(Settings::GetFloat("GeneralMajor", "SprintPowerRatio"), step.expected) << step.sprintPowerRatio;
    }
}

TEST_F(SettingsLoad, KeyRemovedBetweenLoadsKeepsItsValue) {
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\nFxWwiseEffectID = \"Other\"\n");
    LoadText("[GeneralMinor]\nFxWwiseEffectID = \"\"\n");
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    EXPECT_EQ(Settings::GetString("GeneralMinor", "FxWwiseEffectID"), "Other");
}

TEST_F(SettingsLoad, BrokenFileKeepsEveryValue) {
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n[Debug]\nLogLevel = \"1\"\n");
    const auto before = Settings::Current();
    for (const char* broken :
         {"[GeneralMinor]\nTimePerFrame = \"40\nFxWwiseEffectOn = \"false\"\n",
          "[GeneralMinor]\nTimePerFrame = \"40\"\nTimePerFrame = \"41\"\n",
          "[Debug]\nLogLevel = \"0\"\n[Debug]\n",
          // Both once faults inside the parser: a failed assertion, and undefined behaviour.
          "[\n", "[GeneralMinor]\nTimePerFrame = \"40\" \xC3\x9C\n"}) {
        SCOPED_TRACE(broken);
        const auto lines = LoadText(broken);
        EXPECT_TRUE(SameValues(*Settings::Current(), *before));
        EXPECT_EQ(logLevel.load(), 1);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], pathLine);
        // The parser's own description between the two fixed parts.
        const std::string head = "Zephyrun: Exception: ", tail = "\n" + notice;
        ASSERT_GT(lines[1].size(), head.size() + tail.size());
        EXPECT_EQ(lines[1].substr(0, head.size()), head);
        EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
    }
}

// The first load of a game start writes the default file where none is (SettingsDefaultFile_test):
// a file gone while the game runs is missing.
TEST_F(SettingsLoad, MissingFileChangesNothing) {
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n[Debug]\nLogLevel = \"2\"\n");
    fs::remove(pathText);
    EXPECT_EQ(LoadAgain(), std::vector<std::string>{notFoundLine}); // an info line, written at level 2
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    EXPECT_EQ(logLevel.load(), 2);
}

// A folder is no file with an editing mistake: no parser's message and no editing notice.
TEST_F(SettingsLoad, FolderAtThePathIsNoFile) {
    fs::create_directory(pathText);
    EXPECT_EQ(LoadAgain(), (std::vector<std::string>{pathLine}));
    EXPECT_EQ(verdict_, (std::vector<std::string>{
                            "Zephyrun.ini: " + pathText + " is a folder, not a file: the plugin reads its settings "
                            "from a file of that name: remove the folder or rename it",
                            "Zephyrun.ini: not loaded: every setting keeps its value"}));
    EXPECT_TRUE(SameValues(*Settings::Current(), Settings::DefaultValues()));
}

TEST_F(SettingsLoad, LinesAreGatedByThePreviousLoadsLevel) {
    EXPECT_EQ(Sorted(LoadText("[Debug]\nLogLevel = \"3\"\n[GeneralMinor]\nTimePerFrame = \"30\"\n")),
              Sorted({pathLine, TraceLine("Debug", "LogLevel", "3", "3"),
                      TraceLine("GeneralMinor", "TimePerFrame", "30", "30")}));
    // At 3 nothing is written, not even the can't-parse line.
    EXPECT_EQ(LoadText("[Debug]\nLogLevel = \"2\"\n[GeneralMinor]\nTimePerFrame = \"abc\"\n"),
              std::vector<std::string>{});
    // At 2 only info lines.
    EXPECT_EQ(LoadText("[Debug]\nLogLevel = \"1\"\n[GeneralMinor]\nTimePerFrame = \"abc\"\n"),
              std::vector<std::string>{CantParseLine("int", "abc", "GeneralMinor", "TimePerFrame")});
    // At 1 debug lines too, but no trace lines.
    EXPECT_EQ(LoadText("[Debug]\nLogLevel = \"1\"\n[GeneralMinor]\nTimePerFrame = \"40\"\n"),
              std::vector<std::string>{pathLine});
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
    EXPECT_EQ(logLevel.load(), 1);
}

TEST_F(SettingsLoad, EmptyTablesStayEmptyWhateverTheFileHolds) {
    // Every known key, in every section, with a text each table type accepts.
    std::set<std::string> keys;
    for (const Settings::Setting& row : Settings::settingsTable) {
        keys.insert(std::string(row.key));
    }
    std::string file;
    for (std::string_view section : Settings::settingSections) {
        file += "[" + std::string(section) + "]\n";
        for (const std::string& key : keys) {
            file += key + " = \"1\"\n";
        }
    }
    LoadText(file);
    EXPECT_TRUE(Settings::FloatTable("GeneralMinor").empty());
    EXPECT_TRUE(Settings::BoolTable("Debug").empty());
    EXPECT_TRUE(Settings::StringTable("Debug").empty());
    EXPECT_TRUE(Settings::FloatTable("Debug").empty());
    // No key was added anywhere else either.
    using Settings::TableOf;
    using Settings::Type;
    const Settings::Values defaults = Settings::DefaultValues();
    for (const std::string_view name : Settings::settingSections) {
        EXPECT_EQ(Settings::BoolTable(name).size(), TableOf<Type::Bool>(defaults, name).size());
        EXPECT_EQ(Settings::StringTable(name).size(), TableOf<Type::String>(defaults, name).size());
        EXPECT_EQ(Settings::IntTable(name).size(), TableOf<Type::Int>(defaults, name).size());
    }
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 1);
}

TEST_F(SettingsLoad, SnapshotHeldAcrossAReloadStaysWhole) {
    const auto held = Settings::Current();
    Settings::LoadFromText("[GeneralMinor]\nTimePerFrame = \"30\"\n");
    EXPECT_EQ(held->GetInt("GeneralMinor", "TimePerFrame"), 50);
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
}

// Real TOML documents nobody on this project wrote, read in place.
TEST_F(SettingsLoad, TomlComplianceCasesDoNoHarm) {
    const fs::path suite = fs::path(ZEPHYRUN_SHARED_DIR) / "toml-test";
    std::ifstream list(suite / "files-toml-1.0.0");
    if (!list) {
        GTEST_SKIP() << "no TOML compliance cases at " << suite.string();
    }
    LoadText("[GeneralMinor]\nTimePerFrame = \"30\"\n[Debug]\nLogLevel = \"1\"\n");
    const auto before = Settings::Current();
    std::string name;
    while (std::getline(list, name)) {
        if (name.size() < 5 || name.substr(name.size() - 5) != ".toml") {
            continue;
        }
        SCOPED_TRACE(name);
        std::ifstream file(suite / name, std::ios::binary);
        ASSERT_TRUE(file) << "listed but missing";
        std::ostringstream text;
        text << file.rdbuf();
        const auto lines = LoadTextAsNew(text.str());
        EXPECT_TRUE(SameValues(*Settings::Current(), *before));
        EXPECT_EQ(logLevel.load(), 1);
        // Level 1 lets the parse-failure line through: an invalid document is rejected as a whole.
        const bool rejected = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Zephyrun: Exception: ", 0) == 0;
        });
        EXPECT_EQ(rejected, name.rfind("invalid/", 0) == 0);
    }
}

TEST_F(SettingsLoad, ReadersSeeOneWholeLoadWhileLoadsRun) {
    // Two sets that differ in every value read below; the long text does not fit a short-string buffer.
    const std::string first = "[GeneralMinor]\nTimePerFrame = \"10\"\nFxWwiseEffectID = \"short\"\n"
                              "[GeneralMajor]\nMultiplierUpRate = \"2\"\n[Debug]\nLogLevel = \"3\"\n";
    const std::string second = "[GeneralMinor]\nTimePerFrame = \"20\"\n"
                               "FxWwiseEffectID = \"a_sound_name_well_beyond_any_short_string_buffer\"\n"
                               "[GeneralMajor]\nMultiplierUpRate = \"3\"\n[Debug]\nLogLevel = \"3\"\n";
    std::atomic<int> running{2};
    const auto reload = [&](const std::string& a, const std::string& b) {
        for (int i = 0; i < 300; ++i) {
            Settings::LoadFromText(i % 2 ? a : b);
        }
        --running;
    };
    std::thread one(reload, first, second);
    std::thread two(reload, second, first);
    int mismatches = 0;
    while (running.load() > 0) {
        const auto values = Settings::Current();
        const auto frame = values->GetInt("GeneralMinor", "TimePerFrame");
        const auto rate = values->GetFloat("GeneralMajor", "MultiplierUpRate");
        const std::string sound = values->GetString("GeneralMinor", "FxWwiseEffectID");
        const bool whole = (frame == 50 && rate == 1.05 && sound == "OBJ_MQ104B_Computer_Repair") ||
                           (frame == 10 && rate == 2.0 && sound == "short") ||
                           (frame == 20 && rate == 3.0 && sound.size() > 40);
        mismatches += whole ? 0 : 1;
        const std::string single = Settings::GetString("GeneralMinor", "FxWwiseEffectID");
        mismatches += single == "short" || single.size() > 20 ? 0 : 1;
    }
    one.join();
    two.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(logLevel.load(), 3);
}

} // namespace

namespace {

// The verdict's lines of a load, the closing line included.
class SettingsLoadWords : public SettingsLoad {
  protected:
    std::vector<std::string> WordsOf(const std::string& text) {
        LoadText(text);
        return verdict_;
    }
};

// However many problems a file has, a load lists a bounded number and says how many more there are;
// the count in the closing line is the whole one.
TEST_F(SettingsLoadWords, ALoadListsABoundedNumberOfProblems) {
    Settings::ForgetLoads();
    std::string file = "[GeneralMinor]\n";
    for (int i = 0; i < 100; ++i) {
        file += "Unknown" + std::to_string(i) + " = \"1\"\n";
    }
    const auto lines = WordsOf(file);
    ASSERT_EQ(lines.size(), Settings::maxWordedProblems + 2);
    EXPECT_EQ(lines[0], "Zephyrun.ini:2:1: Unknown0 is no setting of Zephyrun: the plugin ignores it");
    EXPECT_EQ(lines[Settings::maxWordedProblems], "Zephyrun.ini: 70 more problems are not listed");
    EXPECT_EQ(lines.back(), "Zephyrun.ini: loaded: 0 values changed, 0 refused, 100 ignored");
    // One past the bound is said in the singular.
    Settings::ForgetLoads();
    const auto one = WordsOf(file.substr(0, file.find("Unknown31 ")));
    EXPECT_EQ(one[Settings::maxWordedProblems], "Zephyrun.ini: 1 more problem is not listed");
}

// A pause that finds the file's problems as the load before found them writes one line; the lines come
// back in full when the problems or the values change.
TEST_F(SettingsLoadWords, TheSameProblemsAgainAreOneLine) {
    const std::string broken = "[GeneralMinor]\nTimePerFrame = \"40\n";
    Settings::ForgetLoads();
    const auto first = LoadText(broken);
    EXPECT_EQ(first.size(), 2u) << "the path line and the exception line";
    EXPECT_EQ(verdict_.size(), 2u);
    for (int pause = 0; pause < 3; ++pause) {
        EXPECT_EQ(LoadText(broken), std::vector<std::string>{});
        EXPECT_EQ(verdict_, (std::vector<std::string>{"Zephyrun.ini: the same 1 problem as at the last load; not loaded: "
                                                      "every setting keeps its value"}));
    }
    // Another problem: in full again.
    EXPECT_EQ(LoadText("[GeneralMinor]\nTimePerFrame = \"50\n").size(), 2u);
    EXPECT_EQ(verdict_.size(), 2u);

    // A valid file whose problems stay: the values' trace lines stay, as the log level asks for them.
    const std::string unknown = "[GeneralMinor]\nTimePerFrame = \"40\"\nOops = \"1\"\n";
    LoadText(unknown);
    EXPECT_EQ(verdict_.back(), "Zephyrun.ini: loaded: 1 value changed, 0 refused, 1 ignored");
    EXPECT_EQ(LoadText(unknown), (std::vector<std::string>{TraceLine("GeneralMinor", "TimePerFrame", "40", "40")}));
    EXPECT_EQ(verdict_, (std::vector<std::string>{"Zephyrun.ini: the same 1 problem as at the last load; loaded: 0 values "
                                                  "changed, 0 refused, 1 ignored"}));
    // The same problems with a value changed is news.
    LoadText("[GeneralMinor]\nTimePerFrame = \"45\"\nOops = \"1\"\n");
    EXPECT_EQ(verdict_.back(), "Zephyrun.ini: loaded: 1 value changed, 0 refused, 1 ignored");
    EXPECT_EQ(verdict_.size(), 2u);
}

// A value counts as changed when it differs from the one in force as the file's texts are read: a
// float at single precision.
TEST_F(SettingsLoadWords, ChangedCountsWhatDiffersAsTheFileIsRead) {
    struct Step {
        const char* what;
        std::string file;
        std::string closing;
    };
    const Step steps[] = {
        {"the built-in values written out", "[GeneralMajor]\nMultiplierUpRate = \"1.05\"\nMultiplierMinThreshold = "
                                            "\"0.1\"\nSprintPowerRatio = \"0.7\"\nSlidingBonusCount = \"20\"\n",
         "Zephyrun.ini: loaded: 0 values changed, 0 refused, 0 ignored"},
        {"one of them changed", "[GeneralMajor]\nMultiplierUpRate = \"1.06\"\nMultiplierMinThreshold = \"0.1\"\n",
         "Zephyrun.ini: loaded: 1 value changed, 0 refused, 0 ignored"},
        {"the same text again", "[GeneralMajor]\nMultiplierUpRate = \"1.06\"\n",
         "Zephyrun.ini: loaded: 0 values changed, 0 refused, 0 ignored"},
        {"the nearest double of the float is the same float", "[GeneralMajor]\nMultiplierUpRate = \"1.0600000000001\"\n",
         "Zephyrun.ini: loaded: 0 values changed, 0 refused, 0 ignored"},
        {"zero", "[GeneralMajor]\nCrouchPowerRatio = \"0\"\n", "Zephyrun.ini: loaded: 1 value changed, 0 refused, 0 ignored"},
        {"-0 after 0", "[GeneralMajor]\nCrouchPowerRatio = \"-0\"\n",
         "Zephyrun.ini: loaded: 1 value changed, 0 refused, 0 ignored"},
    };
    Settings::ForgetLoads();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(WordsOf(step.file).back(), step.closing);
    }
    // What is stored is what the text gives, counted or not.
    ExpectStored({"GeneralMajor", "MultiplierUpRate", static_cast<double>(1.0600000000001f)});
}

} // namespace

namespace {

// The README shows the game's notices as the plugin says them: each example there is what these
// files give, at game start or at a pause.
TEST_F(SettingsLoad, TheReadmeNoticesAreTheOnesThePluginGives) {
    const auto told = [&](const std::string& file, bool pause) {
        Settings::ForgetLoads();
        Settings::ResetToDefaults();
        if (pause) {
            LoadText("[GeneralMajor]\nSlidingBonusCount = \"20\"\n");
            Settings::TakeNotice();
        }
        LoadText(file);
        return Settings::TakeNotice().value_or("(none)");
    };
    const std::string broken = "[GeneralMinor]\nTimePerFrame = \"40\n";
    const std::set<std::string> notices{
        told("[GeneralMajor]\nMultiplierUpRate = \"fast\"\nSlidingBonusCount = 30\n[GeneralMinor]\nTimePerFrame = \"40\"\n",
             false),
        told(broken, true),
        told(broken, false),
        told("[GeneralMajor]\nSlidingBonusCount = \"30\"\n[GeneralMinor]\nTimePerFrame = \"40\"\n", true),
    };
    std::ifstream in(std::string(ZEPHYRUN_SOURCE_DIR) + "/README.md");
    std::string line;
    bool inSection = false;
    std::set<std::string> shown;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## What the game tells you";
        } else if (inSection && line.rfind("- `Zephyrun", 0) == 0) {
            shown.insert(line.substr(3, line.find('`', 3) - 3));
        }
    }
    EXPECT_EQ(shown, notices);
}

} // namespace

// The preview reads the plugin's verdict on a settings file from the plugin's log: the diagnostic
// lines and the closing line of its first reading (Settings/Verdict.cpp writes them) and the trace
// lines of the values it took (Settings/Loader.cpp). Here both sides meet: what the plugin writes is
// read back by the preview's reader (Sim::Preview::ReadPluginLog), so a change of either that the
// other does not follow fails.
#include "Kit/Logger.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Table.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include "InProcessGame.h"
#include "Preview.h"
#include "Record.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Sim::Preview::Diagnostic;
using Sim::Preview::PluginReading;
using Sim::Preview::ReadPluginLog;

std::string Words(const Settings::Problem& p) {
    return p.advice.empty() ? p.brief : p.brief + ": " + p.advice;
}

TEST(PreviewReading, DiagnosticLinesReadBackAsThePluginWroteThem) {
    // Words that look like the form's own pieces: digits and colons, the parser's opening quoted
    // from the file, escapes of file text.
    const Settings::Problem problems[] = {
        {12, 17, "a closing quote is missing", "write TimePerFrame = \"50\"",
         "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited"},
        {3, 0, "the table header is not closed", "write [GeneralMajor]", ""},
        {0, 0, "the file is saved as UTF-16 (what Notepad calls Unicode)", "save it as UTF-8", "Encountered invalid utf-8 sequence"},
        {0, 0, "the file is in use by another program that lets no one else read it", "", ""},
        {7, 1, "12:3: is no setting of Zephyrun", "the plugin ignores it. Did you mean SlidingBonusCount?", ""},
        {5, 2, "the value (the TOML parser says: x) of K is not in quotes", "write K = \"(the TOML parser says: x)\"",
         "Error while parsing value: could not determine value type"},
        {9, 30, "R\\xc3\\xa9glage \"a\\\\b\" is refused", "it must be from 0 to 10; the earlier value stays", ""},
    };
    for (const auto& p : problems) {
        Settings::Verdict verdict;
        verdict.fileUsed = true;
        verdict.problems.push_back(p);
        const PluginReading reading = ReadPluginLog({Settings::DiagnosticLine(p), Settings::ClosingLine(verdict)});
        ASSERT_EQ(reading.diagnostics.size(), 1u) << Settings::DiagnosticLine(p);
        const Diagnostic& d = reading.diagnostics.front();
        EXPECT_EQ(d.line, static_cast<int>(p.line)) << Settings::DiagnosticLine(p);
        EXPECT_EQ(d.column, static_cast<int>(p.column)) << Settings::DiagnosticLine(p);
        EXPECT_EQ(d.words, Words(p)) << Settings::DiagnosticLine(p);
        EXPECT_EQ(d.parser, p.parser) << Settings::DiagnosticLine(p);
    }
}

TEST(PreviewReading, TheClosingLineSaysWhetherTheFileWasUsedAndEndsTheReading) {
    struct Case {
        bool used;
        std::size_t changed, refused, ignored;
    };
    for (const Case c : {Case{false, 0, 0, 0}, Case{true, 0, 0, 0}, Case{true, 1, 2, 3}, Case{true, 23, 10, 100}}) {
        Settings::Verdict verdict;
        verdict.fileUsed = c.used;
        verdict.changed = c.changed;
        verdict.refused = c.refused;
        verdict.ignored = c.ignored;
        const Settings::Problem later{4, 1, "a later reading's problem", "", ""};
        const PluginReading reading =
            ReadPluginLog({"Zephyrun v10000 loaded", Settings::ClosingLine(verdict), Settings::DiagnosticLine(later)});
        EXPECT_TRUE(reading.read) << Settings::ClosingLine(verdict);
        EXPECT_EQ(reading.loaded, c.used) << Settings::ClosingLine(verdict);
        if (c.used) {
            EXPECT_EQ(reading.changed, c.changed) << Settings::ClosingLine(verdict);
            EXPECT_EQ(reading.refused, c.refused) << Settings::ClosingLine(verdict);
            EXPECT_EQ(reading.ignored, c.ignored) << Settings::ClosingLine(verdict);
        }
        EXPECT_TRUE(reading.diagnostics.empty()) << "a line after the first reading's closing line was read";
    }
    EXPECT_FALSE(ReadPluginLog({Settings::DiagnosticLine({2, 1, "a problem", "", ""})}).read)
        << "a reading without its closing line";
}

// The log of the first load of `text`, as a run of the preview reads it from the plugin's log file.
std::vector<std::string> FirstLoadLog(const std::string& text) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zephyrun-preview-reading-" + std::to_string(ProcessId()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "Zephyrun.log";
    const auto previous = spdlog::default_logger();
    Settings::ResetToDefaults();
    // The first load at game start writes at level 0, whatever the file says.
    logLevel = 0;
    DKUtil::Logger::InitFile(path, "10000");
    Settings::LoadFromText(text);
    spdlog::default_logger()->flush();
    spdlog::set_default_logger(previous);
    std::vector<std::string> messages;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        messages.push_back(Sim::LogMessage(line));
    }
    in.close();
    std::filesystem::remove_all(folder);
    return messages;
}

// The value the store holds, as the text a trace line of the plugin gives it.
void ExpectStored(const Settings::Setting& row, const std::string& stored) {
    const std::string name = std::string(row.section) + "." + std::string(row.key);
    switch (row.type) {
    case Settings::Type::Bool:
        EXPECT_EQ(stored, Settings::GetBool(row.section, row.key) ? "true" : "false") << name;
        break;
    case Settings::Type::String:
        EXPECT_EQ(stored, Settings::GetString(row.section, row.key)) << name;
        break;
    case Settings::Type::Int:
        EXPECT_EQ(stored, std::to_string(Settings::GetInt(row.section, row.key))) << name;
        break;
    case Settings::Type::Float:
        EXPECT_EQ(std::strtod(stored.c_str(), nullptr), Settings::GetFloat(row.section, row.key)) << name;
        break;
    }
}

struct LoadCase {
    const char* what;
    std::string file;
    bool loaded;
    std::vector<std::pair<int, int>> where; // line and column of each diagnostic, in order
    std::vector<std::string> taken;         // "Section.Key" of each value the plugin took
    std::vector<std::pair<std::string, std::string>> written; // "Section.Key" -> as the file wrote it
};

// The loads here may follow others of the same process (the Windows build runs every in-process test
// in one), and a reload tells a changed SlidingBonusCount or EsmNotLoadCheckOn in a note of the same
// form: the files leave both alone. That the first load of a run has no notes is held by the
// preview's reports of files that change them.
TEST(PreviewReading, TheFirstLoadAsThePluginLogsIt) {
    const LoadCase cases[] = {
        {"taken values of every type beside problems",
         "Stray = \"1\"\n"
         "[GeneralMajor]\n"
         "SpeedManagerKey1 = \"\xc3\xa9\\\\,\"\n"
         "SpeedManagerKey2 = \", Settings:x, Settings:y\"\n"
         "EffectShaderForSpeedupOn = \"TRUE\"\n"
         "FirstJumpMultiplier = \"3\"\n"
         "SprintPowerRatio = \"0.7x\"\n"
         "MultiplierMaxThreshold = \"lots\"\n"
         "MultiplierDownRat = \"0.7\"\n"
         "[GeneralMinor]\n"
         "FxWwiseEffectID = \"My Sound!\"\n"
         "TimePerFrame = \" 30ms\"\n"
         "[Debug]\n"
         "LogLevel = \"-1\"\n",
         true,
         {{1, 1}, {8, 26}, {9, 1}, {11, 19}},
         {"GeneralMajor.SpeedManagerKey1", "GeneralMajor.SpeedManagerKey2", "GeneralMajor.EffectShaderForSpeedupOn",
          "GeneralMajor.FirstJumpMultiplier", "GeneralMajor.SprintPowerRatio", "GeneralMinor.TimePerFrame",
          "Debug.LogLevel"},
         {{"GeneralMajor.SpeedManagerKey1", "\xc3\xa9\\,"},
          {"GeneralMajor.SpeedManagerKey2", ", Settings:x, Settings:y"},
          {"GeneralMajor.EffectShaderForSpeedupOn", "TRUE"},
          {"GeneralMinor.TimePerFrame", " 30ms"},
          {"GeneralMajor.SprintPowerRatio", "0.7x"}}},
        {"a file that is no TOML", "[GeneralMinor]\nTimePerFrame = \"50\n", false, {{2, 19}}, {}, {}},
        {"a byte that is not UTF-8", "[GeneralMajor]\n# R\xe9glages\n", false, {{2, 4}}, {}, {}},
        {"nothing to say", "[GeneralMinor]\nTimePerFrame = \"50\"\n", true, {}, {"GeneralMinor.TimePerFrame"}, {}},
    };
    for (const LoadCase& c : cases) {
        const PluginReading reading = ReadPluginLog(FirstLoadLog(c.file));
        EXPECT_TRUE(reading.read) << c.what;
        EXPECT_EQ(reading.loaded, c.loaded) << c.what;
        std::vector<std::pair<int, int>> where;
        std::string said;
        for (const Diagnostic& d : reading.diagnostics) {
            where.emplace_back(d.line, d.column);
            said += "\n  " + d.words;
            EXPECT_FALSE(d.words.empty()) << c.what;
        }
        EXPECT_EQ(where, c.where) << c.what << ", the plugin says:" << said;
        if (!c.loaded) {
            ASSERT_FALSE(reading.diagnostics.empty()) << c.what;
            EXPECT_FALSE(reading.diagnostics.front().parser.empty()) << c.what << ": the parser's words";
        }
        std::vector<std::string> taken;
        for (const auto& [name, value] : reading.values) {
            taken.push_back(name);
        }
        std::vector<std::string> expected = c.taken;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(taken, expected) << c.what;
        for (const Settings::Setting& row : Settings::settingsTable) {
            const auto value = reading.values.find(std::string(row.section) + "." + std::string(row.key));
            if (value != reading.values.end()) {
                ExpectStored(row, value->second.stored);
            }
        }
        for (const auto& [name, text] : c.written) {
            EXPECT_EQ(reading.values.at(name).written, text) << c.what << ": " << name;
        }
    }
    Settings::ResetToDefaults();
    logLevel = 0;
}

} // namespace

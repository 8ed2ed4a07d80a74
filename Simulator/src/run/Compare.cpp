// Comparing a run with its scenario's expectations: the whole run's, then each frame's.
#include "Runner.h"

#include "Checks.h"
#include "DefaultSettingsText.h"
#include "OutputCheck.h"
#include "RunningGame.h"
#include "VersionText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace Sim {

using namespace Checks;

namespace {

const char* OutcomeHelp(const std::string& outcome) {
    if (outcome == "hang") {
        return "the plugin hung: its worker did not come back to Sleep in time";
    }
    if (outcome == "crash") {
        return "the process crashed";
    }
    if (outcome == "exit") {
        return "the process ended with a non-zero exit code";
    }
    if (outcome == "error") {
        return "the simulator could not run the scenario";
    }
    // Reached for "completed" and for any outcome not named above.
    return "the run completed";
}

// "{game}" in an expected text stands for the game folder as the plugin sees it; in such a text
// "/" is the host's path separator.
std::string WithFolders(const std::string& text, const RunResult& result) {
    const std::string mark = "{game}";
    // Only the first mark is expanded. A text without one comes back unchanged, slashes included,
    // so an expected text such as "and/or" is not altered on Windows.
    auto at = text.find(mark);
    if (at == std::string::npos) {
        return text;
    }
    std::string expanded = text.substr(0, at) + result.gameDir + text.substr(at + mark.size());
    // This runs over the whole text, the inserted folder too: with the game folder C:\G,
    // "{game}/Data/x" becomes C:\G\Data\x on Windows. Where the separator is already "/", nothing
    // changes.
    std::replace(expanded.begin(), expanded.end(), '/', static_cast<char>(fs::path::preferred_separator));
    return expanded;
}

// How the run ended: the outcome, the exit code, a sanitizer's report, a log away from its place.
void CheckEnding(const RunResult& result, std::vector<std::string>& failures) {
    const RunExpect& e = result.scenario.expect;
    // A named outcome wins. Without one, the expected exit code decides: 3 means the outcome
    // "exit", while 0 or no code at all means "completed".
    std::string wantOutcome = e.outcome.value_or(e.exitCode && *e.exitCode != 0 ? "exit" : "completed");
    if (result.outcome != wantOutcome) {
        failures.push_back(
            "outcome: expected " + wantOutcome + ", but " + OutcomeHelp(result.outcome) +
            (result.outcomeDetail.empty() ? "" : " (" + result.outcomeDetail + ")") +
            (result.outcome == "exit" ? " with exit code " + std::to_string(result.exitCode) : ""));
    }
    // The code is not compared after a hang or a crash, so a scenario that expects one of those is
    // not failed over its exit code as well.
    if (e.exitCode && result.outcome != "hang" && result.outcome != "crash" &&
        result.exitCode != *e.exitCode) {
        failures.push_back("exit code: expected " + std::to_string(*e.exitCode) + ", got " +
                           std::to_string(result.exitCode));
    }
    // A sanitizer report fails the run even when the outcome is the expected one. The one
    // exception is a crash that was both expected and seen, where the report may belong to that
    // crash.
    if (!result.sanitizer.empty() && !(result.outcome == "crash" && wantOutcome == "crash")) {
        failures.push_back("sanitizer: " + result.sanitizer);
    }
    for (const auto& stray : result.strayLogs) {
        failures.push_back("log: the plugin's log was found at " + Quote(stray) + ", not at " +
                           Quote(result.scenario.documentsFolder + "/My Games/Starfield/SFSE/Logs/Zephyrun.log"));
    }
}

// The child's standard output, and the fatal report: the box the host saw on Windows, "title: text"
// on the standard error natively.
void CheckPrinted(const RunResult& result, std::vector<std::string>& failures) {
    const RunExpect& e = result.scenario.expect;
    // The search resumes behind each match, so the texts must appear in the order listed and
    // without overlap; the same text listed twice must be printed twice.
    std::size_t from = 0;
    for (const auto& expected : e.stdoutContains) {
        const std::string text = WithFolders(expected, result);
        auto found = result.stdoutText.find(text, from);
        if (found == std::string::npos) {
            // The second search covers the whole output, to tell a text that came too early from
            // one that was not printed at all.
            failures.push_back(
                "stdout: " + Quote(text) + " is missing" +
                (result.stdoutText.find(text) != std::string::npos ? " after the earlier text" : "") +
                "\n    stdout:\n" + result.stdoutText);
            // The later texts have no position to be searched from once one is missing, so only
            // the first missing text is reported.
            break;
        }
        from = found + text.size();
    }
    const std::string report = result.record.HostValue("message-box").value_or(result.stderrText);
    // Zero means that no text has matched yet, which is how the loop knows the first text, the one
    // that must stand at position 0. In the report "Zephyrun: failed", a first text "failed" is
    // found at 10 and so does not begin it.
    std::size_t reportFrom = 0;
    for (const auto& expected : e.report) {
        const std::string text = WithFolders(expected, result);
        auto found = report.find(text, reportFrom);
        // The title comes first: the first text begins the report.
        if (found == std::string::npos || (reportFrom == 0 && found != 0)) {
            failures.push_back("report: " + Quote(text) +
                               (reportFrom == 0 ? " does not begin it" : " is missing") + "\n    report:\n" +
                               report);
            break;
        }
        reportFrom = found + text.size();
    }
}

// SFSEPlugin_Load's result, and the host's reason for a rejection.
void CheckLoad(const RunExpect& e, const RunRecord& record, std::vector<std::string>& failures) {
    auto load = record.HostValue("load");
    // Two optionals are compared, so a run that recorded no load result differs from every
    // expected one and gets its own wording below.
    if (e.load && load != e.load) {
        std::string why = !load                ? "the plugin was never asked to load"
                          : *load == "missing" ? "the plugin has no SFSEPlugin_Load export"
                          : *load == "rejected"
                              ? "the host rejected the plugin: " + record.HostValue("reject").value_or("?")
                              : "SFSEPlugin_Load returned " + *load;
        failures.push_back("load: expected " + *e.load + ", but " + why);
    }
    // Each text is looked for on its own, in any order, and each one missing is a separate
    // failure. With no rejection recorded the reason is empty and is quoted as such.
    for (const auto& text : e.reject) {
        auto reason = record.HostValue("reject").value_or("");
        if (reason.find(text) == std::string::npos) {
            failures.push_back("reject: the host's reason " + Quote(reason) + " does not contain " +
                               Quote(text));
        }
    }
}

// "[date time][level](file:line) message": every line that carries the message has the level named.
void CheckLevels(const std::map<std::string, std::string>& levels, const RunRecord& record,
                 std::vector<std::string>& failures) {
    for (const auto& [message, want] : levels) {
        // Stays false when no line carries the message, which is a failure of its own: naming a
        // level for a message also demands that the message is written.
        bool seen = false;
        for (const auto& f : record.frames) {
            for (const auto& line : f.log) {
                if (LogMessage(line) != message) {
                    continue;
                }
                seen = true;
                // In "[t][info](f:1) hi" the "][" is at 2 and the "](" at 8, so the level is the 4
                // characters from 4, "info". A line without this prefix gives an empty level,
                // which is then reported unless the scenario wants an empty one.
                const auto open = line.find("][");
                const auto close = line.find("](");
                const std::string level = open < close && close != std::string::npos
                                              ? line.substr(open + 2, close - open - 2)
                                              : std::string();
                if (level != want) {
                    failures.push_back("run: log line " + Quote(line) + " is not at level " + Quote(want));
                }
            }
        }
        if (!seen) {
            failures.push_back("run: log message " + Quote(message) + " is not written");
        }
    }
}

// The log's first messages and the level of each line of a message.
void CheckLogPlaces(const RunExpect& e, const RunRecord& record, std::vector<std::string>& failures) {
    if (!e.logFirst.empty()) {
        std::vector<std::string> log;
        for (const auto& f : record.frames) {
            for (const auto& line : f.log) {
                // No more messages are taken than the scenario lists, so the plain comparison
                // below tests only the beginning of the log. A log shorter than the list still
                // differs, by its length.
                if (log.size() < e.logFirst.size()) {
                    log.push_back(LogMessage(line));
                }
            }
        }
        if (log != e.logFirst) {
            failures.push_back("run: the log does not begin with the lines listed\n    expected:\n" +
                               List(e.logFirst) + "    actual:\n" + List(log));
        }
    }
    CheckLevels(e.logLevels, record, failures);
}

void CheckVersionRecord(const VersionExpect& e, const RunRecord& record, std::vector<std::string>& failures) {
    // The layout version stands for the record as a whole. Without this return, a host that read
    // no record would give one misleading failure for each expected field, as missing numbers
    // count as 0 below.
    if (!record.HostValue("version.layout")) {
        failures.push_back("version record: the host read none");
        return;
    }
    // A key the host did not record counts as 0, so an expected 0 also matches a missing key. The
    // recorded text has to start with a number, because std::stoul throws otherwise.
    auto number = [&](const char* key) {
        return static_cast<std::uint32_t>(std::stoul(record.HostValue(key).value_or("0")));
    };
    auto hex = [](std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return std::string(text);
    };
    // An expectation that is not set checks nothing. The last parameter only affects the wording:
    // a version is shown in hex with its readable form behind it, a set of flags in hex alone.
    auto field = [&](const char* what, const char* key, const std::optional<std::uint32_t>& want,
                     bool version) {
        if (want && number(key) != *want) {
            auto show = [&](std::uint32_t v) {
                return version ? hex(v) + " (" + PackedVersionText(v) + ")" : hex(v);
            };
            failures.push_back(std::string("version record: ") + what + " is " + show(number(key)) +
                               ", not " + show(*want));
        }
    };
    field("the layout version", "version.layout", e.layout, false);
    field("the plugin version", "version.plugin", e.pluginVersion, true);
    field("the address-independence flags", "version.address-independence", e.addressIndependence, false);
    field("the structure-independence flags", "version.structure-independence", e.structureIndependence,
          false);
    field("the minimum host version", "version.minimum-host", e.minimumHost, true);
    auto text = [&](const char* what, const char* key, const std::optional<std::string>& want) {
        if (want && record.HostValue(key).value_or("") != *want) {
            failures.push_back(std::string("version record: ") + what + " is " +
                               Quote(record.HostValue(key).value_or("")) + ", not " + Quote(*want));
        }
    };
    text("the name", "version.name", e.name);
    text("the author", "version.author", e.author);
    // The lists are compared with their order and length. An expected list that is present but
    // empty demands that the host recorded no compatible version, while an absent one checks
    // nothing.
    if (e.compatible) {
        std::vector<std::uint32_t> got;
        for (const auto& v : record.HostValues("version.compatible")) {
            got.push_back(static_cast<std::uint32_t>(std::stoul(v)));
        }
        if (got != *e.compatible) {
            auto list = [](const std::vector<std::uint32_t>& versions) {
                std::string text;
                for (auto v : versions) {
                    text += (text.empty() ? "" : ", ") + PackedVersionText(v);
                }
                return "[" + text + "]";
            };
            failures.push_back("version record: the compatible game versions are " + list(got) + ", not " +
                               list(*e.compatible));
        }
    }
}

// What the plugin asked of the host: the interfaces in order, listeners, sinks, Sleep calls; and
// the game strings it made.
void CheckHostUse(const RunExpect& e, const RunRecord& record, std::vector<std::string>& failures) {
    // A missing count is a failure here even when 0 is expected, unlike the listeners and sinks
    // below, whose missing count is taken as 0.
    if (e.sleeps) {
        auto got = record.HostValue("sleeps");
        if (!got || std::atoi(got->c_str()) != *e.sleeps) {
            failures.push_back("sleeps: expected " + std::to_string(*e.sleeps) +
                               " Sleep call(s) by the worker, got " + got.value_or("none recorded"));
        }
    }
    // Order and repeats matter: querying 1, 2 does not match an expected 2, 1, nor does 1, 1, 2
    // match 1, 2.
    if (e.queried) {
        std::vector<std::uint32_t> queried;
        for (const auto& q : record.HostValues("query")) {
            queried.push_back(static_cast<std::uint32_t>(std::stoul(q)));
        }
        if (queried != *e.queried) {
            std::string got, want;
            for (auto id : queried) {
                got += " " + std::to_string(id);
            }
            for (auto id : *e.queried) {
                want += " " + std::to_string(id);
            }
            failures.push_back("queried interfaces: expected" + want + ", got" +
                               (got.empty() ? " none" : got));
        }
    }
    auto count = [&](const char* key, const std::optional<int>& want) {
        if (!want) {
            return;
        }
        int got = std::atoi(record.HostValue(key).value_or("0").c_str());
        if (got != *want) {
            failures.push_back(std::string(key) + ": expected " + std::to_string(*want) + ", got " +
                               std::to_string(got));
        }
    };
    count("listeners", e.listeners);
    count("sinks", e.sinks);
    // Only a recorded "0" passes. If the host recorded no count, the "?" put in its place fails
    // the check, so a run that ended before the count was taken is not mistaken for a balanced
    // one.
    if (e.balancedStrings && record.HostValue("strings-held").value_or("?") != "0") {
        failures.push_back("game strings: " + record.HostValue("strings-held").value_or("?") +
                           " made but never released");
    }
}

// The differences from what a running game must see.
void CheckRunningGame(const RunResult& result, std::vector<std::string>& failures) {
    const auto& game = result.scenario.runningGame;
    if (!game) {
        return;
    }
    const std::size_t names = RunningGame::RealNameCount();
    auto seen = result.record.HostValues("real-section");
    // One line is expected for each real name. The count is checked first, since the loop below
    // would find nothing wrong with an empty list.
    if (seen.size() != names) {
        failures.push_back("running game: on frame " + std::to_string(game->lookAt) + " " +
                           std::to_string(names) + " real section names should have been looked up, not " +
                           std::to_string(seen.size()));
    }
    for (const auto& line : seen) {
        // None, or the running game's own: never the run's table.
        if (line.find(": none") == std::string::npos && !RunningGame::IsGameTable(line)) {
            failures.push_back("running game: a process started on frame " + std::to_string(game->lookAt) +
                               " finds " + line + ", the run's section under the game's name");
        }
    }
    // This asks about the sections after the run, and only when the scenario's running game held
    // them; otherwise there is no table of its own to compare with.
    if (game->holdsSections) {
        for (const auto& line : result.gameSections) {
            if (!RunningGame::IsGameTable(line)) {
                failures.push_back("running game: after the run " + line + ", not the running game's table");
            }
        }
    }
}

// What a pass wrote to the actor values, alone and among its console lines.
void CheckWrites(const FrameExpect& e, const FrameRecord& actual, const std::string& where,
                 std::vector<std::string>& failures) {
    // Worded once for both failures below, which show the same list of actual writes.
    std::vector<std::string> writes;
    for (const auto& w : actual.writes) {
        writes.push_back(w.name + " = " + FormatNumber(w.value));
    }
    // InOrder lets other writes stand between the expected ones: A = 1, B = 2, C = 3 satisfies an
    // expected A = 1, C = 3. Extra writes are therefore not reported here; noWrites is what
    // demands that there are none.
    InOrder(
        e.writes, actual.writes,
        [](const ActorValueWrite& want, const ActorValueWrite& got) {
            return want.name == got.name && SameValue(want.value, got.value);
        },
        "actor-value write", where, List(writes), failures);
    if (e.noWrites && !actual.writes.empty()) {
        failures.push_back(where + ": no actor-value writes expected\n    actual:\n" + List(writes));
    }
    std::vector<std::string> outputs;
    for (const auto& o : actual.outputs) {
        outputs.push_back(OutputText(o));
    }
    // Console lines and writes are matched in one list, so this can tell whether a line came
    // before or after a write, which the two separate lists cannot. Lines must match exactly,
    // values within the tolerance of SameValue.
    InOrder(
        e.sequence, actual.outputs,
        [](const FrameOutput& want, const FrameOutput& got) {
            if (want.isWrite != got.isWrite) {
                return false;
            }
            return want.isWrite
                       ? want.write.name == got.write.name && SameValue(want.write.value, got.write.value)
                       : want.line == got.line;
        },
        "sequence item", where, List(outputs), failures);
}

// The Sleep that began the pass, and the game at the end of the frame.
void CheckEndOfFrame(const FrameExpect& e, const FrameRecord& actual, const std::string& where,
                     std::vector<std::string>& failures) {
    // Comparing the optionals makes a frame that recorded no Sleep differ from any expected time,
    // Sleep(0) included.
    if (e.sleep && actual.sleep != e.sleep) {
        failures.push_back(where + ": Sleep(" + std::to_string(*e.sleep) + ") expected, got " +
                           (actual.sleep ? "Sleep(" + std::to_string(*actual.sleep) + ")" : "no Sleep"));
    }
    // The record keeps one value per name and frame, the last one written, so this sees the final
    // state. An expected NaN is met by a recorded NaN, or by text that could not be read as a
    // number.
    for (const auto& [name, value] : e.values) {
        auto it = actual.values.find(name);
        if (it == actual.values.end()) {
            failures.push_back(where + ": no value " + Quote(name) + " at the end of the frame");
        } else if (!SameValue(value, it->second)) {
            failures.push_back(where + ": " + name + " is " + FormatNumber(it->second) +
                               " at the end of the frame, not " + FormatNumber(value));
        }
    }
    // A flag with no recorded value counts as off, so expecting off passes without one, whereas
    // the named values above must have been recorded.
    auto flag = [&](const std::optional<bool>& want, const char* name) {
        if (!want) {
            return;
        }
        auto it = actual.values.find(name);
        bool on = it != actual.values.end() && it->second != 0.0;
        if (on != *want) {
            failures.push_back(where + ": " + name + " is " + (on ? "on" : "off") + " at the end of the frame");
        }
    };
    flag(e.shaderOn, "shader");
    flag(e.scriptRunning, "script");
}

// What the pass asked of the game: menus, keys, the pad.
void CheckAsked(const FrameExpect& e, const FrameRecord& actual, const std::string& where,
                std::vector<std::string>& failures) {
    // These are exact sets, unlike the ordered lists above: a menu asked besides the listed ones
    // is a failure too, and a set that is present but empty demands that none was asked. How often
    // each was asked does not count.
    if (e.askedMenus) {
        SameSet(
            *e.askedMenus, actual.askedMenus, [](const std::string& m) { return m; },
            "the menus asked of the game", where, failures);
    }
    if (e.polledKeys) {
        SameSet(*e.polledKeys, actual.polledKeys, VirtualKeyName, "the keys passed to GetKeyState", where,
                failures);
    }
    // Only whether the pad was polled is compared, not how often; the number of calls appears just
    // in the message.
    if (e.padPolled && (actual.padPolls > 0) != *e.padPolled) {
        failures.push_back(where + ": XInputGetState " +
                           (*e.padPolled ? std::string("was not called")
                                         : "was called " + std::to_string(actual.padPolls) + " time(s)"));
    }
}

void CheckFrame(const Scenario& scenario, const FrameRecord& actual, const FrameExpect& e,
                std::vector<std::string>& failures) {
    std::string where = "frame " + std::to_string(actual.frame) + " (" +
                        (e.label.empty() ? "" : "case " + e.label + ", ") + "expectation at line " +
                        std::to_string(e.sourceLine) + ")";
    CheckOutput(e.output, FrameOutputOf(actual), scenario.strictConsole, where, failures);
    CheckWrites(e, actual, where, failures);
    CheckEndOfFrame(e, actual, where, failures);
    CheckAsked(e, actual, where, failures);
}

// Every frame's expectations; with strict_console, and no console lines listed for the whole run,
// every frame whose expectations list none must be silent.
void CheckFrames(const RunResult& result, std::vector<std::string>& failures) {
    const Scenario& scenario = result.scenario;
    const RunRecord& record = result.record;
    // The number of the last frame that ran, or 0 if none did. The size of the record would not
    // do: RunRecord::At fills gaps with empty frames, whose ran stays false.
    int lastRan = 0;
    for (const auto& f : record.frames) {
        if (f.ran) {
            lastRan = f.frame;
        }
    }
    // Lines listed for the whole run do not say which frame they belong to, so silence cannot be
    // demanded of single frames then.
    const bool silentUnlisted = scenario.strictConsole && !ListsConsole(scenario.expect.output);
    // A run that ended after its speed-up (end_after_stop) plays none of the frames after its end.
    const bool endedEarly = scenario.endAfterStop && record.ended;
    for (std::size_t i = 0; i < scenario.frames.size(); ++i) {
        const Frame& frame = scenario.frames[i];
        int number = static_cast<int>(i);
        // The record can be shorter than the scenario, so the index is tested before the frame is
        // read.
        bool ran = number < static_cast<int>(record.frames.size()) && record.frames[i].ran;
        // Only frames behind the last one that ran are excused by an early end; a frame skipped
        // before it is still reported. A frame without expectations that did not run is passed
        // over in silence by the next test.
        if (!frame.expects.empty() && !ran && !(endedEarly && number > lastRan)) {
            failures.push_back("frame " + std::to_string(number) + ": never ran (the run stopped at frame " +
                               std::to_string(lastRan) + ")");
            continue;
        }
        if (!ran) {
            continue;
        }
        const FrameRecord& actual = record.frames[i];
        for (const auto& expect : frame.expects) {
            CheckFrame(scenario, actual, expect, failures);
        }
        // One expectation that lists console lines is enough to leave the frame out of the silence
        // check; CheckFrame has then already compared its lines.
        bool listed = std::any_of(frame.expects.begin(), frame.expects.end(),
                                  [](const FrameExpect& x) { return ListsConsole(x.output); });
        if (silentUnlisted && !listed && !actual.console.empty()) {
            failures.push_back("frame " + std::to_string(number) +
                               ": strict_console, but lines were sent that no expectation lists\n    actual:\n" +
                               List(actual.console));
        }
    }
}

std::string SeenText(const SettingsPathSeen& seen) {
    if (seen.kind == "file") {
        return "a file of " + std::to_string(seen.bytes.size()) + " bytes";
    }
    if (seen.kind == "link") {
        return "a link to " + seen.linkTarget + (seen.linkLeadsSomewhere ? "" : " (leading nowhere)");
    }
    // Any other kind, such as "folder", is its own wording.
    return seen.kind == "none" ? "nothing" : seen.kind;
}

// What stood at the settings path after the run, against what the scenario put there at start or
// the plugin's default file; and, after every run, no file left beside it by a write.
void CheckSettingsPath(const RunResult& result, std::vector<std::string>& failures) {
    const SettingsPathSeen& seen = result.settingsSeen;
    // Has to stay before the return below, which leaves early for scenarios that expect nothing of
    // the settings file itself.
    for (const std::string& name : seen.beside) {
        failures.push_back("settings file: " + name + " was left beside Data/SFSE/Plugins/Zephyrun.ini");
    }
    const std::optional<std::string>& wanted = result.scenario.expect.settingsFile;
    if (!wanted) {
        return;
    }
    const Scenario& s = result.scenario;
    bool as = false;
    std::string expected;
    // The words "default" and "none" are decided first. Any other text means that the path must
    // still hold what the scenario put there, and that is nothing if it gave no file.
    if (*wanted == "default") {
        as = seen.kind == "file" && seen.bytes == defaultSettingsText;
        expected = "the plugin's default settings file, byte for byte";
    } else if (*wanted == "none" || (s.iniStart == Scenario::IniStart::AsIni && !s.ini)) {
        as = seen.kind == "none";
        expected = "nothing";
    } else {
        // AsIni comes here only with s.ini set, because the branch above has taken the case
        // without it; reading *s.ini relies on that order.
        switch (s.iniStart) {
        case Scenario::IniStart::AsIni:
            as = seen.kind == "file" && seen.bytes == *s.ini;
            expected = "the scenario's file, byte for byte";
            break;
        case Scenario::IniStart::Folder:
            as = seen.kind == "folder";
            expected = "the folder";
            break;
        // Both the link and the content have to be as they were: a link replaced by a plain file
        // fails on its kind, even with the same bytes. A scenario without a text for the file
        // expects an empty one.
        case Scenario::IniStart::Link:
            as = seen.kind == "link" && seen.linkTarget == Scenario::linkedIni && seen.bytes == s.ini.value_or("");
            expected = std::string("the link to ") + Scenario::linkedIni + " and its file, byte for byte";
            break;
        // The link must still lead nowhere, so a file that was created at its target during the
        // run is a failure.
        case Scenario::IniStart::DanglingLink:
            as = seen.kind == "link" && seen.linkTarget == Scenario::danglingTarget && !seen.linkLeadsSomewhere;
            expected = std::string("the link to ") + Scenario::danglingTarget + ", leading nowhere";
            break;
        }
    }
    if (!as) {
        failures.push_back("settings file: Data/SFSE/Plugins/Zephyrun.ini holds " + SeenText(seen) + ", not " +
                           expected);
    }
}

} // namespace

// Returns one text for each difference; an empty list means the run met its scenario. The checks
// append to the same list and do not depend on each other's findings, so one run shows its
// differences together, in the order of the calls, with the way it ended first.
std::vector<std::string> Compare(const RunResult& result) {
    const RunExpect& e = result.scenario.expect;
    const RunRecord& record = result.record;
    std::vector<std::string> failures;
    CheckEnding(result, failures);
    CheckPrinted(result, failures);
    CheckLoad(e, record, failures);
    CheckOutput(e.output, RunOutputOf(record), result.scenario.strictConsole, "run", failures);
    CheckLogPlaces(e, record, failures);
    CheckHostUse(e, record, failures);
    if (e.versionRecord) {
        CheckVersionRecord(*e.versionRecord, record, failures);
    }
    CheckFrames(result, failures);
    // These need no expectation: each breach the simulator recorded fails the run, also on frames
    // for which the scenario lists nothing.
    for (const auto& f : record.frames) {
        for (const auto& problem : f.problems) {
            failures.push_back("frame " + std::to_string(f.frame) + ": contract breach: " + problem);
        }
    }
    CheckRunningGame(result, failures);
    CheckSettingsPath(result, failures);
    return failures;
}

} // namespace Sim

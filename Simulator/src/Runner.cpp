/*
 * Runs one scenario in a child process, compares what the run left behind with the scenario's
 * expectations and prints the verdict. RunScenarioCommand leads through it: Execute lays out the
 * run folder, starts the child and gathers its record, output and log in a RunResult, Compare
 * turns that into a list of failure texts, and PrintTranscript shows the run. The later steps work
 * from the RunResult alone, so Execute has to fill it first. The checking helpers share nothing
 * but the list they append to, and an empty list means the scenario passed.
 */
#include "Runner.h"

#include "AddressLibrary.h"
#include "Os.h"
#include "Paths.h"
#include "RunningGame.h"
#include "VersionRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

// A file that cannot be opened reads as an empty text, so a run that wrote no output needs no
// special case. Binary mode keeps the line ends as they are in the file.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// NaN equals only NaN here, unlike in C++. The tolerance is one millionth, relative above 1 and
// absolute below: 250 allows 0.00025 and 0.5 allows 0.000001.
bool SameValue(double expected, double actual) {
    if (std::isnan(expected) || std::isnan(actual)) {
        return std::isnan(expected) && std::isnan(actual);
    }
    // The game keeps floats: compare at float precision.
    double tolerance = 1e-6 * std::max(1.0, std::fabs(expected));
    // The second test also accepts two equal infinities, whose difference is NaN and fails the
    // first one.
    return std::fabs(expected - actual) <= tolerance ||
           static_cast<float>(expected) == static_cast<float>(actual);
}

// The overloads of Quote let InOrder print whatever type of expectation it was given; a new type
// used there needs one as well.
std::string Quote(const std::string& text) {
    return "`" + text + "`";
}
std::string Quote(const ActorValueWrite& write) {
    return "`" + write.name + " = " + FormatNumber(write.value) + "`";
}
// The leading word keeps a write apart from a console line in the mixed list of outputs.
std::string OutputText(const FrameOutput& output) {
    return output.isWrite ? "write " + output.write.name + " " + FormatNumber(output.write.value)
                          : "console " + output.line;
}
std::string Quote(const FrameOutput& output) {
    return "`" + OutputText(output) + "`";
}

// Fits under the "expected:" and "actual:" headings of the failure texts. An empty list is spelled
// out so that the heading is not left with nothing below it.
std::string List(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return "      (none)\n";
    }
    std::string text;
    for (const auto& line : lines) {
        text += "      " + line + "\n";
    }
    return text;
}

std::string WritesText(const std::vector<ActorValueWrite>& writes) {
    std::vector<std::string> lines;
    for (const auto& w : writes) {
        lines.push_back(w.name + " = " + FormatNumber(w.value));
    }
    return List(lines);
}

// Position after which the next expected item must be found; npos when missing.
template <class Items, class Match> std::size_t FindFrom(const Items& items, std::size_t from, Match match) {
    // A start at or beyond the end gives npos at once, which is what InOrder relies on after
    // matching the last item.
    for (std::size_t i = from; i < items.size(); ++i) {
        if (match(items[i])) {
            return i;
        }
    }
    return std::string::npos;
}

// Each expected item, in order, somewhere after the previous one.
template <class Expected, class Items, class Match>
void InOrder(const std::vector<Expected>& expected, const Items& items, Match match, const std::string& what,
             const std::string& where, const std::string& actualText, std::vector<std::string>& failures) {
    // Other items may stand in between: A and C pass against A, B, C. For C and then A, C is found
    // at 2, the search goes on from 3 and A is missing there. An expectation listed twice needs
    // two separate items.
    std::size_t from = 0;
    for (const auto& e : expected) {
        std::size_t found = FindFrom(items, from, [&](const auto& item) { return match(e, item); });
        if (found == std::string::npos) {
            // This second search, from the start, only chooses the wording: out of order or not
            // there at all.
            bool anywhere =
                FindFrom(items, 0, [&](const auto& item) { return match(e, item); }) != std::string::npos;
            failures.push_back(where + ": " + what + " " + Quote(e) +
                               (anywhere ? " appears, but not in the expected order" : " is missing") +
                               "\n    actual:\n" + actualText);
            // One failure per list is enough, because the place to search for the following items
            // depends on this one.
            return;
        }
        // Moving past the item found keeps it from serving two expectations.
        from = found + 1;
    }
}

std::string OutputsText(const std::vector<FrameOutput>& outputs) {
    std::vector<std::string> lines;
    for (const auto& o : outputs) {
        lines.push_back(OutputText(o));
    }
    return List(lines);
}

// An exact set against the actual one: what is missing and what came besides.
template <class T, class Name>
void SameSet(const std::set<T>& expected, const std::set<T>& actual, Name name, const std::string& what,
             const std::string& where, std::vector<std::string>& failures) {
    if (expected == actual) {
        return;
    }
    // Two differences are collected separately: what was expected but did not happen, and what
    // happened without being expected. Each goes into the message only when it is not empty.
    std::string missing, extra;
    for (const auto& item : expected) {
        if (!actual.count(item)) {
            missing += " " + name(item);
        }
    }
    for (const auto& item : actual) {
        if (!expected.count(item)) {
            extra += " " + name(item);
        }
    }
    failures.push_back(where + ": " + what + " differ" + (missing.empty() ? "" : "; not asked:" + missing) +
                       (extra.empty() ? "" : "; asked besides:" + extra));
}

void CountLog(const std::map<std::string, int>& counts, const std::vector<std::string>& messages,
              const std::string& where, std::vector<std::string>& failures) {
    // Whole messages are compared, not parts of them. A count of 0 is a way to say that a message
    // must not appear.
    for (const auto& [message, want] : counts) {
        auto got = std::count(messages.begin(), messages.end(), message);
        if (got != want) {
            failures.push_back(where + ": log message " + Quote(message) + " written " + std::to_string(got) +
                               " time(s), not " + std::to_string(want) + "\n    actual:\n" + List(messages));
        }
    }
}

void CheckNotes(const std::vector<std::string>& want, const std::vector<std::string>& forbidden,
                const std::vector<std::string>& notes, const std::string& where,
                std::vector<std::string>& failures) {
    // InOrder passes the expectation first and the item second, so the text to look for is the
    // first parameter.
    auto contains = [](const std::string& needle, const std::string& hay) {
        return hay.find(needle) != std::string::npos;
    };
    InOrder(want, notes, contains, "host note containing", where, List(notes), failures);
    for (const auto& text : forbidden) {
        for (const auto& note : notes) {
            if (contains(text, note)) {
                failures.push_back(where + ": host note " + Quote(note) + " should not be made");
            }
        }
    }
}

std::vector<std::string> AllConsole(const RunRecord& record) {
    std::vector<std::string> lines;
    // The frames are joined in order, so an expectation for the whole run can span several of
    // them.
    for (const auto& f : record.frames) {
        lines.insert(lines.end(), f.console.begin(), f.console.end());
    }
    return lines;
}

std::vector<std::string> AllLog(const RunRecord& record) {
    std::vector<std::string> lines;
    for (const auto& f : record.frames) {
        for (const auto& line : f.log) {
            // The prefix with time, level and source is dropped, so what is compared does not
            // change from run to run.
            lines.push_back(LogMessage(line));
        }
    }
    return lines;
}

// "[date time][level](file:line) message": every line that carries the message has the level named.
void CheckLevels(const std::map<std::string, std::string>& levels, const RunRecord& record,
                 std::vector<std::string>& failures) {
    for (const auto& [message, want] : levels) {
        bool seen = false;
        for (const auto& f : record.frames) {
            for (const auto& line : f.log) {
                if (LogMessage(line) != message) {
                    continue;
                }
                seen = true;
                // The first "][" stands before the level and the first "](" after it. In
                // "[t][info](a:1) x" they are at 2 and 8, so four characters from position 4 give
                // "info". If either mark is missing the level is empty and differs from the one
                // named.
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
        // A message that never appears is a failure too, or a level check could pass without
        // having checked a line.
        if (!seen) {
            failures.push_back("run: log message " + Quote(message) + " is not written");
        }
    }
}

// Checks one expectation against one frame. Fields left out of the expectation check nothing, and
// the checks do not stop at the first failure, so one frame can add several texts.
void CheckFrame(const Scenario& scenario, const FrameRecord& actual, const FrameExpect& e,
                std::vector<std::string>& failures) {
    std::string where = "frame " + std::to_string(actual.frame) + " (" +
                        (e.label.empty() ? "" : "case " + e.label + ", ") + "expectation at line " +
                        std::to_string(e.sourceLine) + ")";
    // The expectation's own setting goes before that of the scenario.
    bool strict = e.strictConsole.value_or(scenario.strictConsole);
    auto exact = [](const std::string& a, const std::string& b) { return a == b; };
    auto contains = [](const std::string& needle, const std::string& hay) {
        return hay.find(needle) != std::string::npos;
    };
    // A scenario-wide strict_console with no lines listed here does not demand silence at this
    // point; Compare does that once for the frame. An expectation that asks for strictness itself
    // does demand it, even with an empty list.
    if (strict && (!e.console.empty() || e.strictConsole)) {
        if (actual.console != e.console) {
            failures.push_back(where +
                               ": the console lines are not exactly the ones listed\n    expected:\n" +
                               List(e.console) + "    actual:\n" + List(actual.console));
        }
    } else {
        InOrder(e.console, actual.console, exact, "console line", where, List(actual.console), failures);
    }
    InOrder(e.consoleContains, actual.console, contains, "console line containing", where,
            List(actual.console), failures);
    for (const auto& forbidden : e.noConsole) {
        for (const auto& line : actual.console) {
            if (contains(forbidden, line)) {
                failures.push_back(where + ": console line " + Quote(line) + " should not be sent");
            }
        }
    }
    // Names must be equal and values may differ by the tolerance in SameValue. Writes that are not
    // listed are allowed in between.
    InOrder(
        e.writes, actual.writes,
        [](const ActorValueWrite& want, const ActorValueWrite& got) {
            return want.name == got.name && SameValue(want.value, got.value);
        },
        "actor-value write", where, WritesText(actual.writes), failures);
    if (e.noWrites && !actual.writes.empty()) {
        failures.push_back(where + ": no actor-value writes expected\n    actual:\n" +
                           WritesText(actual.writes));
    }
    std::vector<std::string> messages;
    for (const auto& line : actual.log) {
        messages.push_back(LogMessage(line));
    }
    InOrder(e.log, messages, exact, "log message", where, List(messages), failures);
    // This looks in the full line, so a part of the prefix such as the source file can be matched
    // too, although the failure shows the bare messages. The forbidden texts below are treated the
    // same way.
    InOrder(e.logContains, actual.log, contains, "log line containing", where, List(messages), failures);
    for (const auto& forbidden : e.noLog) {
        for (const auto& line : actual.log) {
            if (contains(forbidden, line)) {
                failures.push_back(where + ": log line " + Quote(LogMessage(line)) +
                                   " should not be written");
            }
        }
    }
    // Both sides are optionals: a frame without any Sleep differs from every expected value.
    if (e.sleep && actual.sleep != e.sleep) {
        failures.push_back(where + ": Sleep(" + std::to_string(*e.sleep) + ") expected, got " +
                           (actual.sleep ? "Sleep(" + std::to_string(*actual.sleep) + ")" : "no Sleep"));
    }
    // A value that was not recorded and one that is different are told apart, because the first
    // may simply be a wrong name in the scenario.
    for (const auto& [name, value] : e.values) {
        auto it = actual.values.find(name);
        if (it == actual.values.end()) {
            failures.push_back(where + ": no value " + Quote(name) + " at the end of the frame");
        } else if (!SameValue(value, it->second)) {
            failures.push_back(where + ": " + name + " is " + FormatNumber(it->second) +
                               " at the end of the frame, not " + FormatNumber(value));
        }
    }
    // An absent value counts as off, unlike in the loop above, where it is a failure.
    auto flag = [&](const std::optional<bool>& want, const char* name) {
        if (!want) {
            return;
        }
        auto it = actual.values.find(name);
        bool on = it != actual.values.end() && it->second != 0.0;
        if (on != *want) {
            failures.push_back(where + ": " + name + " is " + (on ? "on" : "off") +
                               " at the end of the frame");
        }
    };
    flag(e.shaderOn, "shader");
    flag(e.scriptRunning, "script");
    InOrder(e.messageBoxes, actual.messageBoxes, contains, "message box containing", where,
            List(actual.messageBoxes), failures);
    InOrder(e.sounds, actual.sounds, exact, "sound", where, List(actual.sounds), failures);
    // Writes and console lines are checked here as one list in the order they were made. The
    // separate checks above cannot see whether a write came before or after a console line.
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
        "sequence item", where, OutputsText(actual.outputs), failures);
    CountLog(e.logCount, messages, where, failures);
    // An empty set is an expectation as well, namely that nothing was asked. Only a set that is
    // not given skips the check; the same holds for the polled keys.
    if (e.askedMenus) {
        SameSet(
            *e.askedMenus, actual.askedMenus, [](const std::string& m) { return m; },
            "the menus asked of the game", where, failures);
    }
    if (e.polledKeys) {
        SameSet(*e.polledKeys, actual.polledKeys, VirtualKeyName, "the keys passed to GetKeyState", where,
                failures);
    }
    // What counts is whether there was a call at all, not how many.
    if (e.padPolled && (actual.padPolls > 0) != *e.padPolled) {
        failures.push_back(where + ": XInputGetState " +
                           (*e.padPolled ? std::string("was not called")
                                         : "was called " + std::to_string(actual.padPolls) + " time(s)"));
    }
    CheckNotes(e.hostNotes, e.noHostNotes, actual.notes, where, failures);
}

void CheckVersionRecord(const VersionExpect& e, const RunRecord& record, std::vector<std::string>& failures) {
    // The layout entry shows that a record was read. Without this return each absent field would
    // be taken as 0 and reported as a difference of its own.
    if (!record.HostValue("version.layout")) {
        failures.push_back("version record: the host read none");
        return;
    }
    // std::stoul reads the recorded text as a decimal number and throws on one that is not a
    // number. An absent entry counts as 0.
    auto number = [&](const char* key) {
        return static_cast<std::uint32_t>(std::stoul(record.HostValue(key).value_or("0")));
    };
    auto hex = [](std::uint32_t value) {
        // The text is ten characters and a terminating zero, within the sixteen bytes.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return std::string(text);
    };
    // The last parameter marks packed version numbers, which are shown readable beside the hex
    // value. Flags and the layout number have no such form.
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
    if (e.compatible) {
        std::vector<std::uint32_t> got;
        for (const auto& v : record.HostValues("version.compatible")) {
            got.push_back(static_cast<std::uint32_t>(std::stoul(v)));
        }
        // Compared as lists, so the order of the versions counts and not only which ones there
        // are.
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
    // Stands for "completed" and for any outcome not named above, so a new outcome needs its own
    // text here.
    return "the run completed";
}

// "{game}" in an expected text stands for the game folder as the plugin sees it; in such a text
// "/" is the host's path separator.
std::string WithFolders(const std::string& text, const RunResult& result) {
    const std::string mark = "{game}";
    // Only the first mark is replaced, while the separators change in the whole text, including
    // the part before it. With "{game}/Data" and a game folder R the result on Windows is R\Data.
    auto at = text.find(mark);
    if (at == std::string::npos) {
        return text;
    }
    std::string expanded = text.substr(0, at) + result.gameDir + text.substr(at + mark.size());
    // On Windows the separator is a wide character, hence the cast.
    std::replace(expanded.begin(), expanded.end(), '/', static_cast<char>(fs::path::preferred_separator));
    return expanded;
}

// Logs of the plugin anywhere else in the run folder: a log put in the wrong place fails the run.
std::vector<std::string> StrayLogs(const fs::path& runDir, const fs::path& log) {
    std::vector<std::string> found;
    std::error_code error;
    // The overloads with an error code are used so that a folder that cannot be read ends the
    // search instead of throwing. What was found up to then is still returned.
    for (auto it = fs::recursive_directory_iterator(runDir, error); !error && it != fs::end(it);
         it.increment(error)) {
        // Paths are compared by spelling and not by the file behind them, so `log` has to be built
        // from the same runDir.
        if (it->path().filename() == "Zephyrun.log" && it->path() != log) {
            found.push_back(TextOf(it->path().lexically_relative(runDir)));
        }
    }
    return found;
}

// A copy of a file for the run; empty on success, else why not. Not a hard link: wine refuses to
// delete a file whose inode is mapped as a running image, and the parent runs from the same one.
std::string PlaceFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return error ? error.message() : std::string();
}

// A named game folder is laid out as an installed game: the executable (this simulator, with the
// files beside it named after it, such as NAME.version, and the Steam library) and the plugin in
// Data/SFSE/Plugins. `executable` and `plugin` then name the copies.
std::string InstallGame(const fs::path& gameDir, std::string& executable, std::string& plugin) {
    // Returns an empty text on success, else the reason, which Execute reports as the outcome
    // "error". The game folder has to exist already.
    const fs::path exe = PathOf(Os::ExecutablePath());
    const std::string exeName = TextOf(exe.filename());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(exe.parent_path(), error)) {
        const std::string name = TextOf(entry.path().filename());
        // The dot after the name matters: for Sim.exe it takes Sim.exe.version along but not
        // Sim.exe2.
        bool companion =
            name == exeName || name.rfind(exeName + ".", 0) == 0 || name.rfind("steam_api64.", 0) == 0;
        if (!entry.is_regular_file() || !companion) {
            continue;
        }
        if (auto why = PlaceFile(entry.path(), gameDir / entry.path().filename()); !why.empty()) {
            return "cannot place " + name + " in the game folder " + TextOf(gameDir) + ": " + why;
        }
    }
    const fs::path pluginDir = gameDir / "Data" / "SFSE" / "Plugins";
    // A failure here is not looked at, because the copy into the missing folder then fails and
    // gives the reason.
    fs::create_directories(pluginDir, error);
    const fs::path from = PathOf(plugin);
    if (auto why = PlaceFile(from, pluginDir / from.filename()); !why.empty()) {
        return "cannot place the plugin " + plugin + " in " + TextOf(pluginDir) + ": " + why;
    }
    // Both names change only after every copy has succeeded. Execute starts the child with them
    // and deletes exactly these files afterwards.
    executable = TextOf(gameDir / exe.filename());
    plugin = TextOf(pluginDir / from.filename());
    return {};
}

// Lines the child could not read any more (it ended inside a pass): they belong to its last frame.
void AddUnreadLog(RunRecord& record, const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        return;
    }
    // The lines already recorded are the first ones of the log file, so their number tells where
    // the unread part begins. With 12 recorded and 15 in the file, the lines at index 12, 13 and
    // 14 are added.
    std::size_t seen = 0;
    // Stays 0 when no frame ran, so lines written before the first frame go to frame 0.
    int last = 0;
    for (const auto& f : record.frames) {
        seen += f.log.size();
        if (f.ran) {
            last = f.frame;
        }
    }
    std::ifstream file(path, std::ios::binary);
    std::size_t index = 0;
    for (std::string line; std::getline(file, line); ++index) {
        // Binary mode leaves the carriage return of a Windows line end in place, and with it no
        // message would equal its expectation.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (index >= seen) {
            record.At(last).log.push_back(line);
        }
    }
}

} // namespace

// Takes off "[date time][level](file:line) " and returns the rest: "[t][info](a:1) hello" gives
// "hello". A line in another form comes back unchanged, so nothing is lost from the comparison.
std::string LogMessage(const std::string& line) {
    if (line.empty() || line[0] != '[') {
        return line;
    }
    auto source = line.find("](");
    if (source == std::string::npos) {
        return line;
    }
    // The search starts at the source part, so a bracket earlier in the line does not count, and
    // the first ") " ends the prefix even when the message has one of its own.
    auto end = line.find(") ", source);
    return end == std::string::npos ? line : line.substr(end + 2);
}

// The order is fixed by what each step needs: folders before the child, the record after it, the
// unread log after the record. Failures of the preparation return early with the outcome "error"
// and no record.
RunResult Execute(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    // The result carries its own copy of the scenario, so comparing and printing need nothing
    // else.
    result.scenario = scenario;
    // Made absolute because the child is given these paths and may resolve relative ones from
    // another folder.
    fs::path runDir = fs::absolute(PathOf(options.workDir) / PathOf(scenario.name));
    const fs::path gameDir = runDir / PathOf(scenario.gameFolder);
    std::error_code error;
    // Whatever an earlier run left is removed first, or its result.txt and log could be taken for
    // those of this run when the child ends early.
    fs::remove_all(runDir, error);
    fs::create_directories(gameDir, error);
    fs::create_directories(runDir / PathOf(scenario.documentsFolder), error);
    result.runDir = TextOf(runDir);
    result.gameDir = Os::HostPath(TextOf(fs::path(gameDir).make_preferred()));

    // Stays empty unless the scenario names a game folder; InstallGame then sets it to the copy
    // and redirects pluginPath as well.
    std::string executable;
    std::string pluginPath = TextOf(fs::absolute(PathOf(options.pluginPath)));
    if (scenario.gameFolderNamed) {
        std::string problem = InstallGame(gameDir, executable, pluginPath);
        if (!problem.empty()) {
            result.outcome = "error";
            result.outcomeDetail = problem;
            return result;
        }
    }

    bool holdsSections = scenario.runningGame && scenario.runningGame->holdsSections;
    // The sections are taken before the child starts, so that it meets them as it would beside a
    // running game, and are released after it has ended. On failure the reason is already in
    // outcomeDetail.
    if (holdsSections && !RunningGame::HoldSections(&result.outcomeDetail)) {
        result.outcome = "error";
        return result;
    }

    // The command line goes before the scenario. The child is given this value, the process as a
    // whole three times as much plus 10: 20 becomes 70.
    double timeout = options.timeoutSeconds.value_or(scenario.timeoutSeconds);
    std::vector<std::string> arguments = {
        "child",       "--scenario", TextOf(fs::absolute(PathOf(options.scenarioPath))),
        "--plugin",    pluginPath,   "--run",
        result.runDir, "--timeout",  std::to_string(timeout)};
    // The child's own waits end after `timeout`; the process as a whole gets a margin beyond.
    auto child = Os::RunChild(executable, arguments, TextOf(gameDir), TextOf(runDir / "stdout.txt"),
                              TextOf(runDir / "stderr.txt"), 3 * timeout + 10);
    if (scenario.gameFolderNamed) {
        // The copies of the two binaries are the large part of a run folder; the rest stays.
        fs::remove(PathOf(executable), error);
        fs::remove(PathOf(pluginPath), error);
    }
    // Read after the child has ended, whatever way it ended, so a crash or a hang still leaves its
    // frames up to that point to compare and print.
    result.record = ReadRecord(TextOf(runDir / "result.txt"));
    result.stdoutText = ReadText(runDir / "stdout.txt");
    result.stderrText = ReadText(runDir / "stderr.txt");

    if (holdsSections) {
        result.gameSections = RunningGame::ReleaseSections();
    }
    const fs::path log = PluginLogPath(runDir / PathOf(scenario.documentsFolder));
    // Has to follow ReadRecord, because it counts the recorded lines to find the first unread one.
    AddUnreadLog(result.record, log);
    result.strayLogs = StrayLogs(runDir, log);
    // The names are completed with the suffix recorded by this run. Without one nothing is
    // removed, since the names would then be the plain ones and not this run's.
    if (auto suffix = result.record.HostValue("section-suffix"); suffix && !suffix->empty()) {
        Os::RemoveSections({"/" + AddressLibrary::SectionName(Platform::Steam) + *suffix,
                            "/" + AddressLibrary::SectionName(Platform::MicrosoftStore) + *suffix});
    }

    // A sanitizer report fails the run whatever was expected; a sanitizer's fatal signal is a crash.
    for (const char* marker : {"ERROR: AddressSanitizer:", "WARNING: ThreadSanitizer:",
                               "ERROR: ThreadSanitizer:", "ERROR: LeakSanitizer:", "runtime error:"}) {
        auto found = result.stderrText.find(marker);
        // The first marker in the list that occurs is kept, not the one that stands first in the
        // output, and later markers do not replace it.
        if (found != std::string::npos && result.sanitizer.empty()) {
            // The whole line is cut out, not only what follows the marker: a "runtime error:" has
            // its source position in front. When no line end follows, the line goes to the end of
            // the text.
            auto begin = result.stderrText.rfind('\n', found);
            begin = begin == std::string::npos ? 0 : begin + 1;
            result.sanitizer = result.stderrText.substr(begin, result.stderrText.find('\n', found) - begin);
        }
    }
    // After such a report the process can end with an ordinary exit code, so the Exited case below
    // needs this to tell a crash from an exit.
    bool sanitizerCrash = result.sanitizer.find("AddressSanitizer: SEGV") != std::string::npos ||
                          result.sanitizer.find("on unknown address") != std::string::npos;

    result.exitCode = child.code;
    result.outcomeDetail = child.detail;
    switch (child.how) {
    case Os::ChildResult::How::NotStarted:
        result.outcome = "error";
        break;
    case Os::ChildResult::How::TimedOut:
        result.outcome = "hang";
        break;
    case Os::ChildResult::How::Crashed:
        result.outcome = "crash";
        break;
    case Os::ChildResult::How::Exited:
        // An exit code of 0 is not enough: the record must also have been closed. A process that
        // ends early with 0 falls through to "exit" unless a sanitizer crash explains it.
        if (child.code == 0 && result.record.ended) {
            result.outcome = "completed";
        } else if (child.code == 3 && result.record.hang) {
            result.outcome = "hang";
            result.outcomeDetail = *result.record.hang;
        } else if (child.code == 4) {
            result.outcome = "error";
        } else if (sanitizerCrash) {
            result.outcome = "crash";
            result.outcomeDetail = result.sanitizer;
        } else {
            result.outcome = "exit";
        }
        break;
    }
    return result;
}

// Collects every difference instead of stopping at the first, so a run that broke off also shows
// what is missing because of it. Checks for the whole run come first, then those for single
// frames.
std::vector<std::string> Compare(const RunResult& result) {
    const Scenario& scenario = result.scenario;
    const RunExpect& e = scenario.expect;
    const RunRecord& record = result.record;
    std::vector<std::string> failures;

    // Without an outcome in the scenario, an expected exit code other than 0 implies "exit" and
    // anything else "completed".
    std::string wantOutcome = e.outcome.value_or(e.exitCode && *e.exitCode != 0 ? "exit" : "completed");
    if (result.outcome != wantOutcome) {
        failures.push_back(
            "outcome: expected " + wantOutcome + ", but " + OutcomeHelp(result.outcome) +
            (result.outcomeDetail.empty() ? "" : " (" + result.outcomeDetail + ")") +
            (result.outcome == "exit" ? " with exit code " + std::to_string(result.exitCode) : ""));
    }
    // After a hang or a crash the code does not come from the program's own end, and the outcome
    // above already tells the difference.
    if (e.exitCode && result.outcome != "hang" && result.outcome != "crash" &&
        result.exitCode != *e.exitCode) {
        failures.push_back("exit code: expected " + std::to_string(*e.exitCode) + ", got " +
                           std::to_string(result.exitCode));
    }
    // A report is excused only when a crash was expected and did happen.
    if (!result.sanitizer.empty() && !(result.outcome == "crash" && wantOutcome == "crash")) {
        failures.push_back("sanitizer: " + result.sanitizer);
    }
    for (const auto& stray : result.strayLogs) {
        failures.push_back("log: the plugin's log was found at " + Quote(stray) + ", not at " +
                           Quote(scenario.documentsFolder + "/My Games/Starfield/SFSE/Logs/Zephyrun.log"));
    }
    // The texts must follow each other without overlap. The search stops at the first one missing,
    // as the start for the next would be unknown.
    std::size_t from = 0;
    for (const auto& expected : e.stdoutContains) {
        const std::string text = WithFolders(expected, result);
        auto found = result.stdoutText.find(text, from);
        if (found == std::string::npos) {
            failures.push_back(
                "stdout: " + Quote(text) + " is missing" +
                (result.stdoutText.find(text) != std::string::npos ? " after the earlier text" : "") +
                "\n    stdout:\n" + result.stdoutText);
            break;
        }
        from = found + text.size();
    }
    // The fatal report: the box the host saw on Windows, "title: text" on the standard error natively.
    const std::string report = record.HostValue("message-box").value_or(result.stderrText);
    // A value of 0 also marks the first text, which has to stand at the very beginning; after a
    // match it moves on and later texts may stand anywhere behind.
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
    auto load = record.HostValue("load");
    if (e.load && load != e.load) {
        // An entry that is not there at all means the host did not get as far as loading, which is
        // told apart from a missing export, a rejection and a returned value.
        std::string why = !load                ? "the plugin was never asked to load"
                          : *load == "missing" ? "the plugin has no SFSEPlugin_Load export"
                          : *load == "rejected"
                              ? "the host rejected the plugin: " + record.HostValue("reject").value_or("?")
                              : "SFSEPlugin_Load returned " + *load;
        failures.push_back("load: expected " + *e.load + ", but " + why);
    }
    // Each text is looked for in the whole reason, so here, unlike for the output, the order does
    // not matter.
    for (const auto& text : e.reject) {
        auto reason = record.HostValue("reject").value_or("");
        if (reason.find(text) == std::string::npos) {
            failures.push_back("reject: the host's reason " + Quote(reason) + " does not contain " +
                               Quote(text));
        }
    }

    auto console = AllConsole(record);
    auto exact = [](const std::string& a, const std::string& b) { return a == b; };
    auto contains = [](const std::string& needle, const std::string& hay) {
        return hay.find(needle) != std::string::npos;
    };
    // The exact comparison for the whole run applies only when the run lists console lines.
    // Without such a list strictness is applied frame by frame further down.
    if (scenario.strictConsole && !e.console.empty()) {
        if (console != e.console) {
            failures.push_back("run: the console lines are not exactly the ones listed\n    expected:\n" +
                               List(e.console) + "    actual:\n" + List(console));
        }
    } else {
        InOrder(e.console, console, exact, "console line", "run", List(console), failures);
    }
    InOrder(e.consoleContains, console, contains, "console line containing", "run", List(console), failures);
    for (const auto& forbidden : e.noConsole) {
        for (const auto& line : console) {
            if (contains(forbidden, line)) {
                failures.push_back("run: console line " + Quote(line) + " should not be sent");
            }
        }
    }
    auto log = AllLog(record);
    InOrder(e.log, log, exact, "log message", "run", List(log), failures);
    if (!e.logFirst.empty()) {
        // The minimum keeps the range inside a log that is shorter than the list. With two lines
        // written and three expected, the two are compared with the three, which fails as it
        // should.
        std::vector<std::string> first(
            log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(log.size(), e.logFirst.size())));
        if (first != e.logFirst) {
            failures.push_back("run: the log does not begin with the lines listed\n    expected:\n" +
                               List(e.logFirst) + "    actual:\n" + List(first));
        }
    }
    CountLog(e.logCount, log, "run", failures);
    CheckLevels(e.logLevels, record, failures);
    CheckNotes(e.hostNotes, e.noHostNotes, record.HostValues("note"), "run", failures);
    if (e.sleeps) {
        auto got = record.HostValue("sleeps");
        // A count that was never recorded fails as well, even when 0 is expected.
        if (!got || std::atoi(got->c_str()) != *e.sleeps) {
            failures.push_back("sleeps: expected " + std::to_string(*e.sleeps) +
                               " Sleep call(s) by the worker, got " + got.value_or("none recorded"));
        }
    }
    if (e.versionRecord) {
        CheckVersionRecord(*e.versionRecord, record, failures);
    }
    // The messages here have lost their prefix, so a text from the level or source can be matched
    // in a frame's expectation but not in this one.
    InOrder(e.logContains, log, contains, "log line containing", "run", List(log), failures);
    for (const auto& forbidden : e.noLog) {
        for (const auto& line : log) {
            if (contains(forbidden, line)) {
                failures.push_back("run: log line " + Quote(line) + " should not be written");
            }
        }
    }
    std::vector<std::string> boxes, sounds;
    for (const auto& f : record.frames) {
        boxes.insert(boxes.end(), f.messageBoxes.begin(), f.messageBoxes.end());
        sounds.insert(sounds.end(), f.sounds.begin(), f.sounds.end());
    }
    InOrder(e.messageBoxes, boxes, contains, "message box containing", "run", List(boxes), failures);
    InOrder(e.sounds, sounds, exact, "sound", "run", List(sounds), failures);
    if (e.queried) {
        std::vector<std::uint32_t> queried;
        for (const auto& q : record.HostValues("query")) {
            queried.push_back(static_cast<std::uint32_t>(std::stoul(q)));
        }
        // The order and repetitions of the queries count, because lists are compared and not sets.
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
    // A count that was not recorded is taken as 0, unlike the number of Sleep calls above.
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
    // A missing entry reads as "?" and fails, so the check cannot pass merely because the child
    // ended before it counted.
    if (e.balancedStrings && record.HostValue("strings-held").value_or("?") != "0") {
        failures.push_back("game strings: " + record.HostValue("strings-held").value_or("?") +
                           " made but never released");
    }

    // Frame expectations; with strict_console every frame without listed lines must be silent.
    int lastRan = 0;
    for (const auto& f : record.frames) {
        if (f.ran) {
            lastRan = f.frame;
        }
    }
    for (std::size_t i = 0; i < scenario.frames.size(); ++i) {
        const Frame& frame = scenario.frames[i];
        int number = static_cast<int>(i);
        // The record can be shorter than the scenario, so the size is tested before the index is
        // used. Frame i of the scenario is compared with frame i of the record.
        bool ran = number < static_cast<int>(record.frames.size()) && record.frames[i].ran;
        if (!frame.expects.empty() && !ran) {
            // Reported once per frame, however many expectations it has.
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
        // Such an expectation has already been judged by CheckFrame. One that sets its own
        // strict_console counts even when the value is false, which excuses its frame from the
        // demand for silence.
        bool listed = std::any_of(frame.expects.begin(), frame.expects.end(),
                                  [](const FrameExpect& x) { return !x.console.empty() || x.strictConsole; });
        // A run-wide list of lines has already covered all frames, so this applies only without
        // one.
        if (scenario.strictConsole && e.console.empty() && !listed && !actual.console.empty()) {
            failures.push_back(
                "frame " + std::to_string(number) +
                ": strict_console, but lines were sent that no expectation lists\n    actual:\n" +
                List(actual.console));
        }
    }
    // Problems noted during the run fail it without any expectation asking for them.
    for (const auto& f : record.frames) {
        for (const auto& problem : f.problems) {
            failures.push_back("frame " + std::to_string(f.frame) + ": contract breach: " + problem);
        }
    }
    RunningGame::Compare(result, failures);
    return failures;
}

// Frames without anything new are folded into ranges, so a long run stays readable. With `verbose`
// the questions put to the game are listed too, and they count as something new.
void PrintTranscript(const RunResult& result, bool verbose) {
    const Scenario& s = result.scenario;
    const RunRecord& record = result.record;
    std::ostream& out = std::cout;
    out << "== " << s.name << "  (" << s.sourcePath << ")\n";
    if (!s.description.empty()) {
        std::istringstream lines(s.description);
        for (std::string line; std::getline(lines, line);) {
            out << "   " << line << "\n";
        }
    }
    out << "   " << (s.platform == Platform::Steam ? "Steam" : "Microsoft Store") << ", " << s.frameCount
        << " frames, run folder " << result.runDir << "\n";
    for (const auto& [key, value] : record.host) {
        // These entries serve the clean-up and the comparison and would only add noise here.
        if (key == "section-suffix" || key == "sinks" || key == "listeners" || key == "strings-held" ||
            key == "sleeps" || key.rfind("version.", 0) == 0) {
            continue;
        }
        out << "host  " << key << ": " << value << "\n";
    }
    for (const auto& line : result.gameSections) {
        out << "game  after the run: " << line << "\n";
    }
    std::string previousState;
    // The range of quiet frames not yet printed; a start of -1 means there is none. When frames 3,
    // 4 and 5 are quiet and 6 is not, "frames 3-5: nothing new" is printed before frame 6.
    int quietFrom = -1;
    int quietTo = -1;
    auto flushQuiet = [&] {
        if (quietFrom >= 0) {
            out << (quietFrom == quietTo
                        ? "frame " + std::to_string(quietFrom)
                        : "frames " + std::to_string(quietFrom) + "-" + std::to_string(quietTo))
                << ": nothing new\n";
            quietFrom = -1;
        }
    };
    for (const auto& f : record.frames) {
        // Frame 0 is shown even when it did not run, because AddUnreadLog puts lines there when no
        // frame ran.
        if (!f.ran && f.frame != 0) {
            continue;
        }
        // The state is compared with the last one printed, so an unchanged state alone does not
        // make a frame worth showing.
        bool eventful = !f.console.empty() || !f.writes.empty() || !f.log.empty() || !f.events.empty() ||
                        !f.messageBoxes.empty() || !f.sounds.empty() || !f.problems.empty() ||
                        f.state != previousState || f.frame == 0 || (verbose && !f.polls.empty());
        if (!eventful) {
            if (quietFrom < 0) {
                quietFrom = f.frame;
            }
            quietTo = f.frame;
            continue;
        }
        // Has to come before the frame's own heading, or the range would appear after the frame
        // that ended it.
        flushQuiet();
        out << "frame " << f.frame;
        if (f.sleep) {
            out << "  sleep " << *f.sleep;
        }
        if (f.state != previousState) {
            out << "  | " << f.state;
            previousState = f.state;
        }
        out << "\n";
        for (const auto& e : f.events) {
            out << "    event    " << e.menu << (e.opening ? " opening" : " closing") << "\n";
        }
        for (const auto& line : f.console) {
            out << "    console  " << line << "\n";
        }
        for (const auto& w : f.writes) {
            out << "    write    " << w.name << " = " << FormatNumber(w.value) << "\n";
        }
        for (const auto& line : f.log) {
            out << "    log      " << LogMessage(line) << "\n";
        }
        for (const auto& box : f.messageBoxes) {
            out << "    msgbox   " << box << "\n";
        }
        for (const auto& sound : f.sounds) {
            out << "    sound    " << sound << "\n";
        }
        if (verbose) {
            for (const auto& poll : f.polls) {
                out << "    asked    " << poll << "\n";
            }
        }
        for (const auto& problem : f.problems) {
            out << "    PROBLEM  " << problem << "\n";
        }
    }
    // A run can end with quiet frames, which no later frame would print.
    flushQuiet();
    out << "outcome: " << result.outcome;
    if (result.outcome == "exit" || result.outcome == "completed") {
        out << " (exit code " << result.exitCode << ")";
    }
    if (!result.outcomeDetail.empty()) {
        out << " - " << result.outcomeDetail;
    }
    out << "\n";
    auto dump = [&](const char* name, const std::string& text) {
        // An empty text has no last character to look at below, and needs no heading.
        if (text.empty()) {
            return;
        }
        // At most the first 8000 characters are shown, so a flood of output does not bury the
        // verdict.
        out << "-- " << name << " of the run:\n" << text.substr(0, 8000);
        if (text.back() != '\n') {
            out << "\n";
        }
    };
    dump("stdout", result.stdoutText);
    dump("stderr", result.stderrText);
}

// Returns 0 when all expectations hold, 1 when some do not, 2 when the scenario cannot be loaded
// and SkipExitCode when it is skipped, so a caller can tell these cases apart.
int RunScenarioCommand(const RunOptions& options) {
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(options.scenarioPath);
    } catch (const ScenarioError& error) {
        std::cerr << error.what() << std::endl;
        return 2;
    }
    // Decided before Execute, so a skipped scenario starts no child and leaves the folder of an
    // earlier run alone.
    if (scenario.skipped) {
        std::cout << "SKIPPED " << scenario.name << ": " << *scenario.skipped << "\n";
        return SkipExitCode;
    }
    RunResult result = Execute(scenario, options);
    auto failures = Compare(result);
    // Being quiet hides the transcript of a passing run only; a failure is printed in full.
    if (!options.quiet || !failures.empty()) {
        PrintTranscript(result, options.verbose);
    }
    if (failures.empty()) {
        std::cout << "PASS " << scenario.name << "\n";
        return 0;
    }
    std::cout << "FAIL " << scenario.name << ": " << failures.size()
              << " difference(s) from the expectations\n";
    for (const auto& failure : failures) {
        std::cout << "  - " << failure << "\n";
    }
    return 1;
}

} // namespace Sim

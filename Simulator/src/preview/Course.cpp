// The jump course for players as the program runs it: their settings file and the defaults, each run
// through the five legs (Legs.cpp) at once, each leg a scenario of its own in a child process (what
// needs no process is in LegRuns.cpp); the verdict and the curves written as an HTML report and, for
// developers, printed to the terminal.

#include "Os.h"
#include "Paths.h"
#include "Preview.h"
#include "Runner.h"
#include "Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace Sim {

namespace {

using namespace Preview;

// The scenario of the leg and the player's file beside it, byte for byte (pasted into the scenario's
// text it would have to be UTF-8, and the plugin, not the course, is to judge a file that is not), in
// the work folder; the scenario's path.
fs::path WriteLegFiles(const Leg& leg, const LegPlan& plan, const std::string& name,
                       const std::optional<std::string>& ini, const std::string& workDir) {
    fs::path scenarioPath = PathOf(workDir) / PathOf(name + ".toml");
    if (ini) {
        std::ofstream out(PathOf(workDir) / PathOf(name + ".ini"), std::ios::binary | std::ios::trunc);
        out << *ini;
    }
    std::ofstream out(scenarioPath, std::ios::binary | std::ios::trunc);
    out << LegScenario(leg, plan, name, ini.has_value());
    return scenarioPath;
}

// What became of a run that did not complete, with what it printed.
std::string RunFailure(const RunResult& result) {
    std::string failure = result.outcome == "hang"    ? "the plugin did not come back in time (it hung)"
                          : result.outcome == "crash" ? "the run crashed"
                          : result.outcome == "exit"
                              ? "the run ended early, exit code " + std::to_string(result.exitCode)
                              : "the run could not be started";
    if (!result.outcomeDetail.empty()) {
        failure += ": " + result.outcomeDetail;
    }
    for (const auto& text : {result.stdoutText, result.stderrText}) {
        const auto end = text.find_last_not_of("\r\n");
        if (end != std::string::npos) {
            failure += "\n" + text.substr(0, end + 1);
        }
    }
    return failure;
}

// The size of the plugin's log file at the end of the run, 0 when there is none.
std::uintmax_t LogBytes(const RunResult& result, const Scenario& scenario) {
    std::error_code error;
    const auto bytes = fs::file_size(PathOf(result.runDir) / PathOf(scenario.documentsFolder) /
                                         "My Games/Starfield/SFSE/Logs/Zephyrun.log",
                                     error);
    return error ? 0 : bytes;
}

LegRun RunLeg(const Leg& leg, const LegPlan& plan, const std::string& who,
              const std::optional<std::string>& ini, const std::string& pluginPath,
              const std::string& workDir) {
    LegRun run;
    run.plan = plan;
    const std::string name = "preview-" + leg.id + "-" + who;
    const fs::path scenarioPath = WriteLegFiles(leg, plan, name, ini, workDir);
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(TextOf(scenarioPath));
    } catch (const ScenarioError& e) {
        run.failure = e.what();
        return run;
    }
    RunOptions options;
    options.scenarioPath = TextOf(scenarioPath);
    options.pluginPath = pluginPath;
    options.workDir = workDir;
    const RunResult result = Execute(scenario, options);
    run.completed = result.outcome == "completed";
    if (!run.completed) {
        run.failure = RunFailure(result);
    }
    run.logBytes = LogBytes(result, scenario);
    ReadFrames(result.record, plan, run);
    return run;
}

std::vector<LegRun> RunLegsAt(double pace, const std::string& who, const std::optional<std::string>& ini,
                              const std::string& pluginPath, const std::string& workDir) {
    return RunLegsAtPace(pace, [&](const Leg& leg, const LegPlan& plan) {
        return RunLeg(leg, plan, who, ini, pluginPath, workDir);
    });
}

std::vector<LegRun> YourLegs(double guess, const std::optional<std::string>& ini, const std::string& pluginPath,
                             const std::string& workDir) {
    return RunLegsAtTheirPace(guess, [&](const Leg& leg, const LegPlan& plan) {
        return RunLeg(leg, plan, "yours", ini, pluginPath, workDir);
    });
}

std::string Bar(double value, double low, double high, int width, char mark) {
    int length = static_cast<int>(std::lround((value - low) / (high - low) * width));
    return std::string(static_cast<std::size_t>(std::clamp(length, 0, width)), mark);
}

// The last frame on which either curve is off its base, plus a few frames: where a leg's chart ends.
int LastChangedFrame(const LegRun& run) {
    int last = 0;
    for (const auto& s : run.samples) {
        if (s.speed != BaseSpeed || s.fall != BaseFall) {
            last = s.frame;
        }
    }
    return last;
}

void PrintTerminal(const Course& course) {
    std::cout << "Jump course with "
              << (course.settings.present ? course.settings.path : "no settings file (the defaults)") << "\n";
    for (const auto& p : course.settings.problems) {
        std::cout << "  problem" << (p.line > 0 ? " on line " + std::to_string(p.line) : std::string()) << ": "
                  << p.text << "\n";
    }
    for (std::size_t i = 0; i < Legs().size(); ++i) {
        const Leg& leg = Legs()[i];
        const LegRun& run = course.yours[i];
        std::cout << "\n== " << leg.title << "\n";
        if (!run.completed) {
            std::cout << "The run did not complete: " << run.failure << "\n";
            continue;
        }
        std::cout << "Console lines:\n";
        for (const auto& [frame, line] : run.console) {
            std::cout << std::setw(5) << frame << "  " << line << "\n";
        }
        // Fixed scales, the same for every run: SPEEDMULT 0..600, FALLSPEEDMULT 0..120.
        const int shown = std::max(LastChangedFrame(run), run.plan.landing) + 3;
        std::cout << "\nframe  movement                    SPEEDMULT (0..600)                            "
                     "FALLSPEEDMULT (0..120)\n";
        for (const auto& s : run.samples) {
            if (s.frame > shown) {
                break;
            }
            std::ostringstream row;
            row << std::setw(5) << s.frame << "  " << std::left << std::setw(26) << s.movement << std::right
                << std::setw(9) << std::fixed << std::setprecision(2) << s.speed << " " << std::left
                << std::setw(34) << Bar(s.speed, 0, 600, 34, '#') << std::right << std::setw(9) << s.fall << " "
                << Bar(s.fall, 0, 120, 34, '=');
            std::cout << row.str() << "\n";
        }
    }
}

// What the course reads of the settings path: the file's bytes, or nothing there.
struct SettingsInput {
    std::string path;
    bool present = false;
    std::optional<std::string> bytes;
    bool operator==(const SettingsInput&) const = default;
};

// Nothing when the path cannot be used (said on standard error).
std::optional<SettingsInput> ReadSettingsInput(const std::string& iniPath) {
    SettingsInput input;
    input.path = iniPath;
    std::error_code error;
    input.present = fs::is_regular_file(PathOf(iniPath), error);
    if (input.present) {
        input.bytes = Text::ReadFileStart(PathOf(iniPath), Text::settingsFileReadBytes);
        if (!input.bytes) {
            std::cerr << "cannot read the settings file " << iniPath << "\n";
            return std::nullopt;
        }
    } else if (fs::exists(PathOf(iniPath), error)) {
        std::cerr << iniPath << " is not a file\n";
        return std::nullopt;
    }
    return input;
}

// What a watch keeps from one drawing to the next: the defaults' legs (they depend on the plugin
// alone) while the plugin's file is the same, and the pace the player's settings had.
struct CourseMemory {
    std::string pluginStamp;
    std::optional<std::vector<LegRun>> defaults;
    double pace = DefaultPace;
};

// The plugin file's size and time of writing: a rebuilt or replaced DLL has other ones.
std::string PluginStamp(const std::string& pluginPath) {
    std::error_code error;
    const auto size = fs::file_size(PathOf(pluginPath), error);
    const auto written = fs::last_write_time(PathOf(pluginPath), error);
    return error ? std::string() : std::to_string(size) + "/" + std::to_string(written.time_since_epoch().count());
}

Course RunCourse(const SettingsInput& input, const std::string& pluginPath, const std::string& workDir,
                 CourseMemory* memory = nullptr) {
    Course course;
    course.pluginPath = pluginPath;
    std::error_code error;
    fs::create_directories(PathOf(workDir), error);
    const double guess = memory ? memory->pace : DefaultPace;
    auto yours = std::async(std::launch::async, YourLegs, guess, input.bytes, pluginPath, workDir);
    const std::string stamp = memory ? PluginStamp(pluginPath) : std::string();
    if (memory && memory->defaults && !stamp.empty() && memory->pluginStamp == stamp) {
        course.defaults = *memory->defaults;
    } else {
        course.defaults = RunLegsAt(DefaultPace, "defaults", std::nullopt, pluginPath, workDir);
    }
    course.yours = yours.get();
    if (memory) {
        // A first leg that did not complete tells no pace: the next drawing guesses as this one did.
        if (course.yours.front().completed) {
            memory->pace = FrameMilliseconds(course.yours.front());
        }
        const bool defaultsWhole = std::all_of(course.defaults.begin(), course.defaults.end(),
                                               [](const LegRun& run) { return run.completed; });
        memory->defaults = defaultsWhole ? std::optional(course.defaults) : std::nullopt;
        memory->pluginStamp = stamp;
    }
    ExamineCourse(course, input.path, input.present, input.bytes.value_or(""));
    return course;
}

// Written beside and moved over the page, so that a browser loading it never reads half a page.
bool WriteWhole(const std::string& path, const std::string& text) {
    const fs::path target = PathOf(path);
    fs::path beside = target;
    beside += ".new";
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(beside, target, error);
    return !error;
}

} // namespace

int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& reportPath) {
    const auto input = ReadSettingsInput(iniPath);
    if (!input) {
        return 2;
    }
    std::cout << "Running the jump course (" << Legs().size() << " take-offs) with "
              << (input->present ? "your settings and with the defaults" : "the defaults: there is no settings file")
              << "...\n"
              << std::flush;
    const Course course = RunCourse(*input, pluginPath, workDir);
    PrintTerminal(course);
    if (!WriteWhole(reportPath, Report(course))) {
        std::cerr << "cannot write the report " << reportPath << "\n";
        return 2;
    }
    std::cout << "\nReport written to " << reportPath << "\n";
    if (!Completed(course)) {
        std::cout << "Some runs of the jump course did not complete; the report says which.\n";
        return 1;
    }
    return 0;
}

namespace {

std::string ClockText(std::time_t when) {
    char text[16] = "";
    if (const std::tm* local = std::localtime(&when)) {
        std::strftime(text, sizeof text, "%H:%M:%S", local);
    }
    return text;
}

// Which save of the file a drawing shows: the time the file was last written, or when it was found gone.
std::string SavedFrom(const SettingsInput& input) {
    const std::time_t now = std::time(nullptr);
    if (!input.present) {
        return "the file missing at " + ClockText(now);
    }
    std::error_code error;
    const auto written = fs::last_write_time(PathOf(input.path), error);
    if (error) {
        return "the save found at " + ClockText(now);
    }
    const auto system = std::chrono::file_clock::to_sys(written);
    return "the save of " + ClockText(std::chrono::system_clock::to_time_t(system));
}

// The settings path as it stands once two looks a moment apart agree: an editor's save (emptied,
// then written) is taken whole where the two steps come close together.
std::optional<SettingsInput> SettledInput(const std::string& iniPath) {
    auto input = ReadSettingsInput(iniPath);
    for (int look = 0; look < 20; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto again = ReadSettingsInput(iniPath);
        if (again == input) {
            break;
        }
        input = std::move(again);
    }
    return input;
}

// Why a run did not complete, in one line: the last thing it said, without the simulator's name or
// the loader's words around a library that cannot be loaded.
std::string FailureLine(const LegRun& run) {
    std::string line = run.failure.substr(run.failure.find_last_of('\n') + 1);
    const auto drop = [&line](std::string_view prefix) {
        if (line.rfind(prefix, 0) == 0) {
            line.erase(0, prefix.size());
        }
    };
    drop("zephyrun-sim: ");
    if (line.find(" cannot be loaded: ") != std::string::npos) {
        drop("the plugin library did not load hooked: ");
    }
    return line;
}

// The drawing's verdict on the file as the watch prints it: no count where the plugin gave none.
std::string VerdictLine(const Course& course) {
    if (!course.settings.present) {
        return "no settings file, the defaults";
    }
    const auto failed = std::find_if(course.yours.begin(), course.yours.end(),
                                     [](const LegRun& run) { return !run.completed; });
    if (!course.settings.plugin.read) {
        return "no verdict on the file" +
               (failed != course.yours.end() ? ": the plugin did not run (" + FailureLine(*failed) + ")"
                                             : std::string(": the plugin's log holds no reading of it"));
    }
    const std::size_t problems = course.settings.problems.size() + course.settings.unlisted;
    return std::to_string(problems) + (problems == 1 ? " settings problem" : " settings problems");
}

} // namespace

int WatchCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                       const std::string& reportPath, bool open) {
    // The end of standard input ends the watch: Ctrl+Z then Enter in a console, or the closing of
    // a pipe by the program that started it.
    std::atomic<bool> stop{false};
    std::thread input([&stop] {
        for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        }
        stop.store(true);
    });
    input.detach();
    const std::string stampFile = TextOf(PathOf(reportPath).filename()) + ".watch.js";
    const std::string stampPath = TextOf(PathOf(reportPath).parent_path() / PathOf(stampFile));
    std::cout << "Watching " << iniPath << ": every save redraws " << reportPath << "\n" << std::flush;
    std::optional<SettingsInput> drawn;
    CourseMemory memory;
    // The first drawing is made even when the input has ended already.
    for (int drawing = 1; drawing == 1 || !stop.load(); std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        auto current = ReadSettingsInput(iniPath);
        if (!current || (drawn && *current == *drawn)) {
            if (!drawn) {
                return 2;
            }
            continue;
        }
        current = SettledInput(iniPath);
        if (!current) {
            continue;
        }
        Course course = RunCourse(*current, pluginPath, workDir, &memory);
        const std::time_t now = std::time(nullptr);
        course.watching = Watching{std::to_string(now) + "-" + std::to_string(drawing), ClockText(now),
                                   SavedFrom(*current), stampFile};
        const bool written = WriteWhole(reportPath, Report(course)) &&
                             WriteWhole(stampPath, "zephyrunDrawn(\"" + course.watching->stamp + "\");\n");
        std::cout << course.watching->drawnAt << "  " << (written ? "redrawn" : "could not write the report")
                  << " from " << course.watching->savedFrom << ": " << VerdictLine(course) << "\n";
        if (!Completed(course)) {
            std::cout << "The preview did not finish: some runs of the jump course did not complete; the report "
                         "says which.\n";
        }
        std::cout << std::flush;
        if (drawing == 1 && open) {
            Os::OpenInBrowser(reportPath);
        }
        drawn = std::move(current);
        ++drawing;
    }
    return 0;
}

} // namespace Sim

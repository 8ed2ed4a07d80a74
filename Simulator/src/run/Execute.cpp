// Starting the hosted run in a child process, watching it to its end and reading back what it
// recorded.
#include "Runner.h"

#include "AddressLibrary.h"
#include "Os.h"
#include "Paths.h"
#include "RunningGame.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Logs of the plugin anywhere else in the run folder: a log put in the wrong place fails the run.
std::vector<std::string> StrayLogs(const fs::path& runDir, const fs::path& log) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(runDir, error); !error && it != fs::end(it);
         it.increment(error)) {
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
    const fs::path exe = PathOf(Os::ExecutablePath());
    const std::string exeName = TextOf(exe.filename());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(exe.parent_path(), error)) {
        const std::string name = TextOf(entry.path().filename());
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
    fs::create_directories(pluginDir, error);
    const fs::path from = PathOf(plugin);
    if (auto why = PlaceFile(from, pluginDir / from.filename()); !why.empty()) {
        return "cannot place the plugin " + plugin + " in " + TextOf(pluginDir) + ": " + why;
    }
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
    std::size_t seen = 0;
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
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (index >= seen) {
            record.At(last).log.push_back(line);
        }
    }
}

// The first line of a sanitizer report (ASan, UBSan, TSan) in the child's standard error.
std::string SanitizerReport(const std::string& stderrText) {
    for (const char* marker : {"ERROR: AddressSanitizer:", "WARNING: ThreadSanitizer:",
                               "ERROR: ThreadSanitizer:", "ERROR: LeakSanitizer:", "runtime error:"}) {
        auto found = stderrText.find(marker);
        if (found != std::string::npos) {
            auto begin = stderrText.rfind('\n', found);
            begin = begin == std::string::npos ? 0 : begin + 1;
            return stderrText.substr(begin, stderrText.find('\n', found) - begin);
        }
    }
    return {};
}

// What became of the child: a sanitizer's fatal signal is a crash, exit code 3 with a recorded
// hang a hang, 4 the simulator's own error.
void JudgeOutcome(const Os::ChildResult& child, RunResult& result) {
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
}

// What stands at the settings path after the run, and any file left beside it by a write.
SettingsPathSeen LookAtSettingsPath(const fs::path& plugins) {
    SettingsPathSeen seen;
    const fs::path path = plugins / "Zephyrun.ini";
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
        seen.kind = "link";
        seen.linkTarget = TextOf(fs::read_symlink(path, error));
        seen.linkLeadsSomewhere = fs::exists(path, error);
        if (fs::is_regular_file(path, error)) {
            seen.bytes = ReadText(path);
        }
    } else if (!fs::exists(status)) {
        seen.kind = "none";
    } else if (fs::is_regular_file(status)) {
        seen.kind = "file";
        seen.bytes = ReadText(path);
    } else {
        seen.kind = fs::is_directory(status) ? "folder" : "something else";
    }
    for (const auto& entry : fs::directory_iterator(plugins, error)) {
        const std::string name = TextOf(entry.path().filename());
        if (name.rfind("Zephyrun.ini.", 0) == 0) {
            seen.beside.push_back(name);
        }
    }
    return seen;
}

// What the child left in the run folder: its record, its output, the log lines it could not read
// any more and logs in the wrong place; natively, the sections it may have left.
void ReadBack(const Scenario& scenario, const fs::path& runDir, RunResult& result) {
    result.record = ReadRecord(TextOf(runDir / "result.txt"));
    result.stdoutText = ReadText(runDir / "stdout.txt");
    result.stderrText = ReadText(runDir / "stderr.txt");
    if (scenario.runningGame && scenario.runningGame->holdsSections) {
        result.gameSections = RunningGame::ReleaseSections();
    }
    const fs::path log = PluginLogPath(runDir / PathOf(scenario.documentsFolder));
    AddUnreadLog(result.record, log);
    result.strayLogs = StrayLogs(runDir, log);
    if (auto suffix = result.record.HostValue("section-suffix"); suffix && !suffix->empty()) {
        Os::RemoveSections({"/" + AddressLibrary::SectionName(Platform::Steam) + *suffix,
                            "/" + AddressLibrary::SectionName(Platform::MicrosoftStore) + *suffix});
    }
}

} // namespace

RunResult Execute(const Scenario& scenario, const RunOptions& options) {
    RunResult result;
    result.scenario = scenario;
    fs::path runDir = fs::absolute(PathOf(options.workDir) / PathOf(scenario.name));
    const fs::path gameDir = runDir / PathOf(scenario.gameFolder);
    std::error_code error;
    fs::remove_all(runDir, error);
    fs::create_directories(gameDir, error);
    fs::create_directories(runDir / PathOf(scenario.documentsFolder), error);
    result.runDir = TextOf(runDir);
    result.gameDir = Os::HostPath(TextOf(fs::path(gameDir).make_preferred()));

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
    if (holdsSections && !RunningGame::HoldSections(&result.outcomeDetail)) {
        result.outcome = "error";
        return result;
    }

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
    ReadBack(scenario, runDir, result);
    const fs::path plugins = gameDir / "Data" / "SFSE" / "Plugins";
    if (scenario.pluginsReadOnly) {
        fs::permissions(plugins, fs::perms::owner_write, fs::perm_options::add, error);
    }
    result.settingsSeen = LookAtSettingsPath(plugins);
    // A sanitizer report fails the run whatever was expected.
    result.sanitizer = SanitizerReport(result.stderrText);
    JudgeOutcome(child, result);
    return result;
}

} // namespace Sim

// zephyrun-sim: a stand-in script extender and game that hosts the real plugin library.

#include "BinaryCheck.h"
#include "Child.h"
#include "Os.h"
#include "Paths.h"
#include "Preview.h"
#include "Runner.h"
#include "RunningGame.h"

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#ifndef ZEPHYRUN_SIM_DEFAULT_PLUGIN
// Used only when the build does not define the path itself; --plugin overrides either one.
#define ZEPHYRUN_SIM_DEFAULT_PLUGIN ""
#endif

namespace {

const char* const usage = R"(usage:
  zephyrun-sim [run] SCENARIO.toml [--plugin LIB] [--work DIR] [--timeout SECONDS] [--verbose] [--quiet]
      Runs a scenario against the plugin library and compares the run with its expectations.
  zephyrun-sim --ini PATH [--plugin LIB] [--report FILE] [--work DIR] [--watch [--open]]
      Runs the jump course with your settings file and with the defaults; prints the settings
      problems, the console lines and a chart of SPEEDMULT and FALLSPEEDMULT per frame, and
      writes an HTML report (default zephyrun-preview.html). --watch: again at every save of the
      file, until standard input ends (or Ctrl+C); the open page redraws itself. --open: opens the
      page in the browser once it is drawn.
  zephyrun-sim check-binary LIB [--imports] [--exports]
      Checks the plugin library's imports and exports against the binary contract.
  zephyrun-sim beside-game ARGUMENTS...
      Runs zephyrun-sim ARGUMENTS... while this process stands for a running Starfield, holding
      the address library's sections under their real names; fails when the run changed them.

LIB defaults to the plugin built beside this simulator; DIR to a folder under the temp folder.
)";

// Filled by Parse over the defaults given here, then read by main. The scenario and run fields
// serve the child command alone; a normal run takes its scenario from the positional arguments.
struct Arguments {
    std::vector<std::string> positional;
    std::string plugin = ZEPHYRUN_SIM_DEFAULT_PLUGIN;
    std::string work;
    std::string ini;
    std::string report = "zephyrun-preview.html";
    std::string scenario;
    std::string run;
    // Without a value no timeout was given, and that is passed on as such instead of being
    // replaced by a number here.
    std::optional<double> timeout;
    bool verbose = false;
    bool quiet = false;
    bool imports = false;
    bool exports = false;
    bool watch = false;
    bool open = false;
};

// Fills args from index 1 on, index 0 being the program name. When an option is repeated the last
// value wins. False means that a message has been printed and main should end with 2.
bool Parse(const std::vector<std::string>& argv, Arguments& args) {
    std::string timeout;
    // The maps point straight at the fields of args, so a new option needs just a field and an
    // entry. The timeout goes to a local text first because it has to be checked before it becomes
    // a number.
    const std::map<std::string, std::string*> valued = {
        {"--plugin", &args.plugin}, {"--work", &args.work},         {"--ini", &args.ini},
        {"--report", &args.report}, {"--scenario", &args.scenario}, {"--run", &args.run},
        {"--timeout", &timeout},
    };
    const std::map<std::string, bool*> flags = {
        {"--verbose", &args.verbose},
        {"--quiet", &args.quiet},
        {"--imports", &args.imports},
        {"--exports", &args.exports},
        {"--watch", &args.watch},
        {"--open", &args.open},
    };
    const int argc = static_cast<int>(argv.size());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[static_cast<std::size_t>(i)];
        if (auto option = valued.find(a); option != valued.end()) {
            // The next argument is taken as the value whatever it looks like, so "--timeout -1"
            // reaches the number check below instead of being read as an unknown option.
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                return false;
            }
            *option->second = Sim::Os::HostPath(argv[static_cast<std::size_t>(++i)]);
            if (a == "--timeout") {
                // A number of seconds, whole text: "abc", "5s" or "-1" is no timeout.
                char* end = nullptr;
                const double seconds = std::strtod(timeout.c_str(), &end);
                // strtod stops at the first character it cannot use: for "5s" end points at the s
                // and not at the end of the text. The negated comparison also rejects NaN, and
                // isfinite rejects "inf".
                if (timeout.empty() || end != timeout.c_str() + timeout.size() || !(seconds > 0) ||
                    !std::isfinite(seconds)) {
                    std::cerr << "--timeout needs a number of seconds above 0, not `" << timeout << "`\n";
                    return false;
                }
                args.timeout = seconds;
            }
        } else if (auto flag = flags.find(a); flag != flags.end()) {
            *flag->second = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << usage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "unknown option " << a << "\n" << usage;
            return false;
        } else {
            args.positional.push_back(Sim::Os::HostPath(a));
        }
    }
    return true;
}

// Falls back to the current folder when the system names no temp folder. The error_code overload
// keeps that case from throwing.
std::string DefaultWork() {
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path(error);
    return Sim::TextOf((error ? std::filesystem::path(".") : temp) / "zephyrun-sim");
}

} // namespace

int main(int argc, char** argv) {
    // Handled before Parse because the remaining arguments belong to the inner run and are passed
    // on unread.
    if (argc > 1 && std::string(argv[1]) == "beside-game") {
        return Sim::BesideGameCommand(std::vector<std::string>(argv + 2, argv + argc));
    }
    Arguments args;
    if (!Parse(Sim::Os::Arguments(argc, argv), args)) {
        return 2;
    }
    if (args.work.empty()) {
        args.work = DefaultWork();
    }
    // The built-in default has not been through Parse, so it is converted here. A path that Parse
    // converted already no longer starts with a slash on Windows and stays as it is.
    args.plugin = Sim::Os::HostPath(args.plugin);
    std::string command = args.positional.empty() ? "" : args.positional.front();

    // The hosted side of a run: it takes its input from --scenario, --plugin, --run and --timeout,
    // not from positional arguments.
    if (command == "child") {
        return Sim::RunHosted({args.scenario, args.plugin, args.run, args.timeout});
    }
    if (command == "find-sections") {
        return Sim::FindSectionsCommand();
    }
    // Tested before check-binary and run, so --ini takes precedence over those words.
    if (!args.ini.empty()) {
        if (args.watch) {
            return Sim::WatchCourseCommand(args.ini, args.plugin, args.work, args.report, args.open);
        }
        return Sim::RunCourseCommand(args.ini, args.plugin, args.work, args.report);
    }
    if (command == "check-binary") {
        if (args.positional.size() != 2) {
            std::cerr << usage;
            return 2;
        }
        // One flag alone narrows the check to its half; none or both select both. With --imports
        // only, the pair is true and false.
        return Sim::CheckBinaryCommand(args.positional[1], args.imports || !args.exports,
                                       args.exports || !args.imports);
    }
    // The word run is optional. Once it is dropped, both forms leave just the scenario path, which
    // the count below relies on.
    if (command == "run") {
        args.positional.erase(args.positional.begin());
    }
    if (args.positional.size() != 1) {
        std::cerr << usage;
        return 2;
    }
    Sim::RunOptions options;
    options.scenarioPath = args.positional.front();
    options.pluginPath = args.plugin;
    options.workDir = args.work;
    options.timeoutSeconds = args.timeout;
    options.verbose = args.verbose;
    options.quiet = args.quiet;
    return Sim::RunScenarioCommand(options);
}

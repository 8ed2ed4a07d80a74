// The transcript of a run: the host's steps, then per frame what the plugin did, then how it ended.
#include "Runner.h"

#include <iostream>
#include <sstream>

namespace Sim {

namespace {

// The scenario, and what the host saw before the first frame.
void PrintHeader(const RunResult& result, std::ostream& out) {
    const Scenario& s = result.scenario;
    out << "== " << s.name << "  (" << s.sourcePath << ")\n";
    if (!s.description.empty()) {
        std::istringstream lines(s.description);
        for (std::string line; std::getline(lines, line);) {
            out << "   " << line << "\n";
        }
    }
    out << "   " << (s.platform == Platform::Steam ? "Steam" : "Microsoft Store") << ", " << s.frameCount
        << " frames, run folder " << result.runDir << "\n";
    for (const auto& [key, value] : result.record.host) {
        if (key == "section-suffix" || key == "sinks" || key == "listeners" || key == "strings-held" ||
            key == "sleeps" || key.rfind("version.", 0) == 0) {
            continue;
        }
        out << "host  " << key << ": " << value << "\n";
    }
    for (const auto& line : result.gameSections) {
        out << "game  after the run: " << line << "\n";
    }
}

// One frame with news: its Sleep, its state when it changed, and what came of the pass.
void PrintFrame(const FrameRecord& f, bool stateChanged, bool verbose, std::ostream& out) {
    out << "frame " << f.frame;
    if (f.sleep) {
        out << "  sleep " << *f.sleep;
    }
    if (stateChanged) {
        out << "  | " << f.state;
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

// Every frame that ran; frames without news are folded into one line.
void PrintFrames(const RunRecord& record, bool verbose, std::ostream& out) {
    std::string previousState;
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
        if (!f.ran && f.frame != 0) {
            continue;
        }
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
        flushQuiet();
        PrintFrame(f, f.state != previousState, verbose, out);
        previousState = f.state;
    }
    flushQuiet();
}

// How the run ended, and the child's own output.
void PrintEnding(const RunResult& result, std::ostream& out) {
    out << "outcome: " << result.outcome;
    if (result.outcome == "exit" || result.outcome == "completed") {
        out << " (exit code " << result.exitCode << ")";
    }
    if (!result.outcomeDetail.empty()) {
        out << " - " << result.outcomeDetail;
    }
    out << "\n";
    auto dump = [&](const char* name, const std::string& text) {
        if (text.empty()) {
            return;
        }
        out << "-- " << name << " of the run:\n" << text.substr(0, 8000);
        if (text.back() != '\n') {
            out << "\n";
        }
    };
    dump("stdout", result.stdoutText);
    dump("stderr", result.stderrText);
}

} // namespace

void PrintTranscript(const RunResult& result, bool verbose) {
    PrintHeader(result, std::cout);
    PrintFrames(result.record, verbose, std::cout);
    PrintEnding(result, std::cout);
}

} // namespace Sim

// What the jump course does with the runs of its legs, wherever they run (child processes of the
// program, or the web build's one process): the leg's scenario, the frames read from a run's
// record, the pace and the decision to run the legs again, the verdict taken from a completed run.

#include "Preview.h"
#include "Record.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <sstream>

namespace Sim::Preview {

void ReadFrames(const RunRecord& record, const LegPlan& plan, LegRun& run) {
    std::uint64_t milliseconds = 0;
    bool anySleep = false;
    std::string movement = "standing";
    for (const auto& f : record.frames) {
        for (const auto& line : f.log) {
            run.log.push_back(LogMessage(line));
        }
        for (const auto& line : f.console) {
            run.console.emplace_back(f.frame, line);
            if (line.find("zzZephyrun.StartManager") != std::string::npos) {
                run.switchedOn = true;
            }
        }
        for (const auto& sound : f.sounds) {
            run.sounds.push_back(sound);
        }
        if (f.frame < 1 || !f.ran) {
            continue;
        }
        if (auto m = plan.movement.find(f.frame); m != plan.movement.end()) {
            movement = m->second;
        }
        if (f.sleep) {
            milliseconds += *f.sleep;
            anySleep = anySleep || *f.sleep > 0;
        }
        auto value = [&](const char* key, double fallback) {
            auto it = f.values.find(key);
            return it == f.values.end() ? fallback : it->second;
        };
        run.shader = run.shader || value("shader", 0.0) != 0.0;
        run.polledKeys.insert(f.polledKeys.begin(), f.polledKeys.end());
        run.padPolled = run.padPolled || f.padPolls > 0;
        run.samples.push_back({f.frame, milliseconds, static_cast<double>(milliseconds) / 1000.0, value("SPEEDMULT", BaseSpeed),
                               value("FALLSPEEDMULT", BaseFall), value("jumpMult", BaseJump), movement});
    }
    if (!anySleep && run.completed) {
        run.timeInFrames = true;
        for (auto& s : run.samples) {
            s.seconds = s.frame;
        }
    }
}

// Each leg a run of its own, all at once where the host can run them so.
std::vector<LegRun> RunLegsAtPace(double pace, const LegRunner& runLeg, std::launch how) {
    std::vector<std::future<LegRun>> pending;
    for (const auto& leg : Legs()) {
        pending.push_back(std::async(how, runLeg, std::cref(leg), PlanLeg(leg, pace)));
    }
    std::vector<LegRun> runs;
    for (auto& p : pending) {
        runs.push_back(p.get());
    }
    return runs;
}

// A leg's frames depend on nothing but the pace, so one completed leg tells the pace of them all.
std::vector<LegRun> RunLegsAtTheirPace(double guess, const LegRunner& runLeg, std::launch how) {
    std::vector<LegRun> runs = RunLegsAtPace(guess, runLeg, how);
    if (!runs.front().completed) {
        return runs;
    }
    const double pace = FrameMilliseconds(runs.front());
    if (pace != guess) {
        runs = RunLegsAtPace(pace, runLeg, how);
    }
    return runs;
}


// Every key and button held at once on the frame of the press: whatever the player bound is
// pressed, as long as something is bound.
namespace {
std::string PressEverything(int frame) {
    std::string keys;
    for (int vk = 1; vk <= 0xFE; ++vk) {
        char code[8];
        std::snprintf(code, sizeof code, "\"0x%02X\"", vk);
        keys += (vk > 1 ? ", " : "") + std::string(code);
    }
    return "[[frame]]\nat = \"" + std::to_string(frame) + ".." + std::to_string(frame) + "\"\nnote = \"the binding pressed\"\nhold = [" + keys +
           "]\npad = [\"A\", \"B\", \"X\", \"Y\", \"LB\", \"RB\"]\nleft_trigger = 255\nright_trigger = 255\n";
}

namespace {
} // namespace

// Frames a leg goes on after the speed-up ended: the report shows up to 6 frames past the last
// change or the landing.
constexpr int EndAfterStop = 8;
} // namespace

std::string LegScenario(const Leg& leg, const LegPlan& plan, const std::string& name, bool withIni) {
    std::ostringstream out;
    if (withIni) {
        out << "ini_file = " << Text::TomlString(name + ".ini") << "\n";
    }
    // A leg ends a few frames after the speed-up has ended and the landing has passed, when nothing
    // the report shows is left to come; one whose speed-up does not end runs to its last frame.
    out << "name = \"" << name << "\"\ndescription = " << Text::TomlString(Describe(leg, plan)) << "\nframes = " << plan.frames
        << "\nend_after_stop = " << EndAfterStop << "\nend_not_before = " << plan.landing
        << "\ntimeout = 30\n\n[game]\nspeedmult = " << BaseSpeed << "\nfallspeedmult = " << BaseFall
        << "\njump_mult = " << BaseJump << "\n\n";
    for (const auto& [frame, movement] : plan.movement) {
        out << "[[frame]]\nat = " << frame << "\nmovement = \"" << movement << "\"\n\n";
    }
    out << PressEverything(plan.press);
    return out.str();
}


void ExamineCourse(Course& course, const std::string& path, bool present, const std::string& bytes) {
    // The plugin's verdict on the file is read from a run of it that completed.
    const auto examined = std::find_if(course.yours.begin(), course.yours.end(),
                                       [](const LegRun& run) { return run.completed; });
    course.settings = ExamineSettings(path, present, bytes, examined != course.yours.end() ? *examined : course.yours.front());
}

bool Completed(const Course& course) {
    bool completed = true;
    for (const auto& runs : {course.yours, course.defaults}) {
        for (const auto& run : runs) {
            completed = completed && run.completed;
        }
    }
    return completed;
}

} // namespace Sim::Preview

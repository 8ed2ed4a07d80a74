// The report's summary: one row per measure, the player's settings beside the defaults, each cell
// the value of its runs or why there is none.

#include "ReportParts.h"

#include "Scenario.h"

#include <cmath>
#include <sstream>

namespace Sim::Preview {

namespace {

// Puts together what one run was seen to poll. The key codes come from a set, so they are joined
// in ascending order: a held modifier such as 0x10 stands before a letter key such as 0x54, giving
// "modifier with letter".
std::string ListenedTo(const LegRun& run, const SettingsView& view) {
    std::string keys;
    for (int vk : run.polledKeys) {
        keys += (keys.empty() ? "" : " with ") + PlayerKeyName(vk);
    }
    // The count comes first because at() throws on a name the view does not hold.
    std::string button = view.inForce.count("GeneralMajor.ControllerButton")
                             ? view.inForce.at("GeneralMajor.ControllerButton")
                             : "";
    // The button's name comes from the settings, but it is told only if the run really polled the
    // gamepad.
    std::string pad = run.padPolled ? "the gamepad's " + button : "";
    if (keys.empty() && pad.empty()) {
        return "nothing";
    }
    // ", or " stands only between two parts that both exist; with one of them empty the other
    // stands alone.
    return keys + (keys.empty() || pad.empty() ? "" : ", or ") + pad;
}

// Cells must arrive as plain text, since the escaping happens here. The two sides are compared as
// finished texts, so values that round alike do not differ: 100.04 and 100.01 both read "100".
std::string Row(const std::string& what, const std::string& yours, const std::string& defaults) {
    const bool differs = yours != defaults;
    return "<tr" + std::string(differs ? " class=\"differs\"" : "") + "><th>" + Html(what) + "</th><td>" +
           Html(yours) + "</td><td>" + Html(defaults) + "</td></tr>\n";
}

// What a cell says when a run it is taken from did not complete: no value is made up for it.
std::string NoResult(const std::vector<LegRun>& runs, std::initializer_list<std::size_t> legs) {
    std::string failed;
    std::size_t count = 0;
    // The indices are used unchecked on both the runs and Legs(), so the two must keep the same
    // order and length.
    for (std::size_t i : legs) {
        if (!runs[i].completed) {
            // Each further title closes the quote before it and opens its own; the last quote is
            // closed in the return.
            failed += (failed.empty() ? "\u201c" : "\u201d, \u201c") + Legs()[i].title;
            ++count;
        }
    }
    return count == 0 ? ""
                      : "no result: the run" + std::string(count > 1 ? "s " : " ") + failed + "\u201d did not complete";
}

// A summary row of the two courses: each cell the value of its runs, or why there is none.
template <class Value>
std::string CheckedRow(const Course& course, const std::string& what, std::initializer_list<std::size_t> legs,
                       Value value) {
    // Each side is checked alone, so a failed run of yours leaves the defaults' cell filled.
    // `value` is called only when the listed legs completed, so `legs` has to name every run that
    // the cell reads.
    const std::string mine = NoResult(course.yours, legs);
    const std::string base = NoResult(course.defaults, legs);
    return Row(what, mine.empty() ? value(course.yours, course.settings) : mine,
               base.empty() ? value(course.defaults, DefaultView()) : base);
}

std::string PaceCell(const Runs& runs, const SettingsView&) {
    const LegRun& run = runs.front();
    const double ms = FrameMilliseconds(run);
    // The division is reached only with a pause: 50 ms gives "50 ms between frames (20 a second)".
    return run.timeInFrames ? std::string("no pause (0 ms): the plugin keeps a processor core busy")
                            : Number(ms, 0) + " ms between frames (" + Number(1000.0 / ms, 1) + " a second)";
}

std::string PeakCell(const Runs& runs, const SettingsView&) {
    double best = 0.0;
    std::size_t where = 0;
    bool started = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Measures m = Measure(runs[i]);
        started = started || m.started;
        // Strictly greater, so of equal peaks the earliest leg is named.
        if (m.peak > best) {
            best = m.peak;
            where = i;
        }
    }
    if (!started) {
        return "not switched on";
    }
    // Without this a run that never rose above the base would be credited to a leg as its peak.
    if (best <= BaseSpeed) {
        return "SPEEDMULT " + Number(BaseSpeed) + ", the normal: no take-off raised it";
    }
    return "SPEEDMULT " + Number(best) + " (" + Number(best / BaseSpeed, 2) + " \u00d7 the normal " +
           Number(BaseSpeed) + "), " + Legs()[where].title;
}

auto FirstBonusCell(std::size_t i) {
    // The index is captured by value, since the returned function outlives this call.
    return [i](const Runs& runs, const SettingsView&) {
        const Measures m = Measure(runs[i]);
        // Both amounts are distances from the base, so the signs are written here: a fall of 12.5
        // reads "−12.5".
        return m.started ? "+" + Number(m.firstBonus) + " SPEEDMULT, \u2212" + Number(m.firstFall) +
                               " FALLSPEEDMULT"
                         : std::string("not switched on");
    };
}

auto BonusGoneCell(std::size_t i) {
    return [i](const Runs& runs, const SettingsView&) {
        const Measures m = Measure(runs[i]);
        if (!m.started) {
            return std::string("not switched on");
        }
        // Has to come before goneAfter is read: a bonus that never was cannot be gone at some
        // time.
        if (!m.bonus) {
            return std::string("no bonus at all");
        }
        // Below zero means before landing, so the sign is turned: -0.4 is told as 0.4 before
        // landing. Exactly 0 falls through to "after landing".
        if (m.goneAfter && *m.goneAfter < 0) {
            return "gone in the air, " + Seconds(runs[i], -*m.goneAfter) + " before landing";
        }
        // An empty goneAfter means the bonus outlasted the run, so the last time measured is given
        // instead.
        return m.goneAfter ? Seconds(runs[i], *m.goneAfter) + " after landing"
                           : "still there " + Seconds(runs[i], m.lastSeconds) + " after landing";
    };
}

// Jump factors reach 1e36: past a million a float's long digits say nothing, powers of ten do.
auto JumpCell(std::size_t i) {
    return [i](const Runs& runs, const SettingsView&) {
        const Measures m = Measure(runs[i]);
        // 1e36 goes to Short and reads "1e36". Infinity and not-a-number fail the comparison too,
        // and Short hands them on to Number, which has words for them.
        return m.started ? "jumpMult " +
                               (std::fabs(m.jumpBefore) < 1e6 ? Number(m.jumpBefore, 2) : Short(m.jumpBefore))
                         : std::string("not switched on");
    };
}

} // namespace

// The count is taken from the settings, not measured; the first run only supplies the frame pace
// that turns it into seconds.
std::string SlidingBonusCell(const Runs& runs, const SettingsView& view) {
    const double count = NumberInForce(view, "GeneralMajor", "SlidingBonusCount");
    const std::string frames = Number(count, 0) + (Number(count, 0) == "1" ? " frame" : " frames");
    // Zero, negative and missing counts all end here, as NumberInForce gives 0 for a setting it
    // does not find.
    if (count <= 0) {
        return "none (" + frames + ")";
    }
    const LegRun& run = runs.front();
    const double ms = FrameMilliseconds(run);
    // 20 frames at 50 ms read "20 frames (1 s)"; without a pause a frame has no fixed length, so
    // the seconds are left out.
    return frames +
           (run.timeInFrames ? "" : " (" + Number(count * ms / 1000.0, 2) + " s)");
}

namespace {

std::string SwitchedOnByCell(const Runs& runs, const SettingsView& view) {
    return ListenedTo(runs.front(), view);
}

std::string OnSwitchingOnCell(const Runs& runs, const SettingsView&) {
    const LegRun& run = runs.front();
    if (!run.switchedOn) {
        return std::string("not switched on");
    }
    // Only the first sound of the run is named, even if more were played.
    std::string sound = run.sounds.empty() ? "no sound" : "the sound " + run.sounds.front();
    return std::string(run.shader ? "the effect shader, " : "no effect shader, ") + sound;
}

// The bytes the run's log file holds at its end, as the plugin wrote them.
std::string LogCell(const Runs& runs, const SettingsView&) {
    // The fixed index belongs to the {2} in this cell's row in Summary; change both together.
    const LegRun& run = runs[2];
    // The whole leg as planned: a leg that ended early, its speed-up over, writes nothing more.
    const double seconds = run.samples.empty() ? 0.0
                           : run.timeInFrames ? static_cast<double>(run.plan.frames)
                                              : static_cast<double>(run.plan.frames * std::lround(FrameMilliseconds(run))) / 1000.0;
    // With a pause, the pace is rounded to whole milliseconds before it is multiplied: 100 planned
    // frames at 49.8 ms count as 5 seconds. A run without samples counts as 0.
    return std::to_string(run.log.size()) + " lines, " + Number(run.logBytes / 1024.0, 1) + " KB in " +
           Seconds(run, seconds);
}

} // namespace

std::string Summary(const Course& course) {
    const auto& legs = Legs();
    std::ostringstream out;
    out << "<table class=\"summary\">\n<thead><tr><th></th><th>your settings</th><th>defaults</th></tr></thead>\n"
           "<tbody>\n";
    out << CheckedRow(course, "Frame pace (TimePerFrame)", {0}, PaceCell);
    // PeakCell goes through all runs while only the legs listed here are checked for completion,
    // so the list must keep up with Legs().
    out << CheckedRow(course, "Peak speed", {0, 1, 2, 3, 4}, PeakCell);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        out << CheckedRow(course, "First-step bonus: " + legs[i].title, {i}, FirstBonusCell(i));
    }
    // A loop of its own keeps the rows of one measure together, leg under leg.
    for (std::size_t i = 0; i < legs.size(); ++i) {
        out << CheckedRow(course, "Bonus gone: " + legs[i].title, {i}, BonusGoneCell(i));
    }
    // Walking and sneaking are tied to legs 0 and 1 by number, so reordering Legs() would put
    // these words beside the wrong runs.
    out << CheckedRow(course, "Jump before the first take-off, walking", {0}, JumpCell(0));
    out << CheckedRow(course, "Jump before the first take-off, sneaking", {1}, JumpCell(1));
    out << CheckedRow(course, "Sliding bonus", {0}, SlidingBonusCell);
    out << CheckedRow(course, "Switched on by", {0}, SwitchedOnByCell);
    out << CheckedRow(course, "On switching on", {0}, OnSwitchingOnCell);
    out << CheckedRow(course, "Log written during the sprinting take-off's run", {2}, LogCell);
    out << "</tbody>\n</table>\n";
    return out.str();
}

} // namespace Sim::Preview

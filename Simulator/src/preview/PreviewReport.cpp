// The preview's HTML report: one self-contained page (no file or network beside it) with the
// settings problems at the top, a summary, and per take-off the curves of SPEEDMULT, FALLSPEEDMULT
// and jumpMult with the player's settings beside the defaults, on fixed scales.

#include "Preview.h"
#include "ReportPage.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace Sim::Preview {

namespace {

// Escapes text for both element content and quoted attributes, so one function serves headings,
// cells and aria-label values. The loop reads bytes as unsigned: a UTF-8 byte of 0x80 or more
// would be negative as a signed char, pass the test below 0x20 and be taken for a control
// character. As it is, such bytes go through unchanged, while newline and tab are kept as they
// are.
std::string Html(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (c < 0x20 && c != '\n' && c != '\t') {
                out += Text::ControlEscape(c);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out;
}

// Prints with a fixed number of decimals, then drops what adds nothing: 12.50 becomes "12.5" and
// 100.0 becomes "100". The words for NaN and infinity are chosen first, because the trimming below
// expects digits.
std::string Number(double value, int decimals = 1) {
    if (std::isnan(value)) {
        return "not a number";
    }
    if (std::isinf(value)) {
        return value > 0 ? "infinite" : "minus infinite";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // The test for a point protects whole numbers: with 0 decimals, 100 prints as "100", and
    // trimming its zeros would leave "1". After the zeros are gone a bare point may be left at the
    // end, as in "100.", and is removed too.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    // A small negative value rounds to a signed zero: -0.04 with one decimal prints "-0.0", is
    // trimmed to "-0" and comes back as "0".
    return out == "-0" ? "0" : out;
}

// Numbers in the page's data: finite, short, never a locale's comma.
std::string Data(double value) {
    // JSON has no NaN or infinity, so a value of that kind becomes null; written as a bare word it
    // would make the whole data block unparsable.
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // Four significant digits keep the series small: 123.456 becomes 123.5 and 123456 becomes
    // 1.235e+05, which JSON also accepts as a number.
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// A number for a chart's margin: plain while it is short, else in powers of ten ("1e13", not the
// float's 9999999843067), so that it fits beside the chart at any value the plugin accepts.
std::string Short(double value) {
    if (!std::isfinite(value) || value == 0.0) {
        return Number(value);
    }
    // The lower bound fits the two decimals used here: 0.004 would print as "0", so anything under
    // 0.01 takes the path below with three significant digits.
    if (std::fabs(value) >= 0.01 && std::fabs(value) < 1e6) {
        return Number(value, 2);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    std::string out = text;
    // "1e+13" and "2.5e-05" as "1e13" and "2.5e-5".
    if (const auto e = out.find('e'); e != std::string::npos) {
        // Only text in exponent form is rewritten; 0.005 prints without an exponent and stays as
        // it is. For 1234567 the text "1.23e+06" splits into "1.23" and "+06", and comes out as
        // "1.23e6".
        std::string mantissa = out.substr(0, e);
        std::string exponent = out.substr(e + 1);
        const bool negative = exponent.front() == '-';
        // Removes the sign and the leading zeros together, which is why the sign is remembered
        // first. An exponent of nothing but zeros is emptied by this, and the next line then puts
        // a single 0 back.
        exponent.erase(0, exponent.find_first_not_of("+-0"));
        out = mantissa + "e" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
    }
    return out;
}

// What the summary and the charts need to know of one run, worked out by Measure. Where a frame is
// missing from the run, the fields taken from it keep the defaults given here.
struct Measures {
    // Taken from the run's switchedOn. The cells test it first and say "not switched on" instead
    // of showing the zeros below as if they were results.
    bool started = false;
    double firstBonus = 0.0; // SPEEDMULT above base on the take-off frame
    double firstFall = 0.0;  // FALLSPEEDMULT below base on the take-off frame
    double peak = 0.0;
    double jumpBefore = 0.0; // jumpMult on the frame before the take-off
    bool bonus = false;              // the take-off raised SPEEDMULT or lowered FALLSPEEDMULT at all
    std::optional<double> goneAfter; // seconds from landing until both bonuses are gone (below 0: before it)
    double lastSeconds = 0.0;
    int shownFrame = 0; // the chart's last frame
};

// Looks a sample up by its frame number, not by its position. Callers pass frames that may not
// exist, such as one past the end or 0, and rely on null for them. The pointer leads into the
// run's own samples, so it holds only while that run is alive and its samples are left alone.
const Sample* At(const LegRun& run, int frame) {
    for (const auto& s : run.samples) {
        if (s.frame == frame) {
            return &s;
        }
    }
    return nullptr;
}

// Derives all the figures from one pass over the samples and a few lookups by frame. A run without
// samples gives zeros, no goneAfter and a shownFrame of 0, which makes the charts draw no curve
// for it.
Measures Measure(const LegRun& run) {
    Measures m;
    m.started = run.switchedOn;
    int lastChanged = 0;
    for (const auto& s : run.samples) {
        m.peak = std::max(m.peak, s.speed);
        // The comparison with the base values is exact: a remainder of 0.01 still counts as a
        // bonus. After the loop lastChanged is the last frame on which either multiplier was off
        // its base, or 0 if none was.
        if (s.speed != BaseSpeed || s.fall != BaseFall) {
            lastChanged = s.frame;
        }
    }
    if (const Sample* s = At(run, run.plan.takeOff)) {
        // Both figures are positive when the take-off helps: a speed of 250 gives a firstBonus of
        // 150, and a fall of 60 gives a firstFall of 40.
        m.firstBonus = s->speed - BaseSpeed;
        m.firstFall = BaseFall - s->fall;
    }
    if (const Sample* s = At(run, run.plan.takeOff - 1)) {
        m.jumpBefore = s->jump;
    }
    // A change before the take-off alone doesn't count: the last frame off the base must be the
    // take-off frame or a later one.
    m.bonus = lastChanged >= run.plan.takeOff;
    const Sample* landing = At(run, run.plan.landing);
    // The time from landing to the end of the run, which BonusGoneCell reports when the bonus
    // outlasts the samples. Without a landing sample it is the time of the last sample itself.
    if (!run.samples.empty()) {
        m.lastSeconds = run.samples.back().seconds - (landing ? landing->seconds : 0.0);
    }
    // The bonus is gone on the frame after the last changed one. If the run ends before that, the
    // lookup gives null and goneAfter stays empty. With a landing at 2.0 s, a frame at 3.5 s gives
    // 1.5 and one at 1.8 s gives -0.2.
    if (const Sample* gone = At(run, lastChanged + 1); gone && landing) {
        // Negative: gone in the air, before the landing.
        m.goneAfter = gone->seconds - landing->seconds;
    }
    // Shows six frames beyond the landing or the last change, whichever is later, but no more than
    // the run has. A last change at frame 60 and a landing at 40 give 66, so the long flat rest of
    // the run doesn't squeeze the curves together.
    m.shownFrame = std::min(std::max(lastChanged, run.plan.landing) + 6,
                            run.samples.empty() ? 0 : run.samples.back().frame);
    return m;
}

// A span in the run's own unit: for a run without pauses the value is a count of frames. The
// singular is chosen from the rounded text, not from the value, so 1.4 reads "1 frame".
std::string Seconds(const LegRun& run, double value) {
    return run.timeInFrames ? Number(value, 0) + (Number(value, 0) == "1" ? " frame" : " frames")
                            : Number(value, 2) + " s";
}

// The lowest and highest value of a vertical axis. The two must differ, because Plot::Y divides by
// their distance.
struct Scale {
    double low;
    double high;
};

// Fixed scales, widened only when a curve leaves them (the page then says so).
// The reference lines count as curves: a line is drawn at its value, never pinned to an edge.
Scale SpeedScale(const std::vector<const LegRun*>& runs, const std::vector<double>& references, bool& widened) {
    // The usual range. The flag is set to true when the range grows and is not reset here, so a
    // caller can pass one flag through several scales after setting it to false.
    Scale scale{0.0, 600.0};
    auto widen = [&](double v) {
        if (std::isfinite(v) && v > scale.high) {
            // Rounds up to a full hundred with at least 20 to spare: 615 gives 700, while 690
            // gives 800, because 690 plus 20 is already past 700. The lower end mirrors this, so
            // -5 gives -100. Infinite values are left out, as no finite axis could hold them.
            scale.high = std::ceil((v + 20) / 100) * 100;
            widened = true;
        }
        if (std::isfinite(v) && v < scale.low) {
            scale.low = std::floor((v - 20) / 100) * 100;
            widened = true;
        }
    };
    for (const LegRun* run : runs) {
        for (const auto& s : run->samples) {
            widen(s.speed);
            widen(s.fall);
        }
    }
    // The caps come from the settings and may lie far outside the curves. Without this pass
    // Plot::Y would clamp such a line to the chart's edge and show it at a wrong value.
    for (double v : references) {
        widen(v);
    }
    return scale;
}

Scale JumpScale(const std::vector<const LegRun*>& runs, bool& widened) {
    // Works like SpeedScale in whole steps of jumpMult, with a margin of at least 1: a jump of 9.2
    // moves the top to 11, and one of -6.5 moves the bottom to -8.
    Scale scale{-5.0, 8.0};
    for (const LegRun* run : runs) {
        for (const auto& s : run->samples) {
            if (std::isfinite(s.jump) && s.jump > scale.high) {
                scale.high = std::ceil(s.jump + 1);
                widened = true;
            }
            if (std::isfinite(s.jump) && s.jump < scale.low) {
                scale.low = std::floor(s.jump - 1);
                widened = true;
            }
        }
    }
    return scale;
}

// A round step (1, 2, 2.5 or 5 times a power of ten) giving at most MOST ticks, at any magnitude.
double TickStep(double span, int most) {
    // An empty or infinite span has no usable logarithm, so it gets a step of 1.
    if (!std::isfinite(span) || span <= 0.0) {
        return 1.0;
    }
    // Starts at the power of ten at or below the ideal step and tries the factors upwards. A span
    // of 600 with at most 8 gives 75, so a power of 10; the steps 10, 20, 25 and 50 give 60, 30,
    // 24 and 12 intervals, and 100 gives 6 and is taken. The small tolerance keeps a step whose
    // quotient lands just over the limit through rounding.
    const double power = std::pow(10.0, std::floor(std::log10(span / most)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (span / (factor * power) <= most + 1e-9) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

// Maps times and values to the chart's own coordinates. The first row holds the size and the four
// margins in viewBox units, t0 and t1 the time range. Times are not clamped, so callers must leave
// out samples past t1, and t1 must differ from t0.
struct Plot {
    double width, height, left, right, top, bottom;
    double t0, t1;
    Scale y;
    double X(double t) const { return left + (width - left - right) * (t - t0) / (t1 - t0); }
    double Y(double v) const {
        // Out-of-range values are held at the nearest edge, and a value that isn't finite goes to
        // the top edge, minus infinity included. SVG counts y downwards, hence the subtraction
        // from the high end: with 0 to 600 on the 300 high chart, 600 lies at y 14, 300 at 140 and
        // 0 at 266.
        double clamped = std::clamp(std::isfinite(v) ? v : y.high, y.low, y.high);
        return top + (height - top - bottom) * (y.high - clamped) / (y.high - y.low);
    }
};

// One decimal is enough for coordinates and keeps the polylines short. Unlike Number it trims
// nothing and has no words for infinity, so it is meant for results of Plot and its margins.
std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// One curve as a polyline. The accessor picks which field of a sample is drawn, so speed, fall and
// jump share this code.
template <class Value>
std::string Line(const Plot& plot, const LegRun& run, int lastFrame, Value value, const char* cssClass) {
    std::string points;
    for (const auto& s : run.samples) {
        // Stopping at the first frame past the end relies on the samples being in frame order.
        if (s.frame > lastFrame) {
            break;
        }
        points += Fixed(plot.X(s.seconds)) + "," + Fixed(plot.Y(value(s))) + " ";
    }
    if (points.empty()) {
        return "";
    }
    return "<polyline class=\"" + std::string(cssClass) + "\" points=\"" + points + "\"/>\n";
}

struct ReferenceLine {
    double value;
    std::string label;
    const char* cssClass;
};

// The reference lines at their values, their labels in the right margin: labels too close to sit
// beside their lines are moved apart (a short stroke joins each to its line) and kept inside the chart.
std::string References(const Plot& plot, std::vector<ReferenceLine> lines) {
    constexpr double spacing = 14.0; // between baselines, for the labels' 11px text
    // The limits for a label's baseline: the chart's lower edge, and 11 units from the top so that
    // the text's full height stays within the drawing.
    const double lowest = plot.height - plot.bottom;
    const double highest = 11.0;
    // Sorting by height on the chart, not by value, puts the lines in top-to-bottom order. Both
    // passes below compare a label with its direct neighbour and need that order.
    std::sort(lines.begin(), lines.end(),
              [&](const ReferenceLine& a, const ReferenceLine& b) { return plot.Y(a.value) < plot.Y(b.value); });
    std::vector<double> baseline;
    for (const auto& line : lines) {
        // Each label starts 4 units below its line, which centres the small text on it.
        baseline.push_back(std::clamp(plot.Y(line.value) + 4, highest, lowest));
    }
    // First pass, downwards: a label too close to the one above is pushed down. Baselines of 260
    // and 262 become 260 and 274, which may run past the lower limit.
    for (std::size_t i = 1; i < baseline.size(); ++i) {
        baseline[i] = std::max(baseline[i], baseline[i - 1] + spacing);
    }
    // Second pass, upwards: labels beyond the limit are pulled back and take those above with
    // them. With a limit of 266, the 260 and 274 from before become 252 and 266. The lower bound
    // of 11 plus 14 for each label above leaves room for those labels, so the pull can't drive
    // them out at the top.
    for (std::size_t i = baseline.size(); i-- > 0;) {
        const double below = i + 1 < baseline.size() ? baseline[i + 1] - spacing : lowest;
        baseline[i] = std::max(highest + spacing * static_cast<double>(i), std::min(baseline[i], below));
    }
    std::string out;
    const double end = plot.width - plot.right;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = plot.Y(lines[i].value);
        out += "<g class=\"reference\"><line class=\"" + std::string(lines[i].cssClass) + "\" x1=\"" +
               Fixed(plot.left) + "\" x2=\"" + Fixed(end) + "\" y1=\"" + Fixed(y) + "\" y2=\"" + Fixed(y) + "\"/>";
        // A label still within one unit of its usual place needs no stroke; the 4 undoes the
        // offset given to the baseline above.
        if (std::fabs(baseline[i] - 4 - y) > 1.0) {
            out += "<line class=\"leader\" x1=\"" + Fixed(end) + "\" x2=\"" + Fixed(end + 5) + "\" y1=\"" + Fixed(y) +
                   "\" y2=\"" + Fixed(baseline[i] - 4) + "\"/>";
        }
        out += "<text class=\"ref-label\" x=\"" + Fixed(end + 7) + "\" y=\"" + Fixed(baseline[i]) + "\">" +
               Html(lines[i].label) + "</text></g>\n";
    }
    return out;
}

// Draws the grid, the tick labels on both axes and the unit. The caller gives the vertical step,
// because the tall chart and the low strip have room for different numbers of lines.
std::string Axes(const Plot& plot, bool frames, double yStep) {
    std::ostringstream out;
    // Ticks are whole multiples of the step, counted by an integer so that rounding errors don't
    // add up. The first is the lowest multiple inside the scale: -5 to 8 with a step of 5 starts
    // at -1 and gives -5, 0 and 5. The tiny tolerances keep a tick that falls exactly on an edge.
    const auto first = static_cast<long long>(std::ceil(plot.y.low / yStep - 1e-9));
    for (long long i = first; static_cast<double>(i) * yStep <= plot.y.high + yStep * 1e-9; ++i) {
        const double v = static_cast<double>(i) * yStep;
        out << "<line class=\"grid\" x1=\"" << Fixed(plot.left) << "\" x2=\"" << Fixed(plot.width - plot.right)
            << "\" y1=\"" << Fixed(plot.Y(v)) << "\" y2=\"" << Fixed(plot.Y(v)) << "\"/>\n<text class=\"tick y\" x=\""
            << Fixed(plot.left - 6) << "\" y=\"" << Fixed(plot.Y(v) + 4) << "\" text-anchor=\"end\">" << Short(v)
            << "</text>\n";
    }
    const double step = TickStep(plot.t1 - plot.t0, 12);
    // Time ticks count from 0, which fits the plots made in LegCharts because their t0 is 0.
    for (long long i = 0; static_cast<double>(i) * step <= plot.t1 + step * 1e-9; ++i) {
        const double t = static_cast<double>(i) * step;
        out << "<text class=\"tick x\" x=\"" << Fixed(plot.X(t)) << "\" y=\"" << Fixed(plot.height - plot.bottom + 16)
            << "\" text-anchor=\"middle\">" << Short(t) << "</text>\n";
    }
    out << "<text class=\"tick\" x=\"" << Fixed(plot.width - plot.right) << "\" y=\"" << Fixed(plot.height - 4)
        << "\" text-anchor=\"end\">" << (frames ? "frames (no pause between frames)" : "seconds") << "</text>\n";
    return out.str();
}

std::string Shading(const Plot& plot, const LegRun& run, int lastFrame) {
    std::string out;
    // A band runs from the start of its first frame to the start of the frame after its last, and
    // is cut at the chart's last frame. When a sample is missing, as in a run whose samples were
    // cleared, no band is drawn. A width of at least 1 keeps a very short one visible.
    auto band = [&](int from, int to, const char* cssClass) {
        const Sample* a = At(run, from);
        const Sample* b = At(run, std::min(to + 1, lastFrame));
        if (!a || !b || from > lastFrame) {
            return;
        }
        out += "<rect class=\"" + std::string(cssClass) + "\" x=\"" + Fixed(plot.X(a->seconds)) + "\" y=\"" +
               Fixed(plot.top) + "\" width=\"" + Fixed(std::max(1.0, plot.X(b->seconds) - plot.X(a->seconds))) +
               "\" height=\"" + Fixed(plot.height - plot.top - plot.bottom) + "\"/>\n";
    };
    // The band ends one frame after the number given, so landing minus 1 makes the flight's
    // shading stop exactly at the landing.
    band(run.plan.takeOff, run.plan.landing - 1, "air");
    if (run.plan.slideFrom > 0) {
        band(run.plan.slideFrom, run.plan.slideTo, "slide");
    }
    return out;
}

// The largest bonus above the base speed and the largest cut below the base fall, as amounts and
// not as final multipliers.
struct Caps {
    double speedCap, fallCap;
};

// WriteLegs also calls this to learn the values the scale must cover, so a line added here widens
// the scale without further changes.
std::vector<ReferenceLine> ReferenceLines(const Caps& yours, const Caps& defaults) {
    std::vector<ReferenceLine> lines = {
        {BaseSpeed, "base " + Short(BaseSpeed), "ref"},
        {BaseSpeed + defaults.speedCap, "base + cap " + Short(defaults.speedCap), "ref"},
        {BaseFall - defaults.fallCap, "base \u2212 fall cap " + Short(defaults.fallCap), "ref"},
    };
    // The player's line is added only when it differs; otherwise two lines and two labels would
    // compete for the same place.
    if (yours.speedCap != defaults.speedCap) {
        lines.push_back({BaseSpeed + yours.speedCap, "your base + cap " + Short(yours.speedCap), "ref yours-speed"});
    }
    if (yours.fallCap != defaults.fallCap) {
        lines.push_back(
            {BaseFall - yours.fallCap, "your base \u2212 fall cap " + Short(yours.fallCap), "ref yours-fall"});
    }
    return lines;
}

// jumpMult below 0 while sprinting or sliding is the game's own damage command at work, not a fault.
std::string JumpDipNote(const LegRun& yours, const LegRun& defaults) {
    // One matching sample in either run is enough, and the note is given once for the leg. The
    // movement text is searched for the words, so a combined state that contains one of them
    // counts too.
    for (const LegRun* run : {&yours, &defaults}) {
        for (const auto& s : run->samples) {
            const bool fast = s.movement.find("sprinting") != std::string::npos ||
                              s.movement.find("sliding") != std::string::npos;
            if (fast && s.jump < 0.0) {
                return "<p class=\"note jump-dip\">jumpMult dips below 0 here for a frame: while you sprint or slide, "
                       "the plugin takes the raised jump back with the game's own damage command (damageav) before "
                       "it sets jumpMult to 0, so the game holds minus the raised value until the next frame "
                       "restores it.</p>\n";
            }
        }
    }
    return "";
}

// Builds one leg's section: heading, notes, the speed and fall chart, the jump strip and the line
// for read-out values. The caps and scales come from outside because they must be the same for all
// legs.
std::string LegCharts(std::size_t index, const Leg& leg, const std::string& what, const LegRun& yours,
                      const LegRun& defaults, const Caps& yourCaps, const Caps& defaultCaps, const Scale& speedScale,
                      const Scale& jumpScale) {
    const Measures my = Measure(yours);
    const Measures base = Measure(defaults);
    const Sample* yourLast = At(yours, my.shownFrame);
    const Sample* defaultLast = At(defaults, base.shownFrame);
    // Half a second is the shortest axis in seconds. Without it two runs with no samples would
    // give a t1 of 0, and Plot::X would divide by zero.
    const double t1 = std::max({yourLast ? yourLast->seconds : 0.0, defaultLast ? defaultLast->seconds : 0.0, 0.5});
    // The player's run decides the unit of the axis for both curves.
    const bool frames = yours.timeInFrames;
    std::ostringstream out;
    out << "<section class=\"leg\" id=\"leg-" << Html(leg.id) << "\">\n<h3>" << index + 1 << ". " << Html(leg.title)
        << "</h3>\n<p class=\"what\">" << Html(what) << "</p>\n";
    if (!yours.completed || !defaults.completed) {
        // When both runs failed, the player's failure is the one named here; Failures lists the
        // two separately.
        out << "<p class=\"failure\">This take-off could not be run: "
            << Html(!yours.completed ? yours.failure : defaults.failure) << "</p>\n";
    }
    if (frames != defaults.timeInFrames) {
        out << "<p class=\"note\">Your settings have no pause between frames, so this chart counts frames for both "
               "curves.</p>\n";
    }
    // Frames of the two runs on one time axis: the default run in frames too when yours has no pause.
    LegRun defaultsShown = defaults;
    if (frames && !defaults.timeInFrames) {
        for (auto& s : defaultsShown.samples) {
            s.seconds = s.frame;
        }
    }
    const double t1Shown = frames ? std::max(my.shownFrame, base.shownFrame) : t1;

    // The margins of 56 and 190 are repeated in the data that WriteLegs writes, and the size in
    // the viewBox below. Change them together, or positions worked out from that data won't match
    // the drawing.
    Plot main{920, 300, 56, 190, 14, 34, 0.0, t1Shown, speedScale};
    out << "<svg class=\"chart speed\" data-leg=\"" << index << "\" viewBox=\"0 0 920 300\" role=\"img\" "
        << "aria-label=\"SPEEDMULT and FALLSPEEDMULT during " << Html(leg.title) << "\">\n"
        << Shading(main, yours, my.shownFrame) << Axes(main, frames, TickStep(speedScale.high - speedScale.low, 8))
        << References(main, ReferenceLines(yourCaps, defaultCaps));
    // SVG paints in document order, so the defaults come first and the player's curves lie on top
    // of them where they meet.
    out << Line(main, defaultsShown, base.shownFrame, [](const Sample& s) { return s.speed; }, "default speed")
        << Line(main, defaultsShown, base.shownFrame, [](const Sample& s) { return s.fall; }, "default fall")
        << Line(main, yours, my.shownFrame, [](const Sample& s) { return s.speed; }, "yours speed")
        << Line(main, yours, my.shownFrame, [](const Sample& s) { return s.fall; }, "yours fall")
        << "<line class=\"cursor\" x1=\"-10\" x2=\"-10\" y1=\"" << Fixed(main.top) << "\" y2=\""
        << Fixed(main.height - main.bottom) << "\"/>\n</svg>\n";

    // Same width, side margins and time range as the chart above, so a moment lies at the same x
    // in both. Four intervals at most suit its smaller height: a span of 13 gets a step of 5.
    Plot strip{920, 124, 56, 190, 10, 34, 0.0, t1Shown, jumpScale};
    out << "<svg class=\"chart jump\" data-leg=\"" << index << "\" viewBox=\"0 0 920 124\" role=\"img\" "
        << "aria-label=\"jumpMult during " << Html(leg.title) << "\">\n"
        << Shading(strip, yours, my.shownFrame) << Axes(strip, frames, TickStep(jumpScale.high - jumpScale.low, 4))
        << References(strip, {{0.0, "jumpMult 0", "ref"}})
        << Line(strip, defaultsShown, base.shownFrame, [](const Sample& s) { return s.jump; }, "default jump")
        << Line(strip, yours, my.shownFrame, [](const Sample& s) { return s.jump; }, "yours jump")
        << "<line class=\"cursor\" x1=\"-10\" x2=\"-10\" y1=\"" << Fixed(strip.top) << "\" y2=\""
        << Fixed(strip.height - strip.bottom) << "\"/>\n</svg>\n"
        << JumpDipNote(yours, defaults) << "<p class=\"readout\" id=\"readout-" << index
        << "\">Point at a chart to read the values.</p>\n</section>\n";
    return out.str();
}

// One array per sample: time, speed, fall and jump. With inFrames the time is the frame number, so
// a default run that has pauses still matches an axis counted in frames without its samples being
// changed.
std::string SeriesData(const LegRun& run, int lastFrame, bool inFrames) {
    std::string out = "[";
    for (const auto& s : run.samples) {
        if (s.frame > lastFrame) {
            break;
        }
        // The comma depends on the length: the opening bracket alone has length 1, so the first
        // entry gets none.
        out += (out.size() > 1 ? "," : "") + std::string("[") + Data(inFrames ? s.frame : s.seconds) + "," +
               Data(s.speed) + "," + Data(s.fall) + "," + Data(s.jump) + "]";
    }
    return out + "]";
}

// Names what the plugin asked about during the run, not what the settings file says. Several keys
// are joined by "with", in ascending order of key code because they come from a set.
std::string ListenedTo(const LegRun& run, const SettingsView& view) {
    std::string keys;
    for (int vk : run.polledKeys) {
        keys += (keys.empty() ? "" : " with ") + KeyName(vk);
    }
    // The button's name comes from the settings in force, since the run records only that a
    // gamepad was polled. A view without that setting gives an empty name instead of a failed
    // lookup.
    std::string button = view.inForce.count("GeneralMajor.ControllerButton")
                             ? view.inForce.at("GeneralMajor.ControllerButton")
                             : "";
    std::string pad = run.padPolled ? "the gamepad's " + button : "";
    if (keys.empty() && pad.empty()) {
        return "nothing";
    }
    return keys + (keys.empty() || pad.empty() ? "" : ", or ") + pad;
}

double FrameMilliseconds(const LegRun& run) {
    if (run.timeInFrames || run.samples.size() < 3) {
        return 0.0;
    }
    // The distance between the second and third samples: 0.10 s and 0.15 s give 50 ms. That is why
    // fewer than three samples yield 0.
    return (run.samples[2].seconds - run.samples[1].seconds) * 1000.0;
}

// A view that holds only the defaults in force, so that the cells for the default course can be
// worked out by the same functions as the player's.
SettingsView DefaultView() {
    SettingsView view;
    view.inForce = DefaultsInForce();
    return view;
}

std::string Row(const std::string& what, const std::string& yours, const std::string& defaults) {
    // The comparison is between the finished texts, so a row is marked only when a reader can see
    // a difference: peaks of 250.04 and 250.01 both read 250 and don't count as different.
    const bool differs = yours != defaults;
    return "<tr" + std::string(differs ? " class=\"differs\"" : "") + "><th>" + Html(what) + "</th><td>" +
           Html(yours) + "</td><td>" + Html(defaults) + "</td></tr>\n";
}

// What a cell says when a run it is taken from did not complete: no value is made up for it.
std::string NoResult(const std::vector<LegRun>& runs, std::initializer_list<std::size_t> legs) {
    std::string failed;
    std::size_t count = 0;
    for (std::size_t i : legs) {
        if (!runs[i].completed) {
            // Each title after the first closes the quotation before it and opens its own; the
            // last one is closed in the return below. The numbers in legs index both runs and
            // Legs(), so the two must be in the same order.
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
    // One unfinished run among those listed is enough to replace the cell's value. The cell
    // function isn't called then, because its figures would come from samples that Report has
    // already cleared.
    const std::string mine = NoResult(course.yours, legs);
    const std::string base = NoResult(course.defaults, legs);
    return Row(what, mine.empty() ? value(course.yours, course.settings) : mine,
               base.empty() ? value(course.defaults, DefaultView()) : base);
}

// The cells of the summary, each the value of a row from the runs of one course and the settings in force.
using Runs = std::vector<LegRun>;

// Reads the first leg to speak for the whole course. A pause of 50 ms reads "50 ms between frames
// (20 a second)".
std::string PaceCell(const Runs& runs, const SettingsView&) {
    const LegRun& run = runs.front();
    const double ms = FrameMilliseconds(run);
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
        // The strict comparison names the earliest leg when several reach the same peak.
        if (m.peak > best) {
            best = m.peak;
            where = i;
        }
    }
    if (!started) {
        return "not switched on";
    }
    // A peak at or below the base means that nothing was gained, so no leg is named. Above it, 250
    // is shown with 2.5 times the normal.
    if (best <= BaseSpeed) {
        return "SPEEDMULT " + Number(BaseSpeed) + ", the normal: no take-off raised it";
    }
    return "SPEEDMULT " + Number(best) + " (" + Number(best / BaseSpeed, 2) + " \u00d7 the normal " +
           Number(BaseSpeed) + "), " + Legs()[where].title;
}

auto FirstBonusCell(std::size_t i) {
    // The returned function keeps its own copy of the leg's index, so it stays valid after this
    // call. CheckedRow then uses it on both courses.
    return [i](const Runs& runs, const SettingsView&) {
        const Measures m = Measure(runs[i]);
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
        // This must come before goneAfter is looked at: when nothing changed at or after the
        // take-off, Measure can still find an earlier frame back at base and give a time that
        // would read as a bonus lost in the air.
        if (!m.bonus) {
            return std::string("no bonus at all");
        }
        // The sign is turned for display: -0.2 reads "0.2 s before landing". An empty goneAfter
        // means that the run ended with the bonus still on, and the time watched is given instead.
        if (m.goneAfter && *m.goneAfter < 0) {
            return "gone in the air, " + Seconds(runs[i], -*m.goneAfter) + " before landing";
        }
        return m.goneAfter ? Seconds(runs[i], *m.goneAfter) + " after landing"
                           : "still there " + Seconds(runs[i], m.lastSeconds) + " after landing";
    };
}

// Jump factors reach 1e36: past a million a float's long digits say nothing, powers of ten do.
auto JumpCell(std::size_t i) {
    return [i](const Runs& runs, const SettingsView&) {
        const Measures m = Measure(runs[i]);
        return m.started ? "jumpMult " +
                               (std::fabs(m.jumpBefore) < 1e6 ? Number(m.jumpBefore, 2) : Short(m.jumpBefore))
                         : std::string("not switched on");
    };
}

std::string SlidingBonusCell(const Runs& runs, const SettingsView& view) {
    const double count = NumberInForce(view, "GeneralMajor", "SlidingBonusCount");
    const std::string frames = Number(count, 0) + (Number(count, 0) == "1" ? " frame" : " frames");
    // Zero or a negative count means no sliding bonus; the number is still shown so that the
    // player recognises the setting.
    if (count <= 0) {
        return "none (" + frames + ")";
    }
    const LegRun& run = runs.front();
    // The setting counts frames, so its length in seconds depends on the pace: 10 frames at 50 ms
    // are 0.5 s. Without a pause there is no length to give.
    const double ms = FrameMilliseconds(run);
    return frames +
           (run.timeInFrames ? "" : " (" + Number(count * ms / 1000.0, 2) + " s)");
}

std::string SwitchedOnByCell(const Runs& runs, const SettingsView& view) {
    return ListenedTo(runs.front(), view);
}

std::string OnSwitchingOnCell(const Runs& runs, const SettingsView&) {
    const LegRun& run = runs.front();
    if (!run.switchedOn) {
        return std::string("not switched on");
    }
    // Names the first sound of the run; later ones are not mentioned.
    std::string sound = run.sounds.empty() ? "no sound" : "the sound " + run.sounds.front();
    return std::string(run.shader ? "the effect shader, " : "no effect shader, ") + sound;
}

// The bytes the run's log file holds at its end, as the plugin wrote them.
std::string LogCell(const Runs& runs, const SettingsView&) {
    // Index 2 must agree with the leg that Summary lists for this row, or CheckedRow would test
    // one run for completion and this would read another.
    const LegRun& run = runs[2];
    const double seconds = run.samples.empty() ? 0.0 : run.samples.back().seconds;
    return std::to_string(run.log.size()) + " lines, " + Number(run.logBytes / 1024.0, 1) + " KB in " +
           Seconds(run, seconds);
}

// Each row lists the legs its cell reads, so that CheckedRow can tell when one of them has no
// result. A cell changed to read another leg needs its list changed too.
std::string Summary(const Course& course) {
    const auto& legs = Legs();
    std::ostringstream out;
    out << "<table class=\"summary\">\n<thead><tr><th></th><th>your settings</th><th>defaults</th></tr></thead>\n"
           "<tbody>\n";
    out << CheckedRow(course, "Frame pace (TimePerFrame)", {0}, PaceCell);
    // The peak is taken over all runs, so this list must name every leg. Unlike the two loops
    // below, it doesn't grow with Legs().
    out << CheckedRow(course, "Peak speed", {0, 1, 2, 3, 4}, PeakCell);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        out << CheckedRow(course, "First-step bonus: " + legs[i].title, {i}, FirstBonusCell(i));
    }
    for (std::size_t i = 0; i < legs.size(); ++i) {
        out << CheckedRow(course, "Bonus gone: " + legs[i].title, {i}, BonusGoneCell(i));
    }
    // These two rows depend on the order of the legs: the first has to be the walking one and the
    // second the sneaking one.
    out << CheckedRow(course, "Jump before the first take-off, walking", {0}, JumpCell(0));
    out << CheckedRow(course, "Jump before the first take-off, sneaking", {1}, JumpCell(1));
    out << CheckedRow(course, "Sliding bonus", {0}, SlidingBonusCell);
    out << CheckedRow(course, "Switched on by", {0}, SwitchedOnByCell);
    out << CheckedRow(course, "On switching on", {0}, OnSwitchingOnCell);
    out << CheckedRow(course, "Log written during the sprinting take-off's run", {2}, LogCell);
    out << "</tbody>\n</table>\n";
    return out.str();
}

// The runs that did not complete, each with what became of it.
std::string Failures(const Course& course) {
    std::ostringstream out;
    std::size_t count = 0;
    // The list is collected before its heading because the heading needs the count, for example "2
    // of the 10". Comparing the address of the vector tells whose course is being read.
    for (const auto* runs : {&course.yours, &course.defaults}) {
        for (std::size_t i = 0; i < runs->size(); ++i) {
            const LegRun& run = (*runs)[i];
            if (!run.completed) {
                ++count;
                out << "<li><span class=\"run\">" << Html(Legs()[i].title)
                    << (runs == &course.yours ? ", with your settings" : ", with the defaults")
                    << "</span>: <span class=\"failure\">" << Html(run.failure) << "</span></li>\n";
            }
        }
    }
    if (count == 0) {
        return "";
    }
    return "<section id=\"failures\">\n<h2>" + std::to_string(count) + " of the " +
           std::to_string(course.yours.size() + course.defaults.size()) +
           " runs of the jump course did not complete</h2>\n<p>The report shows no values for them. The preview "
           "could not finish; what went wrong:</p>\n<ul>\n" + out.str() + "</ul>\n</section>\n";
}

std::string FileListing(const SettingsView& view) {
    std::set<int> marked;
    for (const auto& p : view.problems) {
        marked.insert(p.line);
    }
    std::ostringstream out;
    out << "<details class=\"file\"><summary>Your settings file, line by line</summary>\n<ol class=\"lines\">\n";
    std::istringstream text(view.listing);
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        // Splitting at newlines leaves the carriage return of a Windows line ending behind. Html
        // would turn it into a visible escape at the end of each such line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The id is the target of the links that Where builds, so both must use the same form.
        out << "<li" << (marked.count(number) ? " class=\"marked\"" : "") << " id=\"line-" << number << "\">"
            << (line.empty() ? " " : Html(line)) << "</li>\n";
    }
    out << "</ol>\n</details>\n";
    return out.str();
}

// A run that did not complete draws no curve: its frames are not what the plugin would play.
Course WithoutUnfinishedCurves(const Course& whole) {
    // Works on a copy and clears just the samples. The failure text, the plan and the completed
    // flag stay, as Failures, NoResult and LegCharts still need them.
    Course course = whole;
    for (auto* runs : {&course.yours, &course.defaults}) {
        for (auto& run : *runs) {
            if (!run.completed) {
                run.samples.clear();
            }
        }
    }
    return course;
}

// Takes the caps as the plugin holds them in force, so a setting the file leaves out or gets wrong
// shows its default.
Caps CapsOf(const SettingsView& view) {
    return {NumberInForce(view, "GeneralMajor", "MultiplierMaxThreshold"),
            NumberInForce(view, "GeneralMajor", "FallspeedMultiplierMaxThreshold")};
}

// The page's head, its title and where the settings and the plugin came from.
void WriteHead(const Course& course, std::ostringstream& out) {
    const SettingsView& view = course.settings;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Zephyrun settings preview</title>\n"
        << "<script>" << Page::errors << "</script>\n"
        << "<style>\n" << Page::style << "\n</style>\n</head>\n<body>\n"
        << "<h1>Zephyrun settings preview</h1>\n<p class=\"source\">Settings: "
        << Html(view.present ? view.path : "no settings file (the defaults)") << "<br>Plugin: "
        << Html(course.pluginPath) << "</p>\n<div id=\"script-errors\"></div>\n";
}

// "Line 3", a link to that line of the listing, or "The file".
std::string Where(const SettingsView& view, int line) {
    // Returns finished markup, so callers must not pass the result through Html.
    if (line <= 0) {
        return "The file";
    }
    const std::string text = "Line " + std::to_string(line);
    // A number past the end of the listing stays plain text, because a link to it would have no
    // target.
    if (line > static_cast<int>(std::count(view.listing.begin(), view.listing.end(), '\n')) + 1) {
        return text;
    }
    return "<a class=\"to-line\" href=\"#line-" + std::to_string(line) + "\">" + text + "</a>";
}

// Writes 0 as "no settings" and 1 as "1 setting".
std::string Count(std::size_t count, const char* one, const char* many) {
    return (count == 0 ? std::string("no") : std::to_string(count)) + " " + (count == 1 ? one : many);
}

// The reading's closing line in plain words: what of the file the plugin put in force.
std::string Taken(const PluginReading& reading) {
    if (!reading.loaded) {
        return "The plugin ignores the whole file, so every setting keeps its default and your curves below are "
               "the default ones.";
    }
    std::string text = "The plugin took the file: " + Count(reading.changed, "setting", "settings") +
                       " changed from the default";
    // Gathers refused and ignored values first, so that "and" appears only when both are there: 3
    // changed, 1 refused and 2 ignored read "3 settings changed from the default; 1 value refused
    // and 2 values ignored". With neither, the sentence ends after the changes.
    std::string left;
    if (reading.refused > 0) {
        left = Count(reading.refused, "value", "values") + " refused";
    }
    if (reading.ignored > 0) {
        left += (left.empty() ? "" : " and ") + Count(reading.ignored, "value", "values") + " ignored";
    }
    if (!left.empty()) {
        text += "; " + left + ", each leaving its setting at the default";
    }
    return text + ".";
}

// The settings problems at the top, then what is good to know.
void WriteProblems(const Course& course, std::ostringstream& out) {
    const SettingsView& view = course.settings;
    // Without a file there is nothing to judge, so that counts as judged and gives the box without
    // problems.
    const bool judged = view.plugin.read || !view.present;
    // Green only when the plugin itself found nothing: without its verdict the box stays neutral.
    const char* boxClass = !view.problems.empty() ? "" : judged ? " class=\"none\"" : " class=\"unjudged\"";
    out << "<section id=\"problems\"" << boxClass << ">\n";
    if (view.problems.empty() && judged) {
        out << "<h2>No settings problems</h2>\n<p>The plugin reads your file without a complaint.</p>\n";
    } else if (view.problems.empty()) {
        out << "<h2>No verdict on your settings file</h2>\n";
    } else {
        out << "<h2>" << view.problems.size() << (view.problems.size() == 1 ? " settings problem" : " settings problems")
            << "</h2>\n<ul>\n";
        for (const auto& p : view.problems) {
            out << "<li><span class=\"where\">" << Where(view, p.line) << ":</span> " << Html(p.text) << "</li>\n";
        }
        out << "</ul>\n";
    }
    if (view.plugin.read) {
        out << "<p class=\"verdict\">" << Html(Taken(view.plugin)) << "</p>\n";
    }
    if (!judged) {
        // Gives the reason for the missing verdict: either no run with the player's settings
        // completed, so there was no log to go by, or one did and its log lacks the reading.
        const bool completed = std::any_of(course.yours.begin(), course.yours.end(),
                                           [](const LegRun& run) { return run.completed; });
        out << "<p class=\"note\">The plugin's own verdict on your file is missing: "
            << (completed ? "its log holds no reading of the file." : "no run with your settings completed (see below).")
            << "</p>\n";
    }
    out << "</section>\n";
    if (!view.notes.empty()) {
        out << "<section id=\"notes\">\n<h2>Good to know</h2>\n<ul>\n";
        for (const auto& n : view.notes) {
            out << "<li class=\"info\"><span class=\"line\">" << Where(view, n.line) << ":</span> " << Html(n.text)
                << "</li>\n";
        }
        out << "</ul>\n</section>\n";
    }
}

// The course's introduction and the legend of its charts.
void WriteCourseIntro(bool widened, std::ostringstream& out) {
    // Needs the final widened flag, so both scales must be worked out before this is written. The
    // number of take-offs is fixed in the text and has to follow the list of legs.
    out << "<h2>The jump course</h2>\n<p>Five take-offs, each from switching on until the bonus is gone, run by the "
           "plugin itself with your settings (solid lines) and with the defaults (dashed). The scales are the same "
           "for every file"
        << (widened ? " (widened here, because your values leave the usual range)" : "")
        << "; blue shading marks the flight, yellow the slide (as the course runs with your settings). The player's normal SPEEDMULT and FALLSPEEDMULT are "
        << Number(BaseSpeed) << ".</p>\n"
        << "<p class=\"legend\"><span><i style=\"color:#1f5fbf\"></i>SPEEDMULT, yours</span>"
           "<span><i class=\"dash\" style=\"color:#1f5fbf\"></i>SPEEDMULT, defaults</span>"
           "<span><i style=\"color:#c0392b\"></i>FALLSPEEDMULT, yours</span>"
           "<span><i class=\"dash\" style=\"color:#c0392b\"></i>FALLSPEEDMULT, defaults</span>"
           "<span><i style=\"color:#2e8b57\"></i>jumpMult, yours</span>"
           "<span><i class=\"dash\" style=\"color:#2e8b57\"></i>jumpMult, defaults</span></p>\n";
}

// The charts of every leg into `out`, and the series the page's script reads values from.
std::string WriteLegs(const Course& course, std::ostringstream& out) {
    const auto& legs = Legs();
    const Caps yourCaps = CapsOf(course.settings);
    const Caps defaultCaps = CapsOf(DefaultView());
    // Pointers into the course's own vectors, so that the runs aren't copied for the scales; the
    // course must not be changed while they are in use.
    std::vector<const LegRun*> all;
    for (const auto* runs : {&course.yours, &course.defaults}) {
        for (const auto& run : *runs) {
            all.push_back(&run);
        }
    }
    bool widened = false;
    std::vector<double> references;
    for (const auto& line : ReferenceLines(yourCaps, defaultCaps)) {
        references.push_back(line.value);
    }
    // One scale over all runs of both courses makes the legs comparable by eye: the same height
    // means the same value in every chart.
    const Scale speedScale = SpeedScale(all, references, widened);
    const Scale jumpScale = JumpScale(all, widened);
    WriteCourseIntro(widened, out);
    std::ostringstream data;
    const bool frames = course.yours.front().timeInFrames;
    // The margins are the ones given to both plots in LegCharts, and the legs follow in the order
    // of the data-leg numbers there.
    data << "{\"left\":56,\"right\":190,\"unit\":\"" << (frames ? "frames" : "s") << "\",\"legs\":[";
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const LegRun& yours = course.yours[i];
        const LegRun& defaults = course.defaults[i];
        std::string what = Describe(legs[i], yours.plan);
        // Whether the jump falls inside the sliding bonus depends on the settings: both are said.
        if (legs[i].slideFrom > 0 && course.yours.front().completed && course.defaults.front().completed) {
            // The length in seconds comes from each course's first run, which is why both must
            // have completed. A count of 0 says just "none" here, without the frames that the
            // summary's cell adds.
            const auto bonus = [](const Runs& runs, const SettingsView& view) {
                return NumberInForce(view, "GeneralMajor", "SlidingBonusCount") > 0 ? SlidingBonusCell(runs, view)
                                                                                      : std::string("none");
            };
            what += " Sliding bonus: " + bonus(course.yours, course.settings) + " with your settings, " +
                    bonus(course.defaults, DefaultView()) + " with the defaults.";
        }
        out << LegCharts(i, legs[i], what, yours, defaults, yourCaps, defaultCaps, speedScale, jumpScale);
        const Measures my = Measure(yours);
        const Measures base = Measure(defaults);
        const Sample* a = At(yours, my.shownFrame);
        const Sample* b = At(defaults, base.shownFrame);
        // The same calculation as in LegCharts, and the two must stay in step: a different t1
        // would relate a place on the chart to a different time. It goes through Data, so four
        // significant digits remain.
        const double t1 = frames ? std::max(my.shownFrame, base.shownFrame)
                                 : std::max({a ? a->seconds : 0.0, b ? b->seconds : 0.0, 0.5});
        data << (i ? "," : "") << "{\"t0\":0,\"t1\":" << Data(t1) << ",\"yours\":"
             << SeriesData(yours, my.shownFrame, frames) << ",\"defaults\":"
             << SeriesData(defaults, base.shownFrame, frames) << "}";
    }
    data << "]}";
    // The text holds only numbers, null and fixed words, so it can stand in a script element
    // without escaping.
    return data.str();
}

} // namespace

std::string Report(const Course& whole) {
    // Everything below uses the trimmed copy, so neither the scales nor the curves can pick up
    // values from an unfinished run.
    const Course course = WithoutUnfinishedCurves(whole);
    std::ostringstream out;
    WriteHead(course, out);
    WriteProblems(course, out);
    out << Failures(course);
    if (course.settings.present) {
        out << FileListing(course.settings);
    }
    out << "<h2>Summary</h2>\n" << Summary(course);
    // Writes the introduction and the charts straight into the page and hands back the series,
    // which are held until the charts are out. The data then stands before the script that reads
    // it.
    const std::string data = WriteLegs(course, out);
    out << "<script type=\"application/json\" id=\"course-data\">" << data << "</script>\n"
        // The page's script draws nothing itself (the charts are in the page already): it reads
        // values under the pointer and leaves a line for checks in data-check.
        << "<script>\n" << Page::script << "\n</script>\n</body>\n</html>\n";
    return out.str();
}

} // namespace Sim::Preview

// The report's charts: per take-off SPEEDMULT and FALLSPEEDMULT, and jumpMult, over time, the
// player's curves beside the defaults' on fixed scales that widen only for values beyond them, with
// the reference lines of base and caps at their values; and the series the page's script reads.

#include "ReportParts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Sim::Preview {

namespace {

// Draws each take-off as two SVG charts and writes the same samples as JSON text for the page's
// script. WriteLegs first looks through the runs of both settings to fix one speed scale and one
// jump scale, then has LegCharts draw leg after leg on them, so that the legs can be compared by
// eye. Within a chart, shading, axes, reference lines and curves are placed through one Plot,
// which turns times and values into SVG coordinates. The two runs of a leg have to share a time
// unit, so the defaults are redrawn in frames when the player's run counts frames.
struct Scale {
    double low;
    double high;
};

// Fixed scales, widened only when a curve leaves them (the page then says so).
// The reference lines count as curves: a line is drawn at its value, never pinned to an edge.
Scale SpeedScale(const std::vector<const LegRun*>& runs, const std::vector<double>& references, bool& widened) {
    Scale scale{0.0, 600.0};
    // Rounds outward to a whole hundred with at least 20 to spare: 640 raises the top to 700, 690
    // raises it to 800, and -30 lowers the bottom to -100. Values that are not finite are passed
    // over, as they would ruin the scale.
    auto widen = [&](double v) {
        if (std::isfinite(v) && v > scale.high) {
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
    for (double v : references) {
        widen(v);
    }
    return scale;
}

Scale JumpScale(const std::vector<const LegRun*>& runs, bool& widened) {
    // Widened to whole numbers with at least 1 to spare: 9.2 makes the top 11, and -5.5 makes the
    // bottom -7. `widened` is only ever set, never cleared, so one flag can serve both scales.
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
    // The step must stay above zero: Axes divides by it and counts up in it, and a step of zero
    // would never reach the end.
    if (!std::isfinite(span) || span <= 0.0) {
        return 1.0;
    }
    // The power of ten at or below the ideal step. For span 600 and at most 8 ticks the ideal is
    // 75 and the power 10; 10, 20, 25 and 50 give too many intervals, so the step is 100. For span
    // 13 and at most 4 it is 5.
    const double power = std::pow(10.0, std::floor(std::log10(span / most)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // The small allowance keeps rounding errors from rejecting a step that divides the span
        // exactly.
        if (span / (factor * power) <= most + 1e-9) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

struct Plot {
    // The last four are margins measured inward from the chart's edges, not coordinates.
    double width, height, left, right, top, bottom;
    // t1 must lie above t0, and the scale's high above its low, since X and Y divide by the
    // differences.
    double t0, t1;
    Scale y;
    double X(double t) const { return left + (width - left - right) * (t - t0) / (t1 - t0); }
    double Y(double v) const {
        // Values beyond the scale are pinned to its edge, and any that is not finite is drawn at
        // the top, so no invalid coordinate reaches the SVG.
        double clamped = std::clamp(std::isfinite(v) ? v : y.high, y.low, y.high);
        // SVG counts y downward, hence the distance from the top of the scale. In the speed chart
        // (height 300, margins 14 and 34) on a scale of 0 to 600, the value 150 lies at 14 + 252 *
        // 450 / 600 = 203.
        return top + (height - top - bottom) * (y.high - clamped) / (y.high - y.low);
    }
};

// `value` picks the field of a sample to draw. The samples must be in rising frame order, because
// the loop stops at the first one past `lastFrame`.
template <class Value>
std::string Line(const Plot& plot, const LegRun& run, int lastFrame, Value value, const char* cssClass) {
    std::string points;
    for (const auto& s : run.samples) {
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
    const double lowest = plot.height - plot.bottom;
    const double highest = 11.0;
    // Sorted from the top of the chart down, so that neighbours in the list are neighbours on the
    // chart; both passes below depend on it.
    std::sort(lines.begin(), lines.end(),
              [&](const ReferenceLine& a, const ReferenceLine& b) { return plot.Y(a.value) < plot.Y(b.value); });
    std::vector<double> baseline;
    for (const auto& line : lines) {
        // The 4 added lowers the baseline so that the text is centred on its line.
        baseline.push_back(std::clamp(plot.Y(line.value) + 4, highest, lowest));
    }
    // First pass, downward: each label is pushed at least one spacing below the one before it,
    // which may carry the last ones past the lower limit.
    for (std::size_t i = 1; i < baseline.size(); ++i) {
        baseline[i] = std::max(baseline[i], baseline[i - 1] + spacing);
    }
    // Second pass, upward: pulls the labels back above the limit while leaving room for those
    // higher up. With the limit at 266, baselines 262, 264 and 266 become 262, 276 and 290 in the
    // first pass and 238, 252 and 266 here.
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
        // Compares the middle of the text with its line; a label that has hardly moved needs no
        // joining stroke.
        if (std::fabs(baseline[i] - 4 - y) > 1.0) {
            out += "<line class=\"leader\" x1=\"" + Fixed(end) + "\" x2=\"" + Fixed(end + 5) + "\" y1=\"" + Fixed(y) +
                   "\" y2=\"" + Fixed(baseline[i] - 4) + "\"/>";
        }
        out += "<text class=\"ref-label\" x=\"" + Fixed(end + 7) + "\" y=\"" + Fixed(baseline[i]) + "\">" +
               Html(lines[i].label) + "</text></g>\n";
    }
    return out;
}

std::string Axes(const Plot& plot, bool frames, double yStep) {
    std::ostringstream out;
    // Ticks are whole multiples of the step, so they fall on round values even if the scale starts
    // between two. The jump scale of -5 to 8 with step 5 gets -5, 0 and 5. The small allowances
    // keep a tick that lies exactly on an edge.
    const auto first = static_cast<long long>(std::ceil(plot.y.low / yStep - 1e-9));
    for (long long i = first; static_cast<double>(i) * yStep <= plot.y.high + yStep * 1e-9; ++i) {
        // Multiplied afresh each time rather than added up, so rounding errors do not grow along
        // the axis.
        const double v = static_cast<double>(i) * yStep;
        out << "<line class=\"grid\" x1=\"" << Fixed(plot.left) << "\" x2=\"" << Fixed(plot.width - plot.right)
            << "\" y1=\"" << Fixed(plot.Y(v)) << "\" y2=\"" << Fixed(plot.Y(v)) << "\"/>\n<text class=\"tick y\" x=\""
            << Fixed(plot.left - 6) << "\" y=\"" << Fixed(plot.Y(v) + 4) << "\" text-anchor=\"end\">" << Short(v)
            << "</text>\n";
    }
    const double step = TickStep(plot.t1 - plot.t0, 12);
    // Counts from 0, which relies on the plots here having t0 = 0.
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
    auto band = [&](int from, int to, const char* cssClass) {
        const Sample* a = At(run, from);
        // The band runs to the sample after `to`, so that the last frame is covered for its whole
        // duration, but not past the last frame shown. If either end has no sample, the band is
        // left out.
        const Sample* b = At(run, std::min(to + 1, lastFrame));
        if (!a || !b || from > lastFrame) {
            return;
        }
        out += "<rect class=\"" + std::string(cssClass) + "\" x=\"" + Fixed(plot.X(a->seconds)) + "\" y=\"" +
               Fixed(plot.top) + "\" width=\"" + Fixed(std::max(1.0, plot.X(b->seconds) - plot.X(a->seconds))) +
               "\" height=\"" + Fixed(plot.height - plot.top - plot.bottom) + "\"/>\n";
    };
    // With the band's extra frame, `landing - 1` makes the shading end exactly at the landing
    // frame.
    band(run.plan.takeOff, run.plan.landing - 1, "air");
    if (run.plan.slideFrom > 0) {
        band(run.plan.slideFrom, run.plan.slideTo, "slide");
    }
    return out;
}

// Distances from the base values, not absolute values: the speed cap is added to its base and the
// fall cap is subtracted.
struct Caps {
    double speedCap, fallCap;
};

std::vector<ReferenceLine> ReferenceLines(const Caps& yours, const Caps& defaults) {
    std::vector<ReferenceLine> lines = {
        {BaseSpeed, "base " + Short(BaseSpeed), "ref"},
        {BaseSpeed + defaults.speedCap, "base + cap " + Short(defaults.speedCap), "ref"},
        {BaseFall - defaults.fallCap, "base \u2212 fall cap " + Short(defaults.fallCap), "ref"},
    };
    // The player's own line is added only where the cap differs; otherwise two lines and two
    // labels would fall on the same value.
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
    // Returns at the first matching sample of either run, so a leg carries the note at most once.
    for (const LegRun* run : {&yours, &defaults}) {
        for (const auto& s : run->samples) {
            // Looks for the word within the movement text, so a text naming several states matches
            // too.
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

std::string LegCharts(std::size_t index, const Leg& leg, const std::string& what, const LegRun& yours,
                      const LegRun& defaults, const Caps& yourCaps, const Caps& defaultCaps, const Scale& speedScale,
                      const Scale& jumpScale) {
    const Measures my = Measure(yours);
    const Measures base = Measure(defaults);
    const Sample* yourLast = At(yours, my.shownFrame);
    const Sample* defaultLast = At(defaults, base.shownFrame);
    // A run without a last sample counts as 0, and the minimum of 0.5 keeps the time axis from
    // having no length, by which Plot::X would divide.
    const double t1 = std::max({yourLast ? yourLast->seconds : 0.0, defaultLast ? defaultLast->seconds : 0.0, 0.5});
    const bool frames = yours.timeInFrames;
    std::ostringstream out;
    out << "<section class=\"leg\" id=\"leg-" << Html(leg.id) << "\">\n<h3>" << index + 1 << ". " << Html(leg.title)
        << "</h3>\n<p class=\"what\">" << Html(what) << "</p>\n";
    // The charts still follow below the message, drawn from whatever samples there are. If both
    // runs failed, the player's failure is the one shown.
    if (!yours.completed || !defaults.completed) {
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
            // From here on `seconds` holds a frame number in this copy, so the drawing code needs
            // no second case. The original run stays as it was.
            s.seconds = s.frame;
        }
    }
    const double t1Shown = frames ? std::max(my.shownFrame, base.shownFrame) : t1;

    // The right margin of 190 holds the reference labels. The margins 56 and 190 also stand in the
    // data WriteLegs writes, and the size stands in the viewBox; all of them must change together.
    Plot main{920, 300, 56, 190, 14, 34, 0.0, t1Shown, speedScale};
    // SVG paints in the order written: shading lies at the back, then the grid and the reference
    // lines, with the curves over them.
    out << "<svg class=\"chart speed\" data-leg=\"" << index << "\" viewBox=\"0 0 920 300\" role=\"img\" "
        << "aria-label=\"SPEEDMULT and FALLSPEEDMULT during " << Html(leg.title) << "\">\n"
        << Shading(main, yours, my.shownFrame) << Axes(main, frames, TickStep(speedScale.high - speedScale.low, 8))
        << References(main, ReferenceLines(yourCaps, defaultCaps));
    // The defaults come first so that the player's curves lie on top where they meet. The cursor
    // line starts at x -10, left of the visible area.
    out << Line(main, defaultsShown, base.shownFrame, [](const Sample& s) { return s.speed; }, "default speed")
        << Line(main, defaultsShown, base.shownFrame, [](const Sample& s) { return s.fall; }, "default fall")
        << Line(main, yours, my.shownFrame, [](const Sample& s) { return s.speed; }, "yours speed")
        << Line(main, yours, my.shownFrame, [](const Sample& s) { return s.fall; }, "yours fall")
        << "<line class=\"cursor\" x1=\"-10\" x2=\"-10\" y1=\"" << Fixed(main.top) << "\" y2=\""
        << Fixed(main.height - main.bottom) << "\"/>\n</svg>\n";

    // The same width, side margins and time range as the chart above, so that one moment has the
    // same x in both.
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

std::string SeriesData(const LegRun& run, int lastFrame, bool inFrames) {
    std::string out = "[";
    for (const auto& s : run.samples) {
        if (s.frame > lastFrame) {
            break;
        }
        // Each entry is time, speed, fall, jump, in that order. The text starts as "[", so a
        // length above 1 means that an entry precedes this one and a comma is needed. The frame
        // number is read directly, so the unconverted default run can be passed in.
        out += (out.size() > 1 ? "," : "") + std::string("[") + Data(inFrames ? s.frame : s.seconds) + "," +
               Data(s.speed) + "," + Data(s.fall) + "," + Data(s.jump) + "]";
    }
    return out + "]";
}

Caps CapsOf(const SettingsView& view) {
    return {NumberInForce(view, "GeneralMajor", "MultiplierMaxThreshold"),
            NumberInForce(view, "GeneralMajor", "FallspeedMultiplierMaxThreshold")};
}

// The course's introduction and the legend of its charts.
void WriteCourseIntro(bool widened, std::ostringstream& out) {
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

} // namespace

// The charts of every leg into `out`, and the series the page's script reads values from.
std::string WriteLegs(const Course& course, std::ostringstream& out) {
    // The runs in `yours` and `defaults` are matched to the legs by index, so both must hold a run
    // for each leg, and `yours` must not be empty, as its first run is read even without legs.
    const auto& legs = Legs();
    const Caps yourCaps = CapsOf(course.settings);
    const Caps defaultCaps = CapsOf(DefaultView());
    // Pointers into `course`, so the runs are not copied just to be measured.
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
    // Both scales are settled before anything is written, because the introduction, which comes
    // first, has to say whether they were widened.
    const Scale speedScale = SpeedScale(all, references, widened);
    const Scale jumpScale = JumpScale(all, widened);
    WriteCourseIntro(widened, out);
    std::ostringstream data;
    // The first run's unit stands for the whole series, so the player's runs are expected to agree
    // on it.
    const bool frames = course.yours.front().timeInFrames;
    data << "{\"left\":56,\"right\":190,\"unit\":\"" << (frames ? "frames" : "s") << "\",\"legs\":[";
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const LegRun& yours = course.yours[i];
        const LegRun& defaults = course.defaults[i];
        std::string what = Describe(legs[i], yours.plan);
        // Whether the jump falls inside the sliding bonus depends on the settings: both are said.
        if (legs[i].slideFrom > 0 && course.yours.front().completed && course.defaults.front().completed) {
            const auto bonus = [](const Runs& runs, const SettingsView& view) {
                // With a count of 0 or less the answer is "none", without looking at the runs.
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
        // Must give the same end of the time axis as LegCharts, including the minimum of 0.5;
        // otherwise times worked out from this data would not match the drawn curves.
        const double t1 = frames ? std::max(my.shownFrame, base.shownFrame)
                                 : std::max({a ? a->seconds : 0.0, b ? b->seconds : 0.0, 0.5});
        data << (i ? "," : "") << "{\"t0\":0,\"t1\":" << Data(t1) << ",\"yours\":"
             << SeriesData(yours, my.shownFrame, frames) << ",\"defaults\":"
             << SeriesData(defaults, base.shownFrame, frames) << "}";
    }
    data << "]}";
    return data.str();
}

} // namespace Sim::Preview

#pragma once
// The pieces of the preview's report shared by its rooms: the page's words and numbers
// (ReportText.cpp), what it measures of a run (Measures.cpp), the summary (Summary.cpp) and the
// charts (Charts.cpp); the page itself is Report.cpp.

#include "Preview.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Sim::Preview {

// Text made safe for the page: markup characters as entities, control characters made visible.
std::string Html(const std::string& text);
// A number with at most `decimals` decimals, trailing zeros left out.
std::string Number(double value, int decimals = 1);
// A number in the page's data: finite, short, never a locale's comma ("null" for none).
std::string Data(double value);
// A number for a chart's margin: plain while it is short, else in powers of ten.
std::string Short(double value);
// A coordinate of a chart, to a tenth.
std::string Fixed(double v);

struct Measures {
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

const Sample* At(const LegRun& run, int frame);
Measures Measure(const LegRun& run);
// A span of the run in its unit: seconds, or frames without a pause.
std::string Seconds(const LegRun& run, double value);
// The settings in force without a file.
SettingsView DefaultView();

using Runs = std::vector<LegRun>;

// The summary's table; one of its cells, the sliding bonus, is said beside the slides too.
std::string Summary(const Course& course);
std::string SlidingBonusCell(const Runs& runs, const SettingsView& view);

// The charts of every leg into `out`; the series the page's script reads values from.
std::string WriteLegs(const Course& course, std::ostringstream& out);

} // namespace Sim::Preview

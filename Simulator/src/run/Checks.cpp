/*
 * Decides when two numbers count as equal, and words values, writes, outputs and lists of lines
 * for failure messages. Numbers go through FormatNumber, so a message shows the shortest text of
 * each.
 */
#include "Checks.h"

#include <algorithm>
#include <cmath>

namespace Sim::Checks {

bool SameValue(double expected, double actual) {
    if (std::isnan(expected) || std::isnan(actual)) {
        return std::isnan(expected) && std::isnan(actual);
    }
    // The tolerance grows with the expected value but not below 1e-6: an expected 1000 allows a
    // difference of 0.001, an expected 0.5 allows 0.000001.
    double tolerance = 1e-6 * std::max(1.0, std::fabs(expected));
    return std::fabs(expected - actual) <= tolerance ||
           static_cast<float>(expected) == static_cast<float>(actual);
}

std::string Quote(const std::string& text) {
    return "`" + text + "`";
}

std::string Quote(const ActorValueWrite& write) {
    return "`" + write.name + " = " + FormatNumber(write.value) + "`";
}

std::string OutputText(const FrameOutput& output) {
    return output.isWrite ? "write " + output.write.name + " " + FormatNumber(output.write.value)
                          : "console " + output.line;
}

std::string Quote(const FrameOutput& output) {
    return "`" + OutputText(output) + "`";
}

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

} // namespace Sim::Checks

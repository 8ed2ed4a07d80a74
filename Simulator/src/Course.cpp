// The jump course for players: their settings file, a fixed run of walking, sprinting, sliding
// and jumping, and the SPEEDMULT and FALLSPEEDMULT curves that come out of it.

#include "Commands.h"
#include "Runner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

// Take-off while walking, a sprint jump, a slide jump, then standing while the bonus decays.
const char* const course = R"(
name = "jump-course"
description = "The jump course: a walking take-off, a sprint jump, a slide jump, landing and decay."
frames = 80

[[frame]]
at = 1
movement = "walking"

[[frame]]
at = "3..3"
hold = ["T"]

[[frame]]
at = 5
movement = "walking+airborne"

[[frame]]
at = 9
movement = "walking"

[[frame]]
at = 11
movement = "sprinting"

[[frame]]
at = 12
movement = "sprinting+airborne"

[[frame]]
at = 18
movement = "sprinting"

[[frame]]
at = 20
movement = "sprinting+sliding"

[[frame]]
at = 22
movement = "sprinting+sliding+airborne"

[[frame]]
at = 28
movement = "standing"
)";

// Puts the whole settings file into one quoted TOML line, so quotes, backslashes and line breaks
// must be escaped: a"b followed by a line feed becomes "a\"b\n" with the outer quotes included.
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact.
std::string TomlString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

// One charted frame: the two multipliers recorded for it and the movement text the scenario holds
// for that frame, which is empty past the scenario's last frame.
struct Point {
    int frame;
    double speed;
    double fall;
    std::string movement;
};

// Scales value linearly to between 0 and width marks: 150 between 100 and 200 at width 34 gives
// 17. An empty range returns no bar and so avoids a division by zero; the negated comparison
// catches NaN bounds as well.
std::string Bar(double value, double low, double high, int width, char mark) {
    if (!(high > low)) {
        return "";
    }
    // The clamp has to come before the cast to size_t, because a negative length would turn into a
    // huge one.
    int length = static_cast<int>(std::lround((value - low) / (high - low) * width));
    return std::string(static_cast<std::size_t>(std::clamp(length, 0, width)), mark);
}

// Expects the points in ascending frame order: the last one sets the horizontal range, and the
// curves join them in the order given. Both curves share one vertical scale here, unlike the text
// bars of RunCourseCommand.
void WriteSvg(const std::string& path, const std::vector<Point>& points) {
    const double width = 900, height = 420, left = 60, right = 20, top = 30, bottom = 40;
    // Starting from 0 and 1 keeps the span at 1 or more, so y() has a divisor above zero even
    // without points or with flat curves.
    double low = 0, high = 1;
    for (const auto& p : points) {
        high = std::max({high, p.speed, p.fall});
        low = std::min({low, p.speed, p.fall});
    }
    int frames = points.empty() ? 1 : points.back().frame;
    // The plot area is 820 wide, so with a last frame of 80, frame 40 lands at 60 + 410 = 470.
    auto x = [&](int frame) { return left + (width - left - right) * frame / std::max(1, frames); };
    // SVG measures y downwards, hence the distance from high: the highest value lands at 30, the
    // lowest at 380.
    auto y = [&](double value) { return top + (height - top - bottom) * (high - value) / (high - low); };
    std::ofstream svg(path);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << left
        << "\" y=\"18\">Zephyrun jump course: SPEEDMULT (blue) and FALLSPEEDMULT (red) per "
           "frame</text>\n";
    // Five grid lines, both ends of the range included. The labels are rounded to whole numbers
    // while the lines stay at the exact values.
    for (int i = 0; i <= 4; ++i) {
        double value = low + (high - low) * i / 4;
        svg << "<line x1=\"" << left << "\" x2=\"" << width - right << "\" y1=\"" << y(value) << "\" y2=\""
            << y(value) << "\" stroke=\"#ddd\"/>\n<text x=\"4\" y=\"" << y(value) + 4 << "\">"
            << std::lround(value) << "</text>\n";
    }
    for (int frame = 0; frame <= frames; frame += 10) {
        svg << "<text x=\"" << x(frame) - 6 << "\" y=\"" << height - 18 << "\">" << frame << "</text>\n";
    }
    // Airborne frames shaded.
    for (const auto& p : points) {
        if (p.movement.find("airborne") != std::string::npos) {
            // Each band is one frame wide and centred on its frame, so neighbouring airborne
            // frames join into one area. The bands come before the curves because SVG paints later
            // elements on top.
            svg << "<rect x=\"" << x(p.frame) - (x(1) - x(0)) / 2 << "\" y=\"" << top << "\" width=\""
                << x(1) - x(0) << "\" height=\"" << height - top - bottom << "\" fill=\"#eef\"/>\n";
        }
    }
    auto line = [&](auto value, const char* colour) {
        svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
        for (const auto& p : points) {
            svg << x(p.frame) << "," << y(value(p)) << " ";
        }
        svg << "\"/>\n";
    };
    line([](const Point& p) { return p.speed; }, "#1f5fbf");
    line([](const Point& p) { return p.fall; }, "#c0392b");
    svg << "<text x=\"" << left << "\" y=\"" << height - 4
        << "\">frame (airborne frames shaded)</text>\n</svg>\n";
}

} // namespace

// Returns 2 when the settings file cannot be read or the scenario does not load, 1 when the run
// does not complete, and 0 once the chart step has been reached and passed.
int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& svgPath) {
    // Binary mode keeps carriage returns, so the plugin's settings go into the scenario with the
    // line ends the player's file has.
    std::ifstream file(iniPath, std::ios::binary);
    if (!file) {
        std::cerr << "cannot read the settings file " << iniPath << "\n";
        return 2;
    }
    std::string ini((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code error;
    fs::create_directories(workDir, error);
    fs::path scenarioPath = fs::path(workDir) / "jump-course.toml";
    {
        // The inner block closes the stream, which flushes the file before LoadScenarioFile reads
        // it.
        std::ofstream out(scenarioPath, std::ios::binary | std::ios::trunc);
        // The ini key must precede the course text: after a [[frame]] header TOML would count it
        // as part of that frame.
        out << "ini = " << TomlString(ini) << "\n" << course;
    }
    Scenario scenario;
    try {
        scenario = LoadScenarioFile(scenarioPath.string());
    } catch (const ScenarioError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    RunOptions options;
    options.scenarioPath = scenarioPath.string();
    options.pluginPath = pluginPath;
    options.workDir = workDir;
    RunResult result = Execute(scenario, options);
    if (result.outcome != "completed") {
        PrintTranscript(result, false);
        std::cout << "The jump course did not complete: " << result.outcome << "\n";
        return 1;
    }

    std::cout << "Jump course with " << iniPath << "\n\nConsole lines:\n";
    for (const auto& f : result.record.frames) {
        for (const auto& line : f.console) {
            std::cout << std::setw(5) << f.frame << "  " << line << "\n";
        }
    }
    std::vector<Point> points;
    // The limits start far outside so that the first charted value replaces both of them.
    double speedLow = 1e300, speedHigh = -1e300, fallLow = 1e300, fallHigh = -1e300;
    for (const auto& f : result.record.frames) {
        if (!f.ran) {
            continue;
        }
        auto speed = f.values.find("SPEEDMULT");
        auto fall = f.values.find("FALLSPEEDMULT");
        // A frame that lacks either value is left out altogether, so the points can have gaps in
        // their frame numbers.
        if (speed == f.values.end() || fall == f.values.end()) {
            continue;
        }
        // The frame number is used directly as the index into the scenario's frames; the bound
        // covers a record that reaches past them.
        std::string movement =
            f.frame < static_cast<int>(scenario.frames.size())
                ? MovementText(scenario.frames[static_cast<std::size_t>(f.frame)].state.movement)
                : "";
        points.push_back({f.frame, speed->second, fall->second, movement});
        speedLow = std::min(speedLow, speed->second);
        speedHigh = std::max(speedHigh, speed->second);
        fallLow = std::min(fallLow, fall->second);
        fallHigh = std::max(fallHigh, fall->second);
    }
    // Each curve on its own scale, from its lowest to its highest value.
    std::cout << "\nframe  movement                    SPEEDMULT                                     "
                 "FALLSPEEDMULT\n";
    for (const auto& p : points) {
        // A stream per row keeps the fixed format and the alignment flags out of std::cout. The
        // precision set for the first value still holds for the second.
        std::ostringstream row;
        row << std::setw(5) << p.frame << "  " << std::left << std::setw(26) << p.movement << std::right
            << std::setw(9) << std::fixed << std::setprecision(2) << p.speed << " " << std::left
            << std::setw(34) << Bar(p.speed, speedLow - (speedHigh - speedLow) / 34, speedHigh, 34, '#')
            << std::right << std::setw(9) << p.fall << " "
            << Bar(p.fall, fallLow - (fallHigh - fallLow) / 34, fallHigh, 34, '=');
        std::cout << row.str() << "\n";
    }
    WriteSvg(svgPath, points);
    std::cout << "\nChart written to " << svgPath << "\n";
    return 0;
}

} // namespace Sim

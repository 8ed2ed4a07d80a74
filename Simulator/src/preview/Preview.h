#pragma once
// The settings preview for players: the list of the plugin's settings (KnownSettings.cpp), the jump
// course run with their settings file and with the defaults (Course.cpp), the settings problems the
// plugin would meet (PreviewSettings.cpp) and the HTML report that shows both (PreviewReport.cpp,
// with the page's style and script in report.css, report.js and report-errors.js).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Sim::Preview {

// One setting as players write it: its table, its name, the default text, and how it is read.
struct KnownSetting {
    const char* section;
    const char* key;
    const char* defaultText;
    char kind; // 'b' bool, 's' text, 'i' whole number, 'f' number
};
const std::vector<KnownSetting>& KnownSettings();
const KnownSetting* FindSetting(const std::string& section, const std::string& key);
// "Section.Key" -> the default text, for every setting: what is in force without a file.
std::map<std::string, std::string> DefaultsInForce();

// One stretch of the course: from switching on through one take-off until the bonus is gone. Its
// frames are those of the default pace, 50 ms; PlanLeg lays it out for another pace.
struct Leg {
    std::string id;
    std::string title;
    std::string what;
    int takeOff = 0;
    int landing = 0;
    int slideFrom = 0; // 0: no slide
    int slideTo = 0;
    std::map<int, std::string> movement; // frame -> movement from that frame on
};
const std::vector<Leg>& Legs();

// A leg in the plugin's frames at one pace, so that a flight lasts as long in seconds whatever
// TimePerFrame is (a pace of 0, no pause, keeps the default frames).
struct LegPlan {
    int press = 3;
    int takeOff = 0;
    int landing = 0;
    int slideFrom = 0;
    int slideTo = 0;
    int frames = 0;
    std::map<int, std::string> movement;
};
LegPlan PlanLeg(const Leg& leg, double millisecondsPerFrame);
// Frames each leg runs for at the default pace: long enough for a slow decay to show.
inline constexpr int LegFrames = 400;
inline constexpr double DefaultPace = 50.0;
inline constexpr int MostFrames = 4000;
// The player's SPEEDMULT, FALLSPEEDMULT and jumpMult when the course starts.
inline constexpr double BaseSpeed = 100.0;
inline constexpr double BaseFall = 100.0;
inline constexpr double BaseJump = 1.0;

struct Sample {
    int frame = 0;
    double seconds = 0.0; // since the leg started, from the plugin's own sleeps
    double speed = 0.0;
    double fall = 0.0;
    double jump = 0.0;
    std::string movement;
};

// One run of one leg.
struct LegRun {
    LegPlan plan;
    bool completed = false;
    std::string failure;
    std::vector<Sample> samples; // frames 1.., in order
    std::vector<std::pair<int, std::string>> console;
    std::vector<std::string> log; // every log line, in order
    std::uintmax_t logBytes = 0;  // the size of the run's log file at its end
    std::vector<std::string> sounds;
    bool shader = false;
    bool switchedOn = false;
    std::set<int> polledKeys; // virtual keys the plugin asked about
    bool padPolled = false;
    bool timeInFrames = false; // every sleep was 0: no time axis in seconds
};

struct Problem {
    int line = 0; // 0: the file as a whole
    std::string text;
};

// What the plugin makes of the settings (from the player's runs and the file itself).
struct SettingsView {
    std::string path;
    bool present = false;
    bool parses = false;
    std::string bytes;
    std::string listing; // the file as UTF-8 text to show, whatever its encoding
    std::vector<Problem> problems;
    std::vector<Problem> notes; // what the plugin does with a value, where it is no mistake
    // The value in force for each setting, as the plugin stored it (its trace lines) or the default.
    std::map<std::string, std::string> inForce; // "Section.Key" -> text
};

struct Course {
    SettingsView settings;
    std::string pluginPath;
    std::vector<LegRun> yours;    // one per leg
    std::vector<LegRun> defaults; // one per leg
};

// Finds the problems; reads the plugin's own log of the player's first leg.
SettingsView ExamineSettings(const std::string& path, bool present, const std::string& bytes,
                             const LegRun& firstLeg);

// The value in force as a number, or the default's.
double NumberInForce(const SettingsView& view, const char* section, const char* key);

std::string Report(const Course& course);

// Plain key name of a Windows virtual-key code, as a player knows the key.
std::string KeyName(int vk);

} // namespace Sim::Preview

namespace Sim {

// `--ini PATH`: the jump course with the player's settings and the defaults, as a terminal chart and
// an HTML report.
int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& reportPath);

} // namespace Sim

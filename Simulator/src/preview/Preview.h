#pragma once
// The settings preview for players: the jump course's legs (Legs.cpp) run with their settings file
// and with the defaults (Course.cpp); the plugin's verdict on the file read from its log
// (PluginLog.cpp) with what the preview itself can tell of the values the plugin took (Traps.cpp,
// FileText.cpp, SettingsView.cpp); and the HTML report that shows it all (Report.cpp with
// ReportText.cpp, Measures.cpp, Summary.cpp and Charts.cpp, the page's style and script in
// report.css, report.js and report-errors.js).

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Sim {
struct RunRecord;
}

namespace Sim::Preview {

// Every setting of the plugin with its default: the plugin's log names a value only where the file
// gives one, so for the others the report shows the default.
struct ShownDefault {
    const char* section;
    const char* key;
    const char* defaultText;
};
const std::vector<ShownDefault>& ShownDefaults();
// "Section.Key" -> the default text of each setting: what is in force without a file.
std::map<std::string, std::string> DefaultsInForce();

// One stretch of the course: from switching on through one take-off until the bonus is gone. Its
// frames are those of the default pace, 50 ms; PlanLeg lays it out for another pace.
struct Leg {
    std::string id;
    std::string title;
    std::string what; // what it does, with {air}, {slide} and {after} for its spans (Describe)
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
    double pace = 50.0; // milliseconds per frame; 0: no pause
    int press = 3;
    int takeOff = 0;
    int landing = 0;
    int slideFrom = 0;
    int slideTo = 0;
    int frames = 0;
    std::map<int, std::string> movement;
};
LegPlan PlanLeg(const Leg& leg, double millisecondsPerFrame);
// What the leg does as planned, its spans in seconds (in frames without a pause).
std::string Describe(const Leg& leg, const LegPlan& plan);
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
    std::uint64_t milliseconds = 0; // since the leg started: the plugin's own sleeps, added up exactly
    double seconds = 0.0;           // the same in seconds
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

// The pause between the run's frames in milliseconds, from the plugin's own sleeps (whole
// milliseconds, so exact); 0 when it has none (no pause) or the run gave too few frames to tell.
double FrameMilliseconds(const LegRun& run);
// The run's frames as the leg's samples, log, console lines and sounds (`run.completed` set before).
void ReadFrames(const RunRecord& record, const LegPlan& plan, LegRun& run);

// One run of a leg at a plan: the course starts a child run of the plugin; tests give their own.
using LegRunner = std::function<LegRun(const Leg&, const LegPlan&)>;
// Every leg at one pace, at once (std::launch::async) or one after the other (deferred: a host
// that runs the plugin in its own process, one leg at a time).
std::vector<LegRun> RunLegsAtPace(double pace, const LegRunner& runLeg, std::launch how = std::launch::async);
// The legs laid out at the plugin's own pace with one set of settings: first run at the pace
// guessed, and once more only when the plugin's first leg completed at another pace.
std::vector<LegRun> RunLegsAtTheirPace(double guess, const LegRunner& runLeg, std::launch how = std::launch::async);
// The scenario of a leg at its plan, named `name`; with `withIni` it names the settings file
// `name`.ini beside it.
std::string LegScenario(const Leg& leg, const LegPlan& plan, const std::string& name, bool withIni);

struct Problem {
    int line = 0; // 0: the file as a whole
    std::string text;
};

// One line of the plugin's verdict on the file: where (0: the whole line, or the whole file) and
// what, in the words of its log (file text escaped as the log writes it).
struct Diagnostic {
    int line = 0;
    int column = 0;
    std::string words;
    std::string parser; // the TOML parser's own words, where it said any
};

// A value the plugin took from the file: as the file wrote it and as the plugin stored it.
struct StoredValue {
    std::string written;
    std::string stored;
};

// What the plugin's log says of its first reading of the settings file.
struct PluginReading {
    bool read = false;   // the log holds the reading's closing line
    bool loaded = false; // ... which says the file's values were used
    std::size_t changed = 0;
    std::size_t refused = 0;
    std::size_t ignored = 0;
    std::vector<Diagnostic> diagnostics;
    std::size_t unlisted = 0; // problems the log counts without wording them (past the plugin's bound)
    std::map<std::string, StoredValue> values; // "Section.Key" -> the value
};
PluginReading ReadPluginLog(const std::vector<std::string>& messages);
// The bytes a log text stands for: "\\" a backslash, "\xNN" any other byte.
std::string LogTextBytes(std::string_view text);
// The plugin's words as a page shows them: an escaped character that can be seen is shown as itself.
std::string ShownWords(std::string_view logText);
// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8Length(const std::string& bytes, std::size_t at);

// What the plugin makes of the settings (from the player's runs and the file itself).
struct SettingsView {
    std::string path;
    bool present = false;
    std::string bytes;
    PluginReading plugin; // its verdict, from the log of a run with the file
    std::string listing; // the file as UTF-8 text to show, whatever its encoding
    std::vector<Problem> problems;
    std::size_t unlisted = 0;   // more problems of the plugin's, counted in its log but not listed
    std::vector<Problem> notes; // what the plugin does with a value, where it is no mistake
    // The value in force for each setting, as the plugin stored it (its trace lines) or the default.
    std::map<std::string, std::string> inForce; // "Section.Key" -> text
    std::set<std::string> inFile;               // "Section.Key" given in a file the plugin loaded
};

// A page drawn by the watch: when, from which save, and the script beside the page whose stamp
// tells an open page that a newer one was drawn.
struct Watching {
    std::string stamp;     // differs for every drawing
    std::string drawnAt;   // "14:02:33"
    std::string savedFrom; // "the save of 14:02:31", "the file deleted at 14:02:31"
    std::string stampFile; // the script's name, beside the page
};

struct Course {
    SettingsView settings;
    std::string pluginPath;
    std::vector<LegRun> yours;    // one per leg
    std::vector<LegRun> defaults; // one per leg
    std::optional<Watching> watching;
};

// The plugin's verdict read from the log of the run, the course's own findings and what the preview
// can tell of the values the plugin took.
SettingsView ExamineSettings(const std::string& path, bool present, const std::string& bytes,
                             const LegRun& firstLeg);

// The value in force as a number, or the default's.
double NumberInForce(const SettingsView& view, const char* section, const char* key);

// The verdict of the course's settings from the first of the player's runs that completed.
void ExamineCourse(Course& course, const std::string& path, bool present, const std::string& bytes);
// Whether every run of the course completed.
bool Completed(const Course& course);

std::string Report(const Course& course);

} // namespace Sim::Preview

namespace Sim {

// `--ini PATH`: the jump course with the player's settings and the defaults, as a terminal chart and
// an HTML report.
int RunCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                     const std::string& reportPath);

// `--ini PATH --watch`: the same, again at each save of the file, until standard input ends (or
// the process is stopped); `open` opens the page in the browser once it is first drawn.
int WatchCourseCommand(const std::string& iniPath, const std::string& pluginPath, const std::string& workDir,
                       const std::string& reportPath, bool open);

} // namespace Sim

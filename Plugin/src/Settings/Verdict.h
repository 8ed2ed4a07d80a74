#pragma once
// What one load found wrong with the settings file, made in one place and said in one form: the
// log's diagnostic lines (file:line:column: words), a closing line per load, and the short notice
// the game shows. Everything else that reads the verdict reads those lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Settings {

inline constexpr std::string_view settingsFileName = "Zephyrun.ini";

struct Problem {
    std::uint32_t line = 0;   // 0: the file as a whole
    std::uint32_t column = 0; // 0: the line as a whole
    std::string brief;        // what is wrong, in a player's words; the notice says this much
    std::string advice;       // what to do or what the plugin does instead; may be empty
    std::string parser;       // the TOML parser's own words, where it said any
};

// A load words at most this many problems: the log and the notice say how many more there are.
inline constexpr std::size_t maxWordedProblems = 30;

struct Verdict {
    std::vector<Problem> problems; // the worded ones, at most maxWordedProblems
    std::size_t unworded = 0;      // the problems past the bound: counted, never worded
    // Worth knowing, not wrong: nothing at the path, a change that acts later.
    std::vector<Problem> notes;
    bool fileUsed = false; // the file's values were read (it was read and is valid TOML)
    std::size_t changed = 0;
    std::size_t refused = 0;
    std::size_t ignored = 0;
    // Settings whose change acts only after the next loading screen, by key.
    std::vector<std::string_view> actLater;

    // Whether the next problem is to be worded; past the bound it is only counted, so its words (and
    // the nearest names they take) are never made.
    bool Wants() {
        if (problems.size() < maxWordedProblems) {
            return true;
        }
        ++unworded;
        return false;
    }
    std::size_t ProblemCount() const { return problems.size() + unworded; }
};

// "Zephyrun.ini:12:17: words", "Zephyrun.ini:12: words" or "Zephyrun.ini: words": one line,
// every byte outside printable ASCII escaped as the log shows file texts. The settings preview reads
// this form and the closing line back from the log (README "What the preview reads of the plugin's
// log"; the in-process test PreviewReading holds both sides).
std::string DiagnosticLine(const Problem& problem);
// The load's last line: what it put in force.
std::string ClosingLine(const Verdict& verdict);
// After the worded problems' lines: how many more the load found.
std::string MoreProblemsLine(std::size_t unworded);
// The one line of a reload that found the same problems as the load before and changed nothing.
std::string SameProblemsLine(const Verdict& verdict);

// What the game is told after a load, if anything. `reload` is false at game start; `sameAsLast`
// when the file gives the same problems as at the load before (an unchanged file is not told twice);
// `logged` when the log holds the diagnostic lines. The text quotes the file: the worker makes it
// console text (ConsoleText) where it sends it.
std::optional<std::string> NoticeText(const Verdict& verdict, bool reload, bool sameAsLast, bool logged);
// Text safe inside a quoted console argument: printable ASCII without the quote, the semicolon and
// the backslash (each replaced), nothing else, cut to a bounded length.
std::string ConsoleText(std::string_view text);
inline constexpr std::size_t maxNoticeBytes = 160;

// The notice waiting for the worker's next gameplay pass: a load posts it on whichever thread it
// runs, the worker takes it (never the game's menu thread, which must not run console commands).
void PostNotice(std::string text);
std::optional<std::string> TakeNotice();

} // namespace Settings

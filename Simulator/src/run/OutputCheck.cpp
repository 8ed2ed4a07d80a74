/*
 * Compares the console lines, log, message boxes, sounds and host notes of a run with what is
 * expected of them, and words each mismatch as a failure. FrameOutputOf and RunOutputOf bring a
 * single frame or a whole run into the same ObservedOutput, so CheckOutput can judge either. The
 * checks append to the caller's failure list and do not stop at the first mismatch, so one call
 * can report several; a list that gains nothing means the output passed.
 */
#include "OutputCheck.h"

#include "Checks.h"

#include <algorithm>

namespace Sim {

using namespace Checks;

namespace {

// Each line of `lines` that contains one of `forbidden`.
void NoneContaining(const std::vector<std::string>& forbidden, const std::vector<std::string>& lines,
                    const std::string& prefix, const std::string& suffix, std::vector<std::string>& failures) {
    // A line holding two of the forbidden texts is reported twice, once for each text.
    for (const auto& text : forbidden) {
        for (const auto& line : lines) {
            if (Contains(text, line)) {
                failures.push_back(prefix + Quote(line) + suffix);
            }
        }
    }
}

void CheckConsole(const OutputExpect& e, const std::vector<std::string>& console, bool scenarioStrict,
                  const std::string& where, std::vector<std::string>& failures) {
    // Asked by the expectation itself, strictness holds even with no line listed; asked by the
    // scenario, only where lines are listed.
    const bool exact = e.strictConsole.value_or(false) || (scenarioStrict && !e.strictConsole && !e.console.empty());
    // With a strict scenario and two lines listed, an unset strictConsole compares the whole list,
    // while an explicit false opts out and falls to the in-order check. An explicit true with no
    // line listed demands a silent console.
    if (exact) {
        if (console != e.console) {
            failures.push_back(where + ": the console lines are not exactly the ones listed\n    expected:\n" +
                               List(e.console) + "    actual:\n" + List(console));
        }
    } else {
        InOrder(e.console, console, Exact, "console line", where, List(console), failures);
    }
    InOrder(e.consoleContains, console, Contains, "console line containing", where, List(console), failures);
    NoneContaining(e.noConsole, console, where + ": console line ", " should not be sent", failures);
}

void CheckLog(const OutputExpect& e, const std::vector<std::string>& messages, const std::string& where,
              std::vector<std::string>& failures) {
    InOrder(e.log, messages, Exact, "log message", where, List(messages), failures);
    InOrder(e.logContains, messages, Contains, "log line containing", where, List(messages), failures);
    NoneContaining(e.noLog, messages, where + ": log line ", " should not be written", failures);
    // Counts whole messages, not parts of them, and wherever they stand. A wanted count of 0
    // forbids the message.
    for (const auto& [message, want] : e.logCount) {
        auto got = std::count(messages.begin(), messages.end(), message);
        if (got != want) {
            failures.push_back(where + ": log message " + Quote(message) + " written " + std::to_string(got) +
                               " time(s), not " + std::to_string(want) + "\n    actual:\n" + List(messages));
        }
    }
}

void CheckNotes(const OutputExpect& e, const std::vector<std::string>& notes, const std::string& where,
                std::vector<std::string>& failures) {
    InOrder(e.hostNotes, notes, Contains, "host note containing", where, List(notes), failures);
    for (const auto& text : e.noHostNotes) {
        for (const auto& note : notes) {
            if (Contains(text, note)) {
                failures.push_back(where + ": host note " + Quote(note) + " should not be made");
            }
        }
    }
}

} // namespace

ObservedOutput FrameOutputOf(const FrameRecord& frame) {
    // The values are positional, so their order must match the members of ObservedOutput.
    return {frame.console, frame.log, frame.messageBoxes, frame.sounds, frame.notes};
}

ObservedOutput RunOutputOf(const RunRecord& record) {
    ObservedOutput all;
    for (const auto& f : record.frames) {
        all.console.insert(all.console.end(), f.console.begin(), f.console.end());
        all.log.insert(all.log.end(), f.log.begin(), f.log.end());
        all.messageBoxes.insert(all.messageBoxes.end(), f.messageBoxes.begin(), f.messageBoxes.end());
        all.sounds.insert(all.sounds.end(), f.sounds.begin(), f.sounds.end());
    }
    // Notes come from the record's own host values, not from the frames joined as above.
    all.notes = record.HostValues("note");
    return all;
}

bool ListsConsole(const OutputExpect& expect) {
    // An explicit false counts too: having strictConsole set at all is enough.
    return !expect.console.empty() || expect.strictConsole.has_value();
}

void CheckOutput(const OutputExpect& e, const ObservedOutput& actual, bool scenarioStrict,
                 const std::string& where, std::vector<std::string>& failures) {
    CheckConsole(e, actual.console, scenarioStrict, where, failures);
    // Log expectations are matched against what LogMessage makes of each line, and failures quote
    // that form, not the raw line.
    std::vector<std::string> messages;
    for (const auto& line : actual.log) {
        messages.push_back(LogMessage(line));
    }
    CheckLog(e, messages, where, failures);
    InOrder(e.messageBoxes, actual.messageBoxes, Contains, "message box containing", where,
            List(actual.messageBoxes), failures);
    InOrder(e.sounds, actual.sounds, Exact, "sound", where, List(actual.sounds), failures);
    CheckNotes(e, actual.notes, where, failures);
}

} // namespace Sim

#pragma once
// The pieces every comparison of a run with its expectations is made of: how values and lines
// match, and how a difference is worded.

#include "Record.h"

#include <set>
#include <string>
#include <vector>

namespace Sim::Checks {

// At float precision, as the game keeps its values; NaN matches NaN.
bool SameValue(double expected, double actual);

std::string Quote(const std::string& text);
std::string Quote(const ActorValueWrite& write);
std::string Quote(const FrameOutput& output);
std::string OutputText(const FrameOutput& output); // "console LINE" or "write NAME VALUE"

// The lines of a difference's "actual:" part, indented; "(none)" when there are none.
std::string List(const std::vector<std::string>& lines);

inline bool Exact(const std::string& expected, const std::string& actual) {
    return expected == actual;
}
inline bool Contains(const std::string& needle, const std::string& hay) {
    return hay.find(needle) != std::string::npos;
}

// Position after which the next expected item must be found; npos when missing.
template <class Items, class Match> std::size_t FindFrom(const Items& items, std::size_t from, Match match) {
    for (std::size_t i = from; i < items.size(); ++i) {
        if (match(items[i])) {
            return i;
        }
    }
    return std::string::npos;
}

// Each expected item, in order, somewhere after the previous one.
template <class Expected, class Items, class Match>
void InOrder(const std::vector<Expected>& expected, const Items& items, Match match, const std::string& what,
             const std::string& where, const std::string& actualText, std::vector<std::string>& failures) {
    std::size_t from = 0;
    for (const auto& e : expected) {
        std::size_t found = FindFrom(items, from, [&](const auto& item) { return match(e, item); });
        if (found == std::string::npos) {
            bool anywhere =
                FindFrom(items, 0, [&](const auto& item) { return match(e, item); }) != std::string::npos;
            failures.push_back(where + ": " + what + " " + Quote(e) +
                               (anywhere ? " appears, but not in the expected order" : " is missing") +
                               "\n    actual:\n" + actualText);
            return;
        }
        from = found + 1;
    }
}

// An exact set against the actual one: what is missing and what came besides.
template <class T, class Name>
void SameSet(const std::set<T>& expected, const std::set<T>& actual, Name name, const std::string& what,
             const std::string& where, std::vector<std::string>& failures) {
    if (expected == actual) {
        return;
    }
    std::string missing, extra;
    for (const auto& item : expected) {
        if (!actual.count(item)) {
            missing += " " + name(item);
        }
    }
    for (const auto& item : actual) {
        if (!expected.count(item)) {
            extra += " " + name(item);
        }
    }
    failures.push_back(where + ": " + what + " differ" + (missing.empty() ? "" : "; not asked:" + missing) +
                       (extra.empty() ? "" : "; asked besides:" + extra));
}

} // namespace Sim::Checks

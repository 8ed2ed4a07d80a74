#include "Settings/Verdict.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

namespace Settings {

namespace {

std::string Count(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

struct NoticeSlot {
    std::mutex mutex;
    std::string text;
    std::atomic<bool> waiting{false};
};

NoticeSlot& Notice() {
    static NoticeSlot slot;
    return slot;
}

} // namespace

std::string DiagnosticLine(const Problem& problem) {
    std::string line(settingsFileName);
    if (problem.line > 0) {
        line += fmt::format(":{}", problem.line);
        if (problem.column > 0) {
            line += fmt::format(":{}", problem.column);
        }
    }
    line += ": ";
    line += problem.brief;
    if (!problem.advice.empty()) {
        line += ": ";
        line += problem.advice;
    }
    if (!problem.parser.empty()) {
        line += fmt::format(" (the TOML parser says: {})", problem.parser);
    }
    return line;
}

namespace {
// What a load put in force, in the words the closing line ends with.
std::string Outcome(const Verdict& verdict) {
    if (!verdict.fileUsed) {
        return "not loaded: every setting keeps its value";
    }
    return fmt::format("loaded: {} changed, {} refused, {} ignored", Count(verdict.changed, "value", "values"),
                       verdict.refused, verdict.ignored);
}
} // namespace

std::string ClosingLine(const Verdict& verdict) {
    return fmt::format("{}: {}", settingsFileName, Outcome(verdict));
}

std::string MoreProblemsLine(std::size_t unworded) {
    return fmt::format("{}: {} not listed", settingsFileName,
                       unworded == 1 ? std::string("1 more problem is") : fmt::format("{} more problems are", unworded));
}

std::string SameProblemsLine(const Verdict& verdict) {
    return fmt::format("{}: the same {} as at the last load; {}", settingsFileName,
                       Count(verdict.ProblemCount(), "problem", "problems"), Outcome(verdict));
}

namespace {
// A file's text in the notice: one ? for each character outside printable ASCII, and the
// characters the console or the HUD would read as their own replaced.
void AddFileCharacter(std::string& text, char c) {
    switch (c) {
    case '"':
        text += '\'';
        break;
    case ';':
        text += ',';
        break;
    case '\\':
        text += '/';
        break;
    case '<':
    case '>':
    case '&':
        text += '?';
        break;
    default:
        text += c;
        break;
    }
}

int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A brief as the notice says it. The brief is in the log's form, where the plugin's own words are
// printable ASCII without a backslash and every byte of a file's text outside printable ASCII is
// written \xNN (a backslash \\): undone here, so that a file's character shows as one ?, whatever
// its bytes.
std::string NoticeWords(std::string_view brief) {
    std::string text;
    text.reserve(brief.size());
    for (std::size_t at = 0; at < brief.size(); ++at) {
        const char c = brief[at];
        if (c != '\\' || at + 1 >= brief.size()) {
            AddFileCharacter(text, c);
            continue;
        }
        if (brief[at + 1] == '\\') {
            AddFileCharacter(text, '\\');
            ++at;
            continue;
        }
        if (brief[at + 1] == 'x' && at + 3 < brief.size() && HexDigit(brief[at + 2]) >= 0 && HexDigit(brief[at + 3]) >= 0) {
            const auto byte = static_cast<unsigned>(HexDigit(brief[at + 2]) * 16 + HexDigit(brief[at + 3]));
            // The bytes after a character's first are no characters of their own.
            if ((byte & 0xC0) != 0x80) {
                text += '?';
            }
            at += 3;
            continue;
        }
        AddFileCharacter(text, c);
    }
    return text;
}
} // namespace

std::optional<std::string> NoticeText(const Verdict& verdict, bool reload, bool sameAsLast, bool logged) {
    std::string later;
    for (const std::string_view key : verdict.actLater) {
        later += fmt::format(", {} after the next loading screen", key);
    }
    if (!verdict.problems.empty() && !(reload && sameAsLast)) {
        const Problem& first = verdict.problems.front();
        const std::string brief = NoticeWords(first.brief);
        std::string text = first.line > 0 ? fmt::format("{} line {}: {}", settingsFileName, first.line, brief)
                                          : fmt::format("{}: {}", settingsFileName, brief);
        if (verdict.ProblemCount() > 1) {
            // "in the log" only when the log lists them all.
            text += fmt::format(" ({} more{})", verdict.ProblemCount() - 1,
                                logged && verdict.unworded == 0 ? " in the log" : "");
        }
        if (!verdict.fileUsed) {
            // At a game start nothing was loaded before: the built-in values are in force.
            text += reload ? ". Your earlier settings stay." : ". The defaults apply.";
        } else if (verdict.changed > 0) {
            text += fmt::format(". {} changed{}.", Count(verdict.changed, "setting", "settings"), later);
        } else {
            text += ".";
        }
        return text;
    }
    if (reload && verdict.changed > 0) {
        return fmt::format("Zephyrun: {} changed{}", Count(verdict.changed, "setting", "settings"), later);
    }
    return std::nullopt;
}

std::string ConsoleText(std::string_view text) {
    std::string safe;
    safe.reserve(std::min(text.size(), maxNoticeBytes));
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            safe += '\'';
        } else if (c == ';') {
            safe += ',';
        } else if (c == '\\') {
            safe += '/';
        } else if (c == '<' || c == '>' || c == '&') {
            safe += '?';
        } else if (byte >= 0x20 && byte < 0x7F) {
            safe += c;
        } else {
            safe += '?';
        }
    }
    if (safe.size() > maxNoticeBytes) {
        safe.resize(maxNoticeBytes - 3);
        safe += "...";
    }
    return safe;
}

void PostNotice(std::string text) {
    NoticeSlot& slot = Notice();
    std::lock_guard lock(slot.mutex);
    slot.text = std::move(text);
    slot.waiting.store(true);
}

std::optional<std::string> TakeNotice() {
    NoticeSlot& slot = Notice();
    // The usual pass finds nothing and allocates nothing.
    if (!slot.waiting.load()) {
        return std::nullopt;
    }
    std::lock_guard lock(slot.mutex);
    slot.waiting.store(false);
    return std::move(slot.text);
}

} // namespace Settings

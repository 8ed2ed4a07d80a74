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

std::string ClosingLine(const Verdict& verdict) {
    if (!verdict.fileUsed) {
        return fmt::format("{}: not loaded: every setting keeps its value", settingsFileName);
    }
    return fmt::format("{}: loaded: {} changed, {} refused, {} ignored", settingsFileName,
                       Count(verdict.changed, "value", "values"), verdict.refused, verdict.ignored);
}

std::optional<std::string> NoticeText(const Verdict& verdict, bool reload, bool sameAsLast, bool logged) {
    std::string later;
    for (const std::string_view key : verdict.actLater) {
        later += fmt::format(", {} after the next loading screen", key);
    }
    if (!verdict.problems.empty() && !(reload && sameAsLast)) {
        const Problem& first = verdict.problems.front();
        std::string text = first.line > 0 ? fmt::format("{} line {}: {}", settingsFileName, first.line, first.brief)
                                          : fmt::format("{}: {}", settingsFileName, first.brief);
        if (verdict.problems.size() > 1) {
            text += fmt::format(" ({} more{})", verdict.problems.size() - 1, logged ? " in the log" : "");
        }
        if (!verdict.fileUsed) {
            text += ". Your earlier settings stay.";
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

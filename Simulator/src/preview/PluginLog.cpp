// The plugin's own verdict on the settings file, read from the log of a run: the diagnostic lines
// and the closing line of its first reading (written by Plugin/src/Settings/Verdict.cpp, in the form
// the README's "The log" gives), and the trace lines of the values it took. No other words of the
// plugin are read: what it found wrong with the file is its own, never the preview's.

#include "Preview.h"

#include <cctype>

namespace Sim::Preview {

namespace {

constexpr std::string_view fileName = "Zephyrun.ini";
constexpr std::string_view parserWords = " (the TOML parser says: ";
constexpr std::string_view tracePrefix = "Zephyrun: Category:";

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Digits at `at`, advancing past them; nothing when there are none.
std::optional<int> Number(std::string_view text, std::size_t& at) {
    const std::size_t from = at;
    long long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - from < 9) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == from) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// "Zephyrun.ini:12:17: words", "Zephyrun.ini:12: words" or "Zephyrun.ini: words".
std::optional<Diagnostic> DiagnosticOf(std::string_view message) {
    if (!StartsWith(message, fileName)) {
        return std::nullopt;
    }
    std::size_t at = fileName.size();
    Diagnostic d;
    const auto colonAndDigit = [&] {
        return at + 1 < message.size() && message[at] == ':' &&
               std::isdigit(static_cast<unsigned char>(message[at + 1]));
    };
    if (colonAndDigit()) {
        ++at;
        d.line = *Number(message, at);
        if (colonAndDigit()) {
            ++at;
            d.column = *Number(message, at);
        }
    }
    if (message.substr(at, 2) != ": ") {
        return std::nullopt;
    }
    std::string_view words = message.substr(at + 2);
    // The parser's words close the line; the plugin's own words may quote the file, so the last
    // opening counts.
    if (const auto open = words.rfind(parserWords); open != std::string_view::npos && words.back() == ')') {
        d.parser = words.substr(open + parserWords.size(), words.size() - open - parserWords.size() - 1);
        words = words.substr(0, open);
    }
    d.words = words;
    return d;
}

// A whole number alone, nothing around it.
std::optional<std::size_t> WholeNumber(std::string_view text) {
    std::size_t at = 0;
    const auto n = Number(text, at);
    return n && at == text.size() ? std::optional<std::size_t>(static_cast<std::size_t>(*n)) : std::nullopt;
}

// "N more problems are not listed" ("1 more problem is not listed"): the problems of a load past
// the plugin's bound, counted but not worded.
std::optional<std::size_t> UnlistedCount(const Diagnostic& d) {
    if (d.line != 0 || !d.parser.empty()) {
        return std::nullopt;
    }
    for (const std::string_view tail : {" more problems are not listed", " more problem is not listed"}) {
        if (d.words.size() > tail.size() && d.words.substr(d.words.size() - tail.size()) == tail) {
            return WholeNumber(std::string_view(d.words).substr(0, d.words.size() - tail.size()));
        }
    }
    return std::nullopt;
}

// "loaded: 3 values changed, 1 refused, 2 ignored" or "not loaded: every setting keeps its value";
// at a reload that finds the problems of the last load again, "the same N problems as at the last
// load; " comes first, standing for them.
bool ReadClosing(Diagnostic d, PluginReading& reading) {
    if (d.line != 0 || !d.parser.empty()) {
        return false;
    }
    constexpr std::string_view same = "the same ";
    constexpr std::string_view sameTail = " as at the last load; ";
    if (StartsWith(d.words, same)) {
        const auto end = d.words.find(sameTail);
        if (end == std::string::npos) {
            return false;
        }
        std::string_view count = std::string_view(d.words).substr(same.size(), end - same.size());
        for (const std::string_view noun : {" problems", " problem"}) {
            if (count.size() > noun.size() && count.substr(count.size() - noun.size()) == noun) {
                count.remove_suffix(noun.size());
                break;
            }
        }
        const auto n = WholeNumber(count);
        if (!n) {
            return false;
        }
        d.words.erase(0, end + sameTail.size());
        if (!ReadClosing(d, reading)) {
            return false;
        }
        reading.unlisted += *n;
        return true;
    }
    if (StartsWith(d.words, "not loaded: ")) {
        reading.read = true;
        reading.loaded = false;
        return true;
    }
    if (!StartsWith(d.words, "loaded: ")) {
        return false;
    }
    std::size_t counts[3] = {};
    std::size_t found = 0;
    for (std::size_t at = 0; at < d.words.size() && found < 3;) {
        if (const auto n = Number(d.words, at)) {
            counts[found++] = static_cast<std::size_t>(*n);
        } else {
            ++at;
        }
    }
    reading.read = true;
    reading.loaded = true;
    reading.changed = counts[0];
    reading.refused = counts[1];
    reading.ignored = counts[2];
    return true;
}

// "Zephyrun: Category:S, SettingName:K, ConfigFileValue:V, Settings:W": the value as the file wrote
// it and as the plugin stored it. A text is stored as written, so its line holds it twice.
void ReadTrace(std::string_view message, PluginReading& reading) {
    const std::string_view rest = message.substr(tracePrefix.size());
    const auto name = rest.find(", SettingName:");
    const auto value = rest.find(", ConfigFileValue:");
    if (name == std::string_view::npos || value == std::string_view::npos || value < name) {
        return;
    }
    const std::string_view section = rest.substr(0, name);
    const std::string_view key = rest.substr(name + 14, value - name - 14);
    const std::string_view both = rest.substr(value + 18);
    constexpr std::string_view stored = ", Settings:";
    std::size_t split = std::string_view::npos;
    if (both.size() >= stored.size() && (both.size() - stored.size()) % 2 == 0) {
        const std::size_t half = (both.size() - stored.size()) / 2;
        if (both.substr(half, stored.size()) == stored && both.substr(0, half) == both.substr(half + stored.size())) {
            split = half;
        }
    }
    if (split == std::string_view::npos) {
        split = both.rfind(stored);
    }
    if (split == std::string_view::npos) {
        return;
    }
    reading.values[std::string(section) + "." + std::string(key)] = {
        LogTextBytes(both.substr(0, split)), LogTextBytes(both.substr(split + stored.size()))};
}

// The code point of `bytes` when they are one UTF-8 character.
std::optional<std::uint32_t> Utf8CodePoint(const std::string& bytes) {
    if (bytes.empty() || Utf8Length(bytes, 0) != bytes.size()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::uint32_t c = bytes.size() == 1 ? lead : lead & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    return c;
}

// A character worth showing as itself: not a control, a blank that looks like none, or a mark
// that shows nothing.
bool Visible(std::uint32_t c) {
    return c > 0xA0 && c != 0xAD && !(c >= 0x2000 && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202F) &&
           !(c >= 0x205F && c <= 0x206F) && c != 0x3000 && c != 0xFEFF && !(c >= 0xFFF0 && c <= 0xFFFF);
}

} // namespace

std::string LogTextBytes(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\\') {
            bytes.push_back('\\');
            ++at;
        } else if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(text[at + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[at + 3]))) {
            bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(at + 2, 2)), nullptr, 16)));
            at += 3;
        } else {
            bytes.push_back(text[at]);
        }
    }
    return bytes;
}

std::string ShownWords(std::string_view logText) {
    std::string shown;
    for (std::size_t at = 0; at < logText.size();) {
        if (logText.substr(at, 2) == "\\\\") {
            shown += '\\';
            at += 2;
            continue;
        }
        // A run of escaped bytes that spell one visible character is that character.
        std::string bytes;
        std::size_t end = at;
        while (end + 3 < logText.size() && logText[end] == '\\' && logText[end + 1] == 'x' && bytes.size() < 4) {
            bytes += LogTextBytes(logText.substr(end, 4));
            end += 4;
            const auto lead = static_cast<unsigned char>(bytes[0]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (bytes.size() == length) {
                break;
            }
        }
        const auto code = bytes.empty() ? std::nullopt : Utf8CodePoint(bytes);
        if (code && Visible(*code)) {
            shown += bytes;
            at = end;
        } else {
            shown.push_back(logText[at]);
            ++at;
        }
    }
    return shown;
}

PluginReading ReadPluginLog(const std::vector<std::string>& messages) {
    PluginReading reading;
    for (const std::string& message : messages) {
        if (StartsWith(message, tracePrefix)) {
            ReadTrace(message, reading);
            continue;
        }
        const auto d = DiagnosticOf(message);
        if (!d) {
            continue;
        }
        // The first reading ends with its closing line; later readings are not the course's.
        if (ReadClosing(*d, reading)) {
            break;
        }
        if (const auto more = UnlistedCount(*d)) {
            reading.unlisted += *more;
            continue;
        }
        reading.diagnostics.push_back(*d);
    }
    if (!reading.read) {
        reading.diagnostics.clear();
        reading.values.clear();
        reading.unlisted = 0;
    }
    return reading;
}

} // namespace Sim::Preview

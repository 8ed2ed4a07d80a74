#include "Record.h"

#include "Os.h"
#include "Paths.h"
#include "Text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#if __has_include(<version>)
#include <version>
#endif

namespace Sim {

namespace {
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            fields.back().push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

double ParseNumber(const std::string& text) {
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        return std::nan("");
    }
}
} // namespace

bool Recorder::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A host that records run after run in one process (the in-process tests) would otherwise run
    // out of the C library's streams.
    if (file_) {
        std::fclose(file_);
    }
    file_ = Os::OpenFile(path, "wb");
    return file_ != nullptr;
}

void Recorder::OpenMemory() {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    inMemory_ = true;
    text_.clear();
    frame_ = 0;
}

std::string Recorder::TakeText() {
    std::lock_guard lock(mutex_);
    return std::exchange(text_, {});
}

void Recorder::SetFrame(int frame) {
    std::lock_guard lock(mutex_);
    frame_ = frame;
    if (file_) {
        std::fflush(file_);
    }
}

int Recorder::CurrentFrame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

void Recorder::Add(Kind kind, const std::string& a, const std::string& b) {
    std::lock_guard lock(mutex_);
    WriteLocked(frame_, kind, a, b);
}

void Recorder::AddAt(int frame, Kind kind, const std::string& a, const std::string& b) {
    std::lock_guard lock(mutex_);
    WriteLocked(frame, kind, a, b);
}

void Recorder::WriteLocked(int frame, Kind kind, const std::string& a, const std::string& b) {
    if (!file_ && !inMemory_) {
        return;
    }
    std::string line = std::string(1, static_cast<char>(kind)) + "\t" + std::to_string(frame) + "\t" +
                       Text::FieldEscaped(a) + "\t" + Text::FieldEscaped(b) + "\n";
    if (!file_) {
        text_ += line;
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    // What the plugin did reaches the file at once, with everything before it: the run may end any
    // moment (a fatal report, a crash). The many lines of what it polled and of the state at the
    // end of a frame wait for the next such line or the next frame; a log line is in the log file.
    const bool bulk = kind == Kind::Value || kind == Kind::Poll || kind == Kind::KeyPolled ||
                      kind == Kind::PadPolled || kind == Kind::Asked || kind == Kind::Log;
    if (!bulk) {
        std::fflush(file_);
    }
}

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

std::optional<std::string> RunRecord::HostValue(const std::string& key) const {
    for (const auto& [k, v] : host) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RunRecord::HostValues(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : host) {
        if (k == key) {
            values.push_back(v);
        }
    }
    return values;
}

FrameRecord& RunRecord::At(int frame) {
    if (frame < 0) {
        frame = 0;
    }
    while (static_cast<int>(frames.size()) <= frame) {
        frames.emplace_back();
        frames.back().frame = static_cast<int>(frames.size()) - 1;
    }
    return frames[static_cast<std::size_t>(frame)];
}

namespace {

// One line of the file into the record. Kept whole: one case per kind of line, in the order of Kind.
void AddLine(RunRecord& record, Kind kind, int frameNumber, const std::string& a, const std::string& b) {
    FrameRecord& frame = record.At(frameNumber);
    switch (kind) {
    case Kind::Frame:
        frame.ran = true;
        frame.state = a;
        break;
    case Kind::Sleep:
        frame.sleep = static_cast<std::uint32_t>(std::stoul(a));
        break;
    case Kind::Console:
        frame.console.push_back(a);
        frame.outputs.push_back({false, a, {}});
        break;
    case Kind::Write:
        frame.writes.push_back({a, ParseNumber(b)});
        frame.outputs.push_back({true, {}, frame.writes.back()});
        break;
    case Kind::Log:
        frame.log.push_back(a);
        break;
    case Kind::Event:
        frame.events.push_back({a, b == "1"});
        break;
    case Kind::MessageBox:
        frame.messageBoxes.push_back(a);
        break;
    case Kind::Sound:
        frame.sounds.push_back(a);
        break;
    case Kind::Value:
        frame.values[a] = ParseNumber(b);
        break;
    case Kind::Poll:
        frame.polls.push_back(a);
        break;
    case Kind::Asked:
        frame.askedMenus.insert(a);
        break;
    case Kind::KeyPolled:
        frame.polledKeys.insert(std::atoi(a.c_str()));
        break;
    case Kind::PadPolled:
        frame.padPolls += std::atoi(a.c_str());
        break;
    case Kind::Problem:
        frame.problems.push_back(a);
        break;
    case Kind::Host:
        record.host.emplace_back(a, b);
        if (a == "note") {
            frame.notes.push_back(b);
        }
        break;
    case Kind::Hang:
        record.hang = a;
        break;
    case Kind::End:
        record.ended = true;
        break;
    }
}

} // namespace

RunRecord ReadRecord(const std::string& path) {
    std::ifstream file(PathOf(path), std::ios::binary);
    return ReadRecordText(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

RunRecord ReadRecordText(const std::string& text) {
    RunRecord record;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto fields = SplitFields(line);
        if (fields.size() >= 4 && fields[0].size() == 1) {
            AddLine(record, static_cast<Kind>(fields[0][0]), std::atoi(fields[1].c_str()), fields[2],
                    fields[3]);
        }
    }
    return record;
}

std::string FormatNumber(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    // The game's values are floats: the shortest text of the float, unless the double says more.
    const bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
#if defined(__cpp_lib_to_chars)
    char text[64];
    std::to_chars_result result;
    if (isFloat) {
        result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    } else {
        result = std::to_chars(text, text + sizeof text, value);
    }
    return std::string(text, result.ptr);
#else
    // A library without them (the web build's): fmt's shortest text that reads back as the same
    // number, the digits std::to_chars gives (the record reads only the number).
    return isFloat ? fmt::format("{}", static_cast<float>(value)) : fmt::format("{}", value);
#endif
}

std::string LogMessage(const std::string& line) {
    if (line.empty() || line[0] != '[') {
        return line;
    }
    auto source = line.find("](");
    if (source == std::string::npos) {
        return line;
    }
    auto end = line.find(") ", source);
    return end == std::string::npos ? line : line.substr(end + 2);
}

} // namespace Sim

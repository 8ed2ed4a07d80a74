#pragma once
// What a hosted run observed, written by the child process line by line as it happens (so that a
// crash or a hang keeps everything up to that moment) and read back by the parent.

#include "Scenario.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Sim {

// One line of the result file: a kind, the frame, and text fields.
enum class Kind : char {
    Frame = 'F',      // frame begins; field: summary of the state applied
    Sleep = 'S',      // field: milliseconds
    Console = 'C',    // field: the line
    Write = 'W',      // fields: actor value, value
    Log = 'L',        // field: log file line
    Event = 'M',      // fields: menu, 1 opening / 0 closing
    MessageBox = 'B', // field: text
    Sound = 'D',      // field: sound ID
    Value = 'V',      // fields: name, value (state at the end of the frame)
    Poll = 'P',       // field: what the plugin polled this frame
    Asked = 'A',      // field: a menu the plugin asked the game about this frame
    KeyPolled = 'K',  // field: a virtual-key code passed to GetKeyState this frame
    PadPolled = 'X',  // field: the number of XInputGetState calls this frame
    Problem = 'E',    // field: a contract breach the simulator saw
    Host = 'H',       // fields: key, text (load result, queries, registrations...)
    Hang = 'G',       // field: what was awaited
    End = 'Z',        // the run completed
};

class Recorder {
  public:
    bool Open(const std::string& path);
    // Records into memory instead (a host without files), from nothing; TakeText hands it over.
    void OpenMemory();
    std::string TakeText();
    void SetFrame(int frame);
    int CurrentFrame() const;
    void Add(Kind kind, const std::string& a = {}, const std::string& b = {});
    void AddAt(int frame, Kind kind, const std::string& a = {}, const std::string& b = {});

  private:
    void WriteLocked(int frame, Kind kind, const std::string& a, const std::string& b);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool inMemory_ = false;
    std::string text_;
    int frame_ = 0;
};

Recorder& TheRecorder();

struct FrameRecord {
    int frame = 0;
    bool ran = false;
    std::string state;
    std::optional<std::uint32_t> sleep;
    std::vector<std::string> console;
    std::vector<ActorValueWrite> writes;
    std::vector<FrameOutput> outputs; // console lines and writes together, in order
    std::vector<std::string> log;
    std::vector<MenuEvent> events;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> sounds;
    std::map<std::string, double> values;
    std::vector<std::string> polls;
    std::set<std::string> askedMenus;
    std::set<int> polledKeys;
    int padPolls = 0;
    std::vector<std::string> notes; // the host's notes made during the frame
    std::vector<std::string> problems;
};

struct RunRecord {
    std::vector<FrameRecord> frames;
    std::vector<std::pair<std::string, std::string>> host; // in the order seen
    std::optional<std::string> hang;
    bool ended = false;

    std::optional<std::string> HostValue(const std::string& key) const;
    std::vector<std::string> HostValues(const std::string& key) const;
    FrameRecord& At(int frame);
};

RunRecord ReadRecord(const std::string& path);
// The same from the record's text.
RunRecord ReadRecordText(const std::string& text);

std::string FormatNumber(double value); // shortest text that reads back as the same float

// The message part of a log line (after "[date time][level](file:line) ").
std::string LogMessage(const std::string& line);

} // namespace Sim

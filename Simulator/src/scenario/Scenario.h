#pragma once
// A scenario: what the simulated host and game do, frame by frame, and what the plugin is expected
// to do in answer. Loaded from a TOML file (format: Simulator/README.md).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Sim {

struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Platform { Steam, MicrosoftStore };

// How the address-library file of a run is written.
enum class LibraryFault {
    None,
    MissingFile,       // no file at all
    OtherPlatformName, // a correct file, but under the other platform's file name
    Format1,           // format field 1
    WrongVersion,      // the file is for 1.14.73.0
    TruncatedHeader,   // the file ends inside the header
    TruncatedRecords,  // the file ends inside the records
    BadType,           // a record type byte with bit 3 set
    MissingId,         // one of the game's IDs left out
    LongName,          // name length 24 (more than 19)
    HugeCount,         // K far larger than the records present
    ScaledZeroPointer, // P = 0 while records use the scaled bit
    Reused,            // section made beforehand; the file's records are junk
    // The first ID looked up (the console function's) with an offset outside the executable.
    OffsetOutsideImage, // 2^40
    OffsetNearTop,      // 2^64 - 16
    OffsetsZero,        // every record's offset 0
    DuplicateId,        // the console function's ID a second time, with another offset
    ScaledPointer3,     // P = 3 while records use the scaled bit
    ScaledPointer4,     // P = 4 (a 32-bit game's) while records use the scaled bit
    ScaledPointer16,    // P = 16 while records use the scaled bit
    NoRecords,          // K = 0 and no records
};

struct PadState {
    bool connected = true;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    bool operator==(const PadState&) const = default;
};

struct Movement {
    bool walking = false;
    bool sprinting = false;
    bool sneaking = false;
    bool sliding = false;
    bool airborne = false;
    bool operator==(const Movement&) const = default;
};

// Everything that is carried from one frame to the next until a frame changes it.
struct FrameState {
    std::set<int> keys; // virtual-key codes held
    PadState pad;
    Movement movement;
    std::map<std::string, float> globalOverrides; // editor ID -> value, wins over the script
    bool player = true;
    bool menuManager = true;
    bool iniHeld = false; // the settings file is held open by another program that shares nothing
    std::set<std::string> openMenus;
    bool operator==(const FrameState&) const = default;
};

struct MenuEvent {
    std::string menu;
    bool opening = false;
};

struct ActorValueWrite {
    std::string name;
    double value = 0.0;
};

// One thing a pass sent the game, in the order sent: a console line or an actor-value write.
struct FrameOutput {
    bool isWrite = false;
    std::string line;
    ActorValueWrite write;
};

// What stands at the settings path from a frame on.
struct SettingsEdit {
    // Settle: the file stays as it is, its time set a while back, as if it had held still since.
    enum class Kind { Write, Delete, Folder, Fifo, Settle };
    Kind kind = Kind::Write;
    std::string bytes;  // the file's contents, byte for byte
    std::string origin; // the case file the bytes come from, for the transcript
    bool justSaved = false; // Write: the file bears the time of the write, not a while before it
};

// The decoded fields of the version record the host read.
struct VersionExpect {
    std::optional<std::uint32_t> layout;
    std::optional<std::uint32_t> pluginVersion;
    std::optional<std::string> name;
    std::optional<std::string> author;
    std::optional<std::vector<std::uint32_t>> compatible;
    std::optional<std::uint32_t> addressIndependence;
    std::optional<std::uint32_t> structureIndependence;
    std::optional<std::uint32_t> minimumHost;
};

// What a pass or the whole run is expected to show of the plugin's output, alike for a [[frame]]
// and for [expect]: read by ParseOutputExpect, checked by CheckOutput (run/OutputCheck.h).
struct OutputExpect {
    std::vector<std::string> console;  // in order, as a subsequence (all lines when strict)
    std::optional<bool> strictConsole; // asked by the expectation itself (Simulator/README.md)
    std::vector<std::string> consoleContains;
    std::vector<std::string> noConsole;   // substrings that must not appear
    std::vector<std::string> log;         // exact messages, in order
    std::vector<std::string> logContains; // substrings of messages, in order
    std::vector<std::string> noLog;       // substrings of messages
    std::map<std::string, int> logCount;  // exact message -> times written
    std::vector<std::string> messageBoxes; // substrings, in order
    std::vector<std::string> sounds;       // exact, in order
    std::vector<std::string> hostNotes;    // substrings, in order
    std::vector<std::string> noHostNotes;  // substrings; "" stands for any note
};

// Expectations attached to one frame.
struct FrameExpect {
    OutputExpect output;
    std::vector<ActorValueWrite> writes; // in order, as a subsequence
    bool noWrites = false;
    std::optional<std::uint32_t> sleep;
    std::map<std::string, double> values; // actor values and globals at the end of the frame
    std::optional<bool> shaderOn;         // is any effect shader on at the end of the frame
    std::optional<bool> scriptRunning;
    std::vector<FrameOutput> sequence;               // console lines and writes together, in order
    std::optional<std::set<std::string>> askedMenus; // exactly the menus asked of the game
    std::optional<std::set<int>> polledKeys;         // exactly the virtual keys passed to GetKeyState
    std::optional<bool> padPolled;                   // XInputGetState called at all
    int sourceLine = 0;
    std::string label; // the settings case a generated frame belongs to
};

struct Frame {
    FrameState state;
    std::vector<MenuEvent> events;
    std::optional<SettingsEdit> ini;
    std::vector<FrameExpect> expects;
};

struct RunExpect {
    OutputExpect output;             // over the whole run
    std::optional<std::string> load; // "true", "false", "rejected", "missing"
    std::vector<std::string> reject; // substrings of the host's reason
    std::optional<int> exitCode;
    std::optional<std::string> outcome;      // "completed", "exit", "crash", "hang"
    std::vector<std::string> stdoutContains; // in order
    std::vector<std::string> report;         // in order, in the fatal report's title and text
    std::vector<std::string> logFirst;       // the log's first messages, in place
    std::map<std::string, std::string> logLevels; // exact message -> the level name of its lines
    std::optional<std::vector<std::uint32_t>> queried;
    std::optional<int> listeners;
    std::optional<int> sinks;
    // What stands at the settings path after the run: "default" (the plugin's default file, byte
    // for byte), "unchanged" (what the scenario put there at start) or "none".
    std::optional<std::string> settingsFile;
    bool balancedStrings = false; // every game string made was released by the end
    std::optional<int> sleeps;    // Sleep calls by the plugin's worker over the whole run
    std::optional<VersionExpect> versionRecord;
};

// Another process standing for a Starfield that runs beside the run.
struct RunningGameSetup {
    bool holdsSections = false; // it holds the address library's sections under their real names
    int lookAt = 1;             // the frame on which a process started then looks those names up
};

struct Scenario {
    std::string name;
    std::string description;
    std::string sourcePath;
    Platform platform = Platform::MicrosoftStore;
    std::optional<std::string> ini; // settings file at start (`ini` or `ini_file`); nullopt = no file
    // Something else than a file at the settings path at start (`ini_start`).
    enum class IniStart { AsIni, Folder, Link, DanglingLink };
    IniStart iniStart = IniStart::AsIni;
    // Where those links lead, beside the settings path: the host makes them, the runner checks them.
    static constexpr const char* linkedIni = "Zephyrun-linked.ini";
    static constexpr const char* danglingTarget = "nothing.ini";
    int frameCount = 10;
    double timeoutSeconds = 10.0;
    bool strictConsole = false;
    bool stressMenuEvents = false;
    // The run ends this many frames after the companion script stopped (and after frame
    // `endNotBefore`), instead of at `frameCount`.
    std::optional<int> endAfterStop;
    int endNotBefore = 0;

    // Address library.
    LibraryFault fault = LibraryFault::None;
    std::uint64_t missingId = 0;

    // Host.
    std::set<std::uint32_t> withheld;
    std::set<std::uint32_t> newer;
    bool refuseListener = false;
    bool nullInterface = false; // SFSEPlugin_Load is handed a null load interface
    std::vector<std::uint32_t> messages{0};
    std::uint32_t pluginHandle = 7;

    // Game.
    std::set<std::string> globalsAbsent;
    std::set<std::string> globalsWrongType;
    float speedMult = 100.0f;
    float fallSpeedMult = 100.0f;
    float jumpMult = 1.0f;
    bool menuManagerMoves = false; // after every menu test the game holds its manager elsewhere

    std::optional<RunningGameSetup> runningGame;
    // Folders below the run folder, as UTF-8 text with "/" between names. A named game folder also
    // holds the game executable and the plugin, as a real installation does.
    std::string gameFolder = "game";
    std::string documentsFolder = "Documents";
    bool gameFolderNamed = false;
    bool logBlocked = false; // a file stands where the log's first folder (My Games) would be made
    bool pluginsReadOnly = false; // Data/SFSE/Plugins may not be written once the host has set it up

    std::vector<Frame> frames; // index = frame number, 0..frameCount
    RunExpect expect;

    // Set when the scenario needs data that is not there (the settings cases): it is not run.
    std::optional<std::string> skipped;
    int settingsCases = 0; // the number of cases spliced in
};

Scenario LoadScenarioFile(const std::string& path);
Scenario LoadScenarioText(const std::string& text, const std::string& sourceName);

// Every key the format allows, by the table that allows it ("[host]", "[[frame]]", ...), as the
// reader checks them: the reference in Simulator/README.md names each one (a unit test holds it).
struct TableKeys {
    std::string table;
    std::vector<std::string> keys;
};
std::vector<TableKeys> ScenarioKeys();

// Names used in scenarios.
std::optional<int> VirtualKeyFromName(const std::string& name);
std::string VirtualKeyName(int vk);
// The key as a player knows it ("the space bar", "the key F5 (the quick-save key)"), from the same table.
std::string PlayerKeyName(int vk);
std::optional<std::uint16_t> PadButtonFromName(const std::string& name);
std::string PadButtonsText(std::uint16_t buttons);
std::string MovementText(const Movement& movement);
std::string LibraryFaultName(LibraryFault fault);
std::optional<LibraryFault> LibraryFaultFromName(const std::string& name);

} // namespace Sim

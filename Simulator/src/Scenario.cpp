/*
 * Turns the TOML text of a simulator scenario into a checked Scenario, and converts keys, pad
 * buttons, movement and library faults between text and values. LoadScenarioFile and
 * LoadScenarioText parse the TOML and hand the tree to Parse, which walks it section by section
 * through one Reader; the Reader converts nodes and reports bad ones as ScenarioError with source
 * and line. The order inside Parse matters: the frame count and starting state come before the
 * settings cases, those before the frames, and the running game last of these, because ParseFrames
 * raises the frame count. ParseFrames spreads the sparse [[frame]] entries into one state and one
 * list of expectations per frame.
 */
#include "Scenario.h"

#include "Paths.h"
#include "VersionRecord.h"

#include "Toml.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace Sim {

namespace {

// One row of the key table below, read in both directions: VirtualKeyFromName searches by name,
// VirtualKeyName by code. Names are stored in upper case because the lookup raises its input
// first.
struct KeyName {
    const char* name;
    int code;
};

// The virtual-key names a scenario may hold; letters and digits are taken as they stand.
constexpr KeyName keyNames[] = {
    {"BACKSPACE", 0x08}, {"TAB", 0x09},      {"ENTER", 0x0D},    {"SHIFT", 0x10},  {"CTRL", 0x11},
    {"ALT", 0x12},       {"PAUSE", 0x13},    {"CAPSLOCK", 0x14}, {"ESC", 0x1B},    {"SPACE", 0x20},
    {"PAGEUP", 0x21},    {"PAGEDOWN", 0x22}, {"END", 0x23},      {"HOME", 0x24},   {"LEFT", 0x25},
    {"UP", 0x26},        {"RIGHT", 0x27},    {"DOWN", 0x28},     {"INSERT", 0x2D}, {"DELETE", 0x2E},
    {"LSHIFT", 0xA0},    {"RSHIFT", 0xA1},   {"LCTRL", 0xA2},    {"RCTRL", 0xA3},  {"LALT", 0xA4},
    {"RALT", 0xA5},      {"NUM0", 0x60},     {"NUM1", 0x61},     {"NUM2", 0x62},   {"NUM3", 0x63},
    {"NUM4", 0x64},      {"NUM5", 0x65},     {"NUM6", 0x66},     {"NUM7", 0x67},   {"NUM8", 0x68},
    {"NUM9", 0x69},
};

// One pad button and its bit. Each mask in the table has a single bit set, so buttons held
// together combine with OR and can be taken apart again.
struct ButtonName {
    const char* name;
    std::uint16_t mask;
};

// The order of the rows is the order in which PadButtonsText lists the buttons. Names must stay in
// upper case, as PadButtonFromName raises its input before comparing.
constexpr ButtonName buttonNames[] = {
    {"DPAD_UP", 0x0001}, {"DPAD_DOWN", 0x0002}, {"DPAD_LEFT", 0x0004}, {"DPAD_RIGHT", 0x0008},
    {"START", 0x0010},   {"BACK", 0x0020},      {"LS", 0x0040},        {"RS", 0x0080},
    {"LB", 0x0100},      {"RB", 0x0200},        {"A", 0x1000},         {"B", 0x2000},
    {"X", 0x4000},       {"Y", 0x8000},
};

// Ties the text of `fault` in [address_library] to its enum value.
struct FaultName {
    const char* name;
    LibraryFault fault;
};

// Serves both directions of the conversion and the list of choices in the "unknown fault" message.
// An enum value without a row here cannot be chosen by a scenario and prints as "?".
constexpr FaultName faultNames[] = {
    {"none", LibraryFault::None},
    {"missing-file", LibraryFault::MissingFile},
    {"other-platform-name", LibraryFault::OtherPlatformName},
    {"format-1", LibraryFault::Format1},
    {"wrong-version", LibraryFault::WrongVersion},
    {"truncated-header", LibraryFault::TruncatedHeader},
    {"truncated-records", LibraryFault::TruncatedRecords},
    {"bad-type", LibraryFault::BadType},
    {"missing-id", LibraryFault::MissingId},
    {"long-name", LibraryFault::LongName},
    {"huge-count", LibraryFault::HugeCount},
    {"scaled-zero-pointer", LibraryFault::ScaledZeroPointer},
    {"reused", LibraryFault::Reused},
    {"offset-outside-image", LibraryFault::OffsetOutsideImage},
    {"offset-near-top", LibraryFault::OffsetNearTop},
    {"offsets-zero", LibraryFault::OffsetsZero},
    {"duplicate-id", LibraryFault::DuplicateId},
    {"scaled-pointer-size-3", LibraryFault::ScaledPointer3},
    {"scaled-pointer-size-16", LibraryFault::ScaledPointer16},
    {"no-records", LibraryFault::NoRecords},
};

// Works on its own copy of the text, so callers keep the original spelling for their error
// messages.
std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for bytes above 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Typed access to TOML nodes for one source. Each getter either returns the converted value or
// throws through Fail, so the parsing functions need no error paths of their own.
class Reader {
  public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Builds "source:line: message", with the line on which the node begins, so callers should
    // pass the narrowest node at fault. As it never returns, the getters can end on it without a
    // return value.
    [[noreturn]] void Fail(const toml::node& node, const std::string& message) const {
        std::ostringstream text;
        text << source_ << ":" << node.source().begin.line << ": " << message;
        throw ScenarioError(text.str());
    }

    // Lets callers write the allowed keys as a braced list; the check itself is done by the
    // overload on vectors, which also serves the shared key lists for frames.
    void CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                   const std::string& where) const {
        CheckKeys(table, std::vector<const char*>(allowed), where);
    }

    // Rejects a table at the first key that is not allowed. A misspelled key therefore stops the
    // load instead of silently leaving a setting or an expectation out.
    void CheckKeys(const toml::table& table, const std::vector<const char*>& allowed,
                   const std::string& where) const {
        for (auto&& [key, node] : table) {
            std::string_view name = key.str();
            // Comparing a string_view with a const char* compares the characters, not the
            // pointers.
            bool known =
                std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; });
            if (!known) {
                Fail(node, "unknown key `" + std::string(name) + "` in " + where);
            }
        }
    }

    std::string String(const toml::node& node, const char* what) const {
        if (auto value = node.value<std::string>()) {
            return *value;
        }
        Fail(node, std::string(what) + " must be a string");
    }

    // Accepts a lone string as a list of one, so `hold = "W"` and `hold = ["W"]` give the same
    // result. An empty array gives an empty list, and an item that is not a string fails at its
    // own line.
    std::vector<std::string> Strings(const toml::node& node, const char* what) const {
        std::vector<std::string> result;
        if (node.is_string()) {
            result.push_back(*node.value<std::string>());
            return result;
        }
        const toml::array* array = node.as_array();
        if (!array) {
            Fail(node, std::string(what) + " must be a string or an array of strings");
        }
        for (auto&& item : *array) {
            result.push_back(String(item, what));
        }
        return result;
    }

    // value_exact does no conversion between TOML types, so a float such as 2.0 is refused rather
    // than turned into 2.
    std::int64_t Integer(const toml::node& node, const char* what) const {
        if (auto value = node.value_exact<std::int64_t>()) {
            return *value;
        }
        Fail(node, std::string(what) + " must be an integer");
    }

    // Takes a float, an integer widened to double, or the text "nan" in any case. The order tries
    // the plain number types before falling back to the text.
    double Number(const toml::node& node, const char* what) const {
        if (auto value = node.value_exact<double>()) {
            return *value;
        }
        if (auto value = node.value_exact<std::int64_t>()) {
            return static_cast<double>(*value);
        }
        if (auto text = node.value_exact<std::string>()) {
            if (Upper(*text) == "NAN") {
                return std::nan("");
            }
        }
        Fail(node, std::string(what) + " must be a number");
    }

    // Only a TOML boolean will do: 0, 1 and "true" as text are refused.
    bool Bool(const toml::node& node, const char* what) const {
        if (auto value = node.value_exact<bool>()) {
            return *value;
        }
        Fail(node, std::string(what) + " must be true or false");
    }

    // Unlike Strings, this wants an array even for a single number.
    std::vector<std::uint32_t> Unsigneds(const toml::node& node, const char* what) const {
        std::vector<std::uint32_t> result;
        const toml::array* array = node.as_array();
        if (!array) {
            Fail(node, std::string(what) + " must be an array of integers");
        }
        for (auto&& item : *array) {
            // The cast keeps the low 32 bits, so -1 is read as 0xFFFFFFFF.
            result.push_back(static_cast<std::uint32_t>(Integer(item, what)));
        }
        return result;
    }

    const std::string& Source() const { return source_; }

  private:
    // The path or name given to the loader. It begins each error message, and LoadSettingsCases
    // also takes the folder of the scenario from it.
    std::string source_;
};

// Shared by `hold` and `polled_keys`; `what` only changes the wording when the node has the wrong
// type. Names go through VirtualKeyFromName, so a hexadecimal code such as "0x1B" works as well as
// "ESC".
std::set<int> ParseKeys(const Reader& reader, const toml::node& node, const char* what = "hold") {
    std::set<int> keys;
    for (const auto& name : reader.Strings(node, what)) {
        auto code = VirtualKeyFromName(name);
        if (!code) {
            reader.Fail(node, "unknown key name `" + name + "`");
        }
        // The set drops repeats: "ESC" and "0x1B" together leave one entry, 0x1B.
        keys.insert(*code);
    }
    return keys;
}

// Collects the named buttons into one mask: ["A", "LB"] gives 0x1000 | 0x0100 = 0x1100. An empty
// array gives 0, which is how a scenario lets go of the buttons held before.
std::uint16_t ParseButtons(const Reader& reader, const toml::node& node) {
    std::uint16_t buttons = 0;
    for (const auto& name : reader.Strings(node, "pad")) {
        auto mask = PadButtonFromName(name);
        if (!mask) {
            reader.Fail(node, "unknown pad button `" + name + "`");
        }
        // OR promotes both operands to int, hence the cast back to 16 bits.
        buttons = static_cast<std::uint16_t>(buttons | *mask);
    }
    return buttons;
}

// Starts from a default Movement and switches on one flag per part, so "sprinting + airborne" sets
// two flags. The result replaces the former movement as a whole: flags not named are not taken
// over from the frame before.
Movement ParseMovement(const Reader& reader, const toml::node& node) {
    Movement movement;
    std::string text = reader.String(node, "movement");
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '+')) {
        // Trims spaces around the part. For a part of nothing but spaces the first erase removes
        // everything, and the next one gets npos + 1, which is 0, so the part ends up empty and is
        // refused below.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        // Sets no flag, so "standing" alone leaves the default, and "standing+walking" means the
        // same as "walking".
        if (part == "standing") {
        } else if (part == "walking") {
            movement.walking = true;
        } else if (part == "sprinting") {
            movement.sprinting = true;
        } else if (part == "sneaking") {
            movement.sneaking = true;
        } else if (part == "sliding") {
            movement.sliding = true;
        } else if (part == "airborne") {
            movement.airborne = true;
        } else {
            reader.Fail(node,
                        "unknown movement `" + part +
                            "` (standing, walking, sprinting, sneaking, sliding, airborne, joined by +)");
        }
    }
    return movement;
}

// Splits at the first space or equals sign. Both `SPEEDMULT 100.0` and `SPEEDMULT = 100.0` give
// the name SPEEDMULT and the value 100. The node is passed along only to place an error, since the
// text may be just a part of it, as in a `sequence` item.
ActorValueWrite ParseWriteText(const Reader& reader, const toml::node& node, const std::string& text) {
    ActorValueWrite write;
    auto split = text.find_first_of(" =");
    if (split == std::string::npos) {
        reader.Fail(node, "a write reads `NAME VALUE`, e.g. `SPEEDMULT 100.0`");
    }
    write.name = text.substr(0, split);
    // Skips the whole run of separators: in `SPEEDMULT = 100.0` the split is at 9 and the value
    // begins at 12. A name with nothing but separators after it is refused.
    auto valueAt = text.find_first_not_of(" =", split);
    if (valueAt == std::string::npos) {
        reader.Fail(node, "a write reads `NAME VALUE`, e.g. `SPEEDMULT 100.0`");
    }
    std::string value = text.substr(valueAt);
    // Handled before stod so that the spelling is accepted in any case, in step with
    // Reader::Number.
    if (Upper(value) == "NAN") {
        write.value = std::nan("");
    } else {
        // stod throws both for text that is no number and for a number out of range; either
        // becomes a ScenarioError that quotes the whole write.
        try {
            write.value = std::stod(value);
        } catch (const std::exception&) {
            reader.Fail(node, "cannot read the value of `" + text + "`");
        }
    }
    return write;
}

// Reads one expected write, given as a table `{ av = "SPEEDMULT", value = 100.0 }` or as the text
// form. Both keys of the table are required; the text form is left to ParseWriteText.
ActorValueWrite ParseWrite(const Reader& reader, const toml::node& node) {
    ActorValueWrite write;
    if (const toml::table* table = node.as_table()) {
        reader.CheckKeys(*table, {"av", "value"}, "a write");
        const toml::node* av = table->get("av");
        const toml::node* value = table->get("value");
        if (!av || !value) {
            reader.Fail(node, "a write table holds `av` and `value`");
        }
        write.name = reader.String(*av, "av");
        write.value = reader.Number(*value, "value");
        return write;
    }
    return ParseWriteText(reader, node, reader.String(node, "writes"));
}

// `{ "message" = 2 }`: how many times each exact message is written.
std::map<std::string, int> ParseCounts(const Reader& reader, const toml::node& node) {
    // The keys of this table are free text, the messages themselves, so there is no CheckKeys
    // here.
    const toml::table* table = node.as_table();
    if (!table) {
        reader.Fail(node, "log_count must be a table, e.g. { \"Jumped => true\" = 1 }");
    }
    std::map<std::string, int> counts;
    for (auto&& [key, value] : *table) {
        auto count = reader.Integer(value, "a count");
        // Zero is allowed and kept in the map, so a scenario can name a message together with a
        // count of none.
        if (count < 0) {
            reader.Fail(value, "a count is 0 or more");
        }
        counts[std::string(key.str())] = static_cast<int>(count);
    }
    return counts;
}

// `true` (none at all: the empty text, found in every line) or the substrings that must not appear.
std::vector<std::string> ParseNone(const Reader& reader, const toml::node& node, const char* what) {
    if (node.is_boolean()) {
        // `false` gives an empty list, which forbids nothing, and so has the same content as an
        // empty array.
        return reader.Bool(node, what) ? std::vector<std::string>{""} : std::vector<std::string>{};
    }
    return reader.Strings(node, what);
}

// The keys of a [[frame]] that set the state of the game, and those that expect something of it.
const std::vector<const char*> frameStateKeys = {"at",
                                                 "to",
                                                 "note",
                                                 "hold",
                                                 "pad",
                                                 "left_trigger",
                                                 "right_trigger",
                                                 "pad_connected",
                                                 "movement",
                                                 "set_globals",
                                                 "release_globals",
                                                 "menus",
                                                 "open",
                                                 "close",
                                                 "player",
                                                 "menu_manager",
                                                 "ini",
                                                 "ini_delete",
                                                 "ini_folder"};
// These keys are also the ones allowed in on_reload and after_reload of [settings_cases], which is
// why they are kept apart from the state keys. A new expectation needs its key here and its
// reading in ParseFrameExpect; without the first, CheckKeys refuses it.
const std::vector<const char*> frameExpectKeys = {"console",
                                                  "strict_console",
                                                  "console_contains",
                                                  "no_console",
                                                  "writes",
                                                  "no_writes",
                                                  "log",
                                                  "log_contains",
                                                  "no_log",
                                                  "sleep",
                                                  "values",
                                                  "messagebox",
                                                  "sound",
                                                  "shader",
                                                  "script",
                                                  "sequence",
                                                  "log_count",
                                                  "asked_menus",
                                                  "no_menus_asked",
                                                  "polled_keys",
                                                  "pad_polled",
                                                  "host_notes",
                                                  "no_host_notes"};

// Reads the expectations of one table; the caller has already checked its keys. ParseFrames calls
// it once for each frame an entry covers, so a range "3..5" yields three separate but equal
// results. The order of the steps matters where two keys touch the same field, as `console` with
// `no_console` and `asked_menus` with `no_menus_asked` do.
FrameExpect ParseFrameExpect(const Reader& reader, const toml::table& table) {
    FrameExpect expect;
    // Copies made for the frames of a range share this line, the one where their table begins.
    expect.sourceLine = static_cast<int>(table.source().begin.line);
    if (auto* node = table.get("console")) {
        expect.console = reader.Strings(*node, "console");
    }
    if (auto* node = table.get("strict_console")) {
        expect.strictConsole = reader.Bool(*node, "strict_console");
    }
    if (auto* node = table.get("console_contains")) {
        expect.consoleContains = reader.Strings(*node, "console_contains");
    }
    if (auto* node = table.get("no_console")) {
        // Two meanings under one key. `true` expects no console line at all, expressed as an empty
        // list checked strictly; as it is read after `console` and `strict_console`, it overrides
        // both. A string or an array lists texts instead, and `false` changes nothing.
        if (node->is_boolean()) {
            if (reader.Bool(*node, "no_console")) {
                expect.strictConsole = true;
                expect.console.clear();
            }
        } else {
            expect.noConsole = reader.Strings(*node, "no_console");
        }
    }
    if (auto* node = table.get("writes")) {
        // One write may stand alone, as text or as a table; several go in an array, which may mix
        // the two forms.
        if (const toml::array* array = node->as_array()) {
            for (auto&& item : *array) {
                expect.writes.push_back(ParseWrite(reader, item));
            }
        } else {
            expect.writes.push_back(ParseWrite(reader, *node));
        }
    }
    if (auto* node = table.get("no_writes")) {
        expect.noWrites = reader.Bool(*node, "no_writes");
    }
    if (auto* node = table.get("log")) {
        expect.log = reader.Strings(*node, "log");
    }
    if (auto* node = table.get("log_contains")) {
        expect.logContains = reader.Strings(*node, "log_contains");
    }
    if (auto* node = table.get("no_log")) {
        expect.noLog = reader.Strings(*node, "no_log");
    }
    if (auto* node = table.get("sleep")) {
        expect.sleep = static_cast<std::uint32_t>(reader.Integer(*node, "sleep"));
    }
    if (auto* node = table.get("values")) {
        const toml::table* values = node->as_table();
        if (!values) {
            reader.Fail(*node, "values must be a table, e.g. { SPEEDMULT = 100.0 }");
        }
        for (auto&& [key, value] : *values) {
            // Number is used so that "nan" can be expected as a value too.
            expect.values[std::string(key.str())] = reader.Number(value, "a value");
        }
    }
    if (auto* node = table.get("messagebox")) {
        expect.messageBoxes = reader.Strings(*node, "messagebox");
    }
    if (auto* node = table.get("sound")) {
        expect.sounds = reader.Strings(*node, "sound");
    }
    if (auto* node = table.get("shader")) {
        expect.shaderOn = reader.Bool(*node, "shader");
    }
    if (auto* node = table.get("script")) {
        expect.scriptRunning = reader.Bool(*node, "script");
    }
    // Holds console lines and writes in one list, so that their order relative to each other can
    // be expected, which the separate `console` and `writes` lists cannot express.
    if (auto* node = table.get("sequence")) {
        for (const auto& item : reader.Strings(*node, "sequence")) {
            FrameOutput output;
            if (item.rfind("console ", 0) == 0) {
                // 8 is the length of "console " with its space, as 6 is that of "write " below.
                // `write SPEEDMULT 100.0` thus hands `SPEEDMULT 100.0` to ParseWriteText.
                output.line = item.substr(8);
            } else if (item.rfind("write ", 0) == 0) {
                output.isWrite = true;
                output.write = ParseWriteText(reader, *node, item.substr(6));
            } else {
                reader.Fail(*node,
                            "a sequence item reads `console LINE` or `write NAME VALUE`, not `" + item + "`");
            }
            expect.sequence.push_back(std::move(output));
        }
    }
    if (auto* node = table.get("log_count")) {
        expect.logCount = ParseCounts(reader, *node);
    }
    if (auto* node = table.get("asked_menus")) {
        auto names = reader.Strings(*node, "asked_menus");
        // Order and repeats are dropped here: the expectation is about which menus were asked for,
        // not how often.
        expect.askedMenus = std::set<std::string>(names.begin(), names.end());
    }
    if (auto* node = table.get("no_menus_asked")) {
        // This must follow the reading of `asked_menus`. Naming menus beside `no_menus_asked` is
        // refused even if the latter is false, while `asked_menus = []` agrees with it and passes.
        if (expect.askedMenus && !expect.askedMenus->empty()) {
            reader.Fail(*node, "no_menus_asked contradicts asked_menus");
        }
        if (reader.Bool(*node, "no_menus_asked")) {
            // An empty set is not the same as none: the optional is filled, so the expectation
            // exists and names no menu. With `false` it stays as `asked_menus` left it.
            expect.askedMenus = std::set<std::string>();
        }
    }
    if (auto* node = table.get("polled_keys")) {
        expect.polledKeys = ParseKeys(reader, *node, "polled_keys");
    }
    if (auto* node = table.get("pad_polled")) {
        expect.padPolled = reader.Bool(*node, "pad_polled");
    }
    if (auto* node = table.get("host_notes")) {
        expect.hostNotes = reader.Strings(*node, "host_notes");
    }
    if (auto* node = table.get("no_host_notes")) {
        expect.noHostNotes = ParseNone(reader, *node, "no_host_notes");
    }
    return expect;
}

// Files fed one by one as the settings file, each read by a pause-menu opening. They are spliced in
// at frame `at`: case i opens the pause menu on frame at + 2i (the reload) and closes it on the next.
struct SettingsCases {
    // One settings file, read into memory when the scenario is loaded, so playing it does not
    // depend on the file still being there.
    struct Case {
        std::string path; // as listed
        std::string bytes;
    };
    // Number of the first spliced frame, counted in the frames the scenario itself declares,
    // before any shift.
    int at = 0;
    std::vector<Case> cases;
    FrameExpect onReload;
    FrameExpect afterReload;

    // Two frames per case, one to open the menu and one to close it: 3 cases take 6 frames.
    int Frames() const { return 2 * static_cast<int>(cases.size()); }
};

// Nothing when the list is not there: the scenario is then skipped, not failed.
std::optional<SettingsCases> LoadSettingsCases(const Reader& reader, const toml::node& node,
                                               const Scenario& scenario, std::string& missing) {
    // Works in two stages. First the table is checked in full, including both expectation tables,
    // and then the list is opened. A mistake in the table is therefore reported even where the
    // list is absent. A missing list fills `missing` and returns nothing, while a listed file that
    // cannot be read is an error.
    const toml::table* table = node.as_table();
    if (!table) {
        reader.Fail(node, "[settings_cases] is a table");
    }
    reader.CheckKeys(*table, {"list", "root", "select", "suffix", "at", "on_reload", "after_reload"},
                     "[settings_cases]");
    // Returns a reference into the table, so it stays valid as long as the parsed document does.
    // The error points at [settings_cases], as the absent key has no line.
    auto required = [&](const char* key) -> const toml::node& {
        const toml::node* value = table->get(key);
        if (!value) {
            reader.Fail(node, std::string("[settings_cases] needs `") + key + "`");
        }
        return *value;
    };
    // Paths are taken from the scenario file's own folder.
    fs::path here = PathOf(reader.Source()).parent_path();
    fs::path list = here / PathOf(reader.String(required("list"), "list"));
    // The listed names are looked up beside the list itself unless `root` says otherwise. Like
    // `list`, `root` is relative to the scenario's folder, not to the list's.
    fs::path root = list.parent_path();
    if (auto* n = table->get("root")) {
        root = here / PathOf(reader.String(*n, "root"));
    }
    // `select` and `suffix` narrow the list: a line is kept when it begins with the one and ends
    // with the other.
    std::string select = table->get("select") ? reader.String(*table->get("select"), "select") : "";
    std::string suffix = table->get("suffix") ? reader.String(*table->get("suffix"), "suffix") : "";
    SettingsCases result;
    const toml::node& at = required("at");
    result.at = static_cast<int>(reader.Integer(at, "at"));
    // Needs scenario.frameCount to be read already. With `frames = 10`, 11 is still allowed and
    // puts the cases behind the last frame, whereas frame 0 cannot be displaced.
    if (result.at < 1 || result.at > scenario.frameCount + 1) {
        reader.Fail(at, "the cases begin on a frame from 1 to `frames` + 1");
    }
    // Both tables are optional; without them `into` keeps its defaults. Only expectation keys are
    // allowed, since the state during these frames is driven by the cases.
    auto expectations = [&](const char* key, FrameExpect& into) {
        if (auto* n = table->get(key)) {
            const toml::table* t = n->as_table();
            if (!t) {
                reader.Fail(*n, std::string(key) + " is a table of frame expectations");
            }
            reader.CheckKeys(*t, frameExpectKeys, std::string("[settings_cases.") + key + "]");
            into = ParseFrameExpect(reader, *t);
        }
    };
    expectations("on_reload", result.onReload);
    expectations("after_reload", result.afterReload);

    // Opened in binary mode, so line ends are not translated on the way in; the trimming below
    // takes off the "\r" of a Windows line end.
    std::ifstream listing(list, std::ios::binary);
    if (!listing) {
        missing = "no settings cases at " + TextOf(list);
        return std::nullopt;
    }
    for (std::string line; std::getline(listing, line);) {
        // On a line of only blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // line is erased and then skipped as empty.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, line.find_first_not_of(" \t"));
        // The size is compared first because the subtraction below is unsigned and would wrap
        // around for a line shorter than the suffix.
        if (line.empty() || line.rfind(select, 0) != 0 || line.size() < suffix.size() ||
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        // Binary again, so that the bytes of the case reach the simulator unchanged, line ends and
        // odd characters included.
        std::ifstream file(root / PathOf(line), std::ios::binary);
        if (!file) {
            reader.Fail(node, "the listed case " + TextOf(root / PathOf(line)) + " cannot be read");
        }
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        result.cases.push_back({line, std::move(bytes)});
    }
    // A filter that matches nothing is an error, as the scenario would otherwise run without a
    // single case and seem to pass.
    if (result.cases.empty()) {
        reader.Fail(node, "the list " + TextOf(list) + " holds no case that begins with `" + select +
                              "` and ends with `" + suffix + "`");
    }
    return result;
}

// One [[frame]] table with its frame numbers worked out. Both ends are included, and after the
// shift in ParseFrames they count the spliced frames too.
struct Entry {
    int at = 0;
    int to = 0;
    // Tells a range from a single frame, even if both cover one frame: `at = 4` changes the state
    // from frame 4 on, while "4..4" puts it back on frame 5.
    bool ranged = false;
    // Not owned. It points into the parsed document, which has to outlive the entries.
    const toml::table* table = nullptr;
};

// Fills the frame numbers of an entry from `at` and `to`. The text "3..5" and the pair `at = 3`,
// `to = 5` give the same range. Checks against the length of the run are left to ParseFrames.
void ParseRange(const Reader& reader, const toml::table& table, Entry& entry) {
    const toml::node* at = table.get("at");
    if (!at) {
        reader.Fail(table, "every [[frame]] needs `at` (a frame number or a range \"3..5\")");
    }
    if (at->is_string()) {
        std::string text = *at->value<std::string>();
        auto dots = text.find("..");
        if (dots == std::string::npos) {
            reader.Fail(*at, "a range reads \"FIRST..LAST\"");
        }
        try {
            // stoi throws on a missing or unreadable number, so "3.." and "..5" end in the same
            // message as a text without dots.
            entry.at = std::stoi(text.substr(0, dots));
            entry.to = std::stoi(text.substr(dots + 2));
        } catch (const std::exception&) {
            reader.Fail(*at, "a range reads \"FIRST..LAST\"");
        }
        entry.ranged = true;
    } else {
        entry.at = static_cast<int>(reader.Integer(*at, "at"));
        entry.to = entry.at;
    }
    // Read last, so `to` also replaces the end of a range given as text, and turns a single frame
    // into a range.
    if (const toml::node* to = table.get("to")) {
        entry.to = static_cast<int>(reader.Integer(*to, "to"));
        entry.ranged = true;
    }
    // Frame 0 is allowed; only numbers below it and ranges that end before they begin are refused.
    if (entry.at < 0 || entry.to < entry.at) {
        reader.Fail(*at, "the frame range is empty or negative");
    }
}

// Runs in two passes. The first collects the entries, checks them and moves those behind the
// settings cases. The second walks the frames from 0 up with one running state: put back what
// ended, apply what begins, add the settings case, store a copy, then attach the expectations.
// State changes carry on to later frames; expectations hold only on the frames an entry covers.
void ParseFrames(const Reader& reader, const toml::table& root, Scenario& scenario, FrameState initial,
                 const SettingsCases* cases) {
    // Without cases nothing is shifted and the frames keep the numbers written in the scenario.
    int spliced = cases ? cases->Frames() : 0;
    std::vector<Entry> entries;
    if (const toml::node* frames = root.get("frame")) {
        const toml::array* array = frames->as_array();
        if (!array) {
            reader.Fail(*frames, "frames are written as [[frame]] tables");
        }
        for (auto&& item : *array) {
            const toml::table* table = item.as_table();
            if (!table) {
                reader.Fail(item, "frames are written as [[frame]] tables");
            }
            std::vector<const char*> allowed = frameStateKeys;
            allowed.insert(allowed.end(), frameExpectKeys.begin(), frameExpectKeys.end());
            reader.CheckKeys(*table, allowed, "[[frame]]");
            Entry entry;
            entry.table = table;
            ParseRange(reader, *table, entry);
            // Compared with the declared `frames`, since the count is raised only after this loop.
            // Scenarios thus keep their own numbering, whatever the number of cases.
            if (entry.to > scenario.frameCount) {
                reader.Fail(*table, "frame " + std::to_string(entry.to) + " lies beyond `frames = " +
                                        std::to_string(scenario.frameCount) + "`");
            }
            if (cases) {
                // Frames from the cases' first on are played after them.
                if (entry.at < cases->at && entry.to >= cases->at) {
                    // Refused because such a range would be torn apart. With cases at 5, "3..5"
                    // fails while "3..4" and "5..7" are fine.
                    reader.Fail(*table, "a range cannot reach across the settings cases (from frame " +
                                            std::to_string(cases->at) + ")");
                }
                if (entry.at >= cases->at) {
                    // With 3 cases at frame 5, frames 5 to 10 are spliced in, and an entry written
                    // for frame 5 is played on frame 5 + 6 = 11.
                    entry.at += spliced;
                    entry.to += spliced;
                }
            }
            entries.push_back(entry);
        }
    }
    // Entries that begin on the same frame keep their order in the file. Where two of them set the
    // same field, the later one in the file wins.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.at < b.at; });

    // From here on the count includes the spliced frames. The later check of `look_at` uses this
    // raised number.
    scenario.frameCount += spliced;
    scenario.settingsCases = cases ? static_cast<int>(cases->cases.size()) : 0;
    // One slot more than the count, because frame 0 is a frame of its own: `frames = 10` makes
    // slots 0 to 10.
    scenario.frames.assign(static_cast<std::size_t>(scenario.frameCount) + 1, Frame{});
    FrameState current = std::move(initial);
    // Steps that undo ranged entries, filed under the frame after the range. Steps filed beyond
    // the last frame are never reached, so a range may end with the run.
    std::multimap<int, std::function<void(FrameState&, Frame&)>> reverts;

    for (int f = 0; f <= scenario.frameCount; ++f) {
        Frame& frame = scenario.frames[static_cast<std::size_t>(f)];
        // Undoing comes before the frame's own entries. After a range "3..5", an entry at 6 thus
        // starts from the restored value and its change is not undone by the old range.
        auto [first, last] = reverts.equal_range(f);
        for (auto it = first; it != last; ++it) {
            it->second(current, frame);
        }
        for (const Entry& entry : entries) {
            if (entry.at != f) {
                continue;
            }
            const toml::table& t = *entry.table;
            // Ranges include their last frame, so "3..5" is put back on frame 6.
            int revertAt = entry.to + 1;
            // Each carried field: remember the value before the entry, to put back after a range.
            auto carry = [&](auto member, auto value) {
                // `member` is a pointer to a field of FrameState, so one lambda serves fields of
                // different types. The old value is a copy, taken before the field is written.
                auto before = current.*member;
                current.*member = value;
                if (entry.ranged) {
                    // Captured by value, because the step runs in a later turn of the loop, when
                    // the locals of this one are gone.
                    reverts.emplace(revertAt,
                                    [member, before](FrameState& s, Frame&) { s.*member = before; });
                }
            };
            if (auto* n = t.get("hold")) {
                carry(&FrameState::keys, ParseKeys(reader, *n));
            }
            // The pad keys are gathered in one copy of the current pad and carried once.
            // `left_trigger` alone therefore keeps the buttons held before, and the end of a range
            // restores the whole pad in one step.
            PadState pad = current.pad;
            bool padChanged = false;
            if (auto* n = t.get("pad")) {
                pad.buttons = ParseButtons(reader, *n);
                padChanged = true;
            }
            if (auto* n = t.get("left_trigger")) {
                // The cast keeps the low 8 bits, the full range of the field being 0 to 255.
                pad.leftTrigger = static_cast<std::uint8_t>(reader.Integer(*n, "left_trigger"));
                padChanged = true;
            }
            if (auto* n = t.get("right_trigger")) {
                pad.rightTrigger = static_cast<std::uint8_t>(reader.Integer(*n, "right_trigger"));
                padChanged = true;
            }
            if (auto* n = t.get("pad_connected")) {
                pad.connected = reader.Bool(*n, "pad_connected");
                padChanged = true;
            }
            if (padChanged) {
                carry(&FrameState::pad, pad);
            }
            if (auto* n = t.get("movement")) {
                carry(&FrameState::movement, ParseMovement(reader, *n));
            }
            if (auto* n = t.get("set_globals")) {
                const toml::table* globals = n->as_table();
                if (!globals) {
                    reader.Fail(*n, "set_globals must be a table, e.g. { SPWalkState = 10.0 }");
                }
                // The new overrides are merged into those already in force, so globals not named
                // here keep theirs.
                auto overrides = current.globalOverrides;
                for (auto&& [key, value] : *globals) {
                    overrides[std::string(key.str())] = static_cast<float>(reader.Number(value, "a global"));
                }
                carry(&FrameState::globalOverrides, overrides);
            }
            if (auto* n = t.get("release_globals")) {
                // Starts from the current overrides again, which by now include those of
                // `set_globals` in the same entry. A name without an override is passed over, as
                // erase ignores a missing key.
                auto overrides = current.globalOverrides;
                for (const auto& name : reader.Strings(*n, "release_globals")) {
                    overrides.erase(name);
                }
                carry(&FrameState::globalOverrides, overrides);
            }
            if (auto* n = t.get("player")) {
                carry(&FrameState::player, reader.Bool(*n, "player"));
            }
            if (auto* n = t.get("menu_manager")) {
                carry(&FrameState::menuManager, reader.Bool(*n, "menu_manager"));
            }
            // Replaces the whole set of open menus and adds no events, unlike `open` and `close`
            // below, which then change the set given here.
            if (auto* n = t.get("menus")) {
                auto names = reader.Strings(*n, "menus");
                carry(&FrameState::openMenus, std::set<std::string>(names.begin(), names.end()));
            }
            // Menus opened or closed by a ranged entry go back at the end of the range, with events.
            auto menuEvents = [&](const char* key, bool opening) {
                if (auto* n = t.get(key)) {
                    for (const auto& menu : reader.Strings(*n, key)) {
                        // The event belongs to this frame alone, while the change to openMenus
                        // lasts. A menu that is already open still gets its event.
                        frame.events.push_back({menu, opening});
                        if (opening) {
                            current.openMenus.insert(menu);
                        } else {
                            current.openMenus.erase(menu);
                        }
                        if (entry.ranged) {
                            // Undoes one menu rather than restoring the whole set, so menus
                            // changed by other entries meanwhile are left alone. For `open` on
                            // "3..5" this adds the closing event on frame 6.
                            reverts.emplace(revertAt, [menu, opening](FrameState& s, Frame& later) {
                                later.events.push_back({menu, !opening});
                                if (opening) {
                                    s.openMenus.erase(menu);
                                } else {
                                    s.openMenus.insert(menu);
                                }
                            });
                        }
                    }
                }
            };
            // Closing goes first, so a menu named under both keys gets a closing and then an
            // opening event, and is open in this frame's state.
            menuEvents("close", false);
            menuEvents("open", true);
            // An edit of the settings file belongs to the frame where the entry begins; it is
            // neither repeated nor undone over a range. A frame holds one edit, so of the three
            // keys the last one read below wins.
            if (auto* n = t.get("ini")) {
                frame.ini = SettingsEdit{SettingsEdit::Kind::Write, reader.String(*n, "ini"), {}};
            }
            if (auto* n = t.get("ini_delete")) {
                if (reader.Bool(*n, "ini_delete")) {
                    frame.ini = SettingsEdit{SettingsEdit::Kind::Delete, {}, {}};
                }
            }
            if (auto* n = t.get("ini_folder")) {
                if (reader.Bool(*n, "ini_folder")) {
                    frame.ini = SettingsEdit{SettingsEdit::Kind::Folder, {}, {}};
                }
            }
        }
        // Turns the frame into a case and a phase. With cases at 5, frame 5 has step 0 and opens
        // the menu for case 0, frame 6 has step 1 and closes it, and frame 7 has step 2, which is
        // case 1. No entry begins or is in force here, because of the shift and the refusal above;
        // the state they left does carry in.
        if (cases && f >= cases->at && f < cases->at + spliced) {
            int step = f - cases->at;
            const auto& c = cases->cases[static_cast<std::size_t>(step / 2)];
            bool reload = step % 2 == 0;
            if (reload) {
                // The new file is put in place on the same frame that opens the pause menu, so
                // that this opening reads it.
                frame.ini = SettingsEdit{SettingsEdit::Kind::Write, c.bytes, c.path};
                frame.events.push_back({"PauseMenu", true});
                current.openMenus.insert("PauseMenu");
            } else {
                frame.events.push_back({"PauseMenu", false});
                current.openMenus.erase("PauseMenu");
            }
            // A copy, because the two expectations are shared by the cases and each gets the path
            // of its own case as label.
            FrameExpect expect = reload ? cases->onReload : cases->afterReload;
            expect.label = c.path;
            frame.expects.push_back(std::move(expect));
        }
        // Stored after all changes, so the frame shows the state with its own entries applied and
        // ended ranges already put back.
        frame.state = current;
        // Both single frames and ranges are covered by this test, as a single frame has `to` equal
        // to `at`. Where entries overlap, the frame collects the expectations of each.
        for (const Entry& entry : entries) {
            if (entry.at <= f && f <= entry.to) {
                frame.expects.push_back(ParseFrameExpect(reader, *entry.table));
            }
        }
    }
}

// A packed version: the number itself, or its text "1.14.74.0".
std::uint32_t ParseVersion(const Reader& reader, const toml::node& node, const char* what) {
    // Text goes through ParsePackedVersion, and what that does not accept is refused with the text
    // quoted; there is no falling back to a number.
    if (auto text = node.value_exact<std::string>()) {
        if (auto packed = ParsePackedVersion(*text)) {
            return *packed;
        }
        reader.Fail(node, std::string(what) + ": `" + *text + "` is not a version MAJOR.MINOR.PATCH.BUILD");
    }
    auto value = reader.Integer(node, what);
    // TOML integers have 64 bits, so the range is checked before the cast: 4294967295 is the
    // largest number accepted.
    if (value < 0 || value > 0xFFFFFFFFLL) {
        reader.Fail(node, std::string(what) + " lies outside 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

// Fields left out of the table stay unset in the result, which keeps "not stated" apart from a
// stated zero or empty text.
VersionExpect ParseVersionExpect(const Reader& reader, const toml::node& node) {
    const toml::table* table = node.as_table();
    if (!table) {
        reader.Fail(node, "[expect.version_record] is a table");
    }
    reader.CheckKeys(*table,
                     {"layout", "plugin_version", "name", "author", "compatible", "address_independence",
                      "structure_independence", "minimum_host"},
                     "[expect.version_record]");
    VersionExpect expect;
    auto number = [&](const char* key, std::optional<std::uint32_t>& into, bool version) {
        if (auto* n = table->get(key)) {
            // ParseVersion would take text, so for plain numbers such as `layout` that has to be
            // ruled out first.
            if (!version && !n->is_integer()) {
                reader.Fail(*n, std::string(key) + " must be an integer");
            }
            into = ParseVersion(reader, *n, key);
        }
    };
    number("layout", expect.layout, false);
    number("plugin_version", expect.pluginVersion, true);
    number("address_independence", expect.addressIndependence, false);
    number("structure_independence", expect.structureIndependence, false);
    number("minimum_host", expect.minimumHost, true);
    if (auto* n = table->get("name")) {
        expect.name = reader.String(*n, "name");
    }
    if (auto* n = table->get("author")) {
        expect.author = reader.String(*n, "author");
    }
    if (auto* n = table->get("compatible")) {
        const toml::array* array = n->as_array();
        if (!array) {
            reader.Fail(*n, "compatible is an array of versions");
        }
        // Filled even for an empty array, so `compatible = []` states an empty list, while leaving
        // the key out states nothing.
        expect.compatible.emplace();
        for (auto&& item : *array) {
            expect.compatible->push_back(ParseVersion(reader, item, "compatible"));
        }
    }
    return expect;
}

// Reads what is expected of the run as a whole into an object that already exists; keys left out
// do not touch it. Some keys share their names with those of a [[frame]], but are read more
// narrowly in places: `no_console` is a list of texts here and does not take `true`.
void ParseExpect(const Reader& reader, const toml::table& table, RunExpect& expect) {
    reader.CheckKeys(table,
                     {"load",       "reject",           "exit_code",      "outcome",    "stdout",
                      "log",        "log_contains",     "no_log",         "console",    "console_contains",
                      "no_console", "messagebox",       "sound",          "queried",    "listeners",
                      "sinks",      "balanced_strings", "log_first",      "log_count",  "sleeps",
                      "host_notes", "no_host_notes",    "version_record", "log_levels", "report"},
                     "[expect]");
    if (auto* n = table.get("load")) {
        if (n->is_boolean()) {
            // Stored as text, so one field can hold the two boolean outcomes and the two named
            // ones. `load = true` and `load = "true"` end up the same.
            expect.load = reader.Bool(*n, "load") ? "true" : "false";
        } else {
            expect.load = reader.String(*n, "load");
            if (*expect.load != "rejected" && *expect.load != "missing" && *expect.load != "true" &&
                *expect.load != "false") {
                reader.Fail(*n, "load is true, false, \"rejected\" or \"missing\"");
            }
        }
    }
    if (auto* n = table.get("reject")) {
        expect.reject = reader.Strings(*n, "reject");
    }
    if (auto* n = table.get("exit_code")) {
        expect.exitCode = static_cast<int>(reader.Integer(*n, "exit_code"));
    }
    if (auto* n = table.get("outcome")) {
        expect.outcome = reader.String(*n, "outcome");
    }
    if (auto* n = table.get("stdout")) {
        expect.stdoutContains = reader.Strings(*n, "stdout");
    }
    if (auto* n = table.get("report")) {
        expect.report = reader.Strings(*n, "report");
    }
    if (auto* n = table.get("log")) {
        expect.log = reader.Strings(*n, "log");
    }
    if (auto* n = table.get("log_contains")) {
        expect.logContains = reader.Strings(*n, "log_contains");
    }
    if (auto* n = table.get("no_log")) {
        expect.noLog = reader.Strings(*n, "no_log");
    }
    if (auto* n = table.get("console")) {
        expect.console = reader.Strings(*n, "console");
    }
    if (auto* n = table.get("console_contains")) {
        expect.consoleContains = reader.Strings(*n, "console_contains");
    }
    if (auto* n = table.get("no_console")) {
        expect.noConsole = reader.Strings(*n, "no_console");
    }
    if (auto* n = table.get("messagebox")) {
        expect.messageBoxes = reader.Strings(*n, "messagebox");
    }
    if (auto* n = table.get("sound")) {
        expect.sounds = reader.Strings(*n, "sound");
    }
    if (auto* n = table.get("queried")) {
        expect.queried = reader.Unsigneds(*n, "queried");
    }
    if (auto* n = table.get("listeners")) {
        expect.listeners = static_cast<int>(reader.Integer(*n, "listeners"));
    }
    if (auto* n = table.get("sinks")) {
        expect.sinks = static_cast<int>(reader.Integer(*n, "sinks"));
    }
    if (auto* n = table.get("balanced_strings")) {
        expect.balancedStrings = reader.Bool(*n, "balanced_strings");
    }
    if (auto* n = table.get("log_first")) {
        expect.logFirst = reader.Strings(*n, "log_first");
    }
    if (auto* n = table.get("log_count")) {
        // Same form as in a frame, here as a count for the whole run.
        expect.logCount = ParseCounts(reader, *n);
    }
    if (auto* n = table.get("log_levels")) {
        const toml::table* levels = n->as_table();
        if (!levels) {
            reader.Fail(*n, "log_levels must be a table, e.g. { \"Zephyrun v10000 loaded\" = \"info\" }");
        }
        // The keys are the log messages themselves, so they are not checked against a list.
        for (auto&& [key, value] : *levels) {
            expect.logLevels[std::string(key.str())] = reader.String(value, "a level name");
        }
    }
    if (auto* n = table.get("sleeps")) {
        expect.sleeps = static_cast<int>(reader.Integer(*n, "sleeps"));
    }
    if (auto* n = table.get("host_notes")) {
        expect.hostNotes = reader.Strings(*n, "host_notes");
    }
    if (auto* n = table.get("no_host_notes")) {
        expect.noHostNotes = ParseNone(reader, *n, "no_host_notes");
    }
    if (auto* n = table.get("version_record")) {
        expect.versionRecord = ParseVersionExpect(reader, *n);
    }
}

// Without the section scenario.runningGame is left as it is. This has to run after ParseFrames, so
// that `look_at` can name any frame actually played, spliced ones included.
void ParseRunningGame(const Reader& reader, const toml::table& root, Scenario& scenario) {
    auto* n = root.get("running_game");
    if (!n) {
        return;
    }
    const toml::table* t = n->as_table();
    if (!t) {
        reader.Fail(*n, "[running_game] is a table");
    }
    reader.CheckKeys(*t, {"holds_sections", "look_at"}, "[running_game]");
    RunningGameSetup game;
    if (auto* v = t->get("holds_sections")) {
        game.holdsSections = reader.Bool(*v, "holds_sections");
    }
    if (auto* v = t->get("look_at")) {
        game.lookAt = static_cast<int>(reader.Integer(*v, "look_at"));
        // Frame 0 exists but cannot be chosen.
        if (game.lookAt < 1 || game.lookAt > scenario.frameCount) {
            reader.Fail(*v, "look_at is a frame of the run, from 1 to `frames`");
        }
    }
    // Covers a `look_at` that was left out: the default is then held against the length of the
    // run, which the check above did not do.
    if (game.lookAt > scenario.frameCount) {
        reader.Fail(*n, "a running game needs a frame to look on: `frames` is at least 1");
    }
    scenario.runningGame = game;
}

// [folders]: where below the run folder the game folder and the Documents folder lie.
void ParseFolders(Reader& reader, const toml::table& root, Scenario& scenario) {
    // Without the section the default folders of the scenario remain. The Reader is used as
    // elsewhere; only the scenario is changed.
    const toml::node* node = root.get("folders");
    if (!node) {
        return;
    }
    const toml::table* t = node->as_table();
    if (!t) {
        reader.Fail(*node, "[folders] is a table");
    }
    reader.CheckKeys(*t, {"game", "documents", "log_blocked"}, "[folders]");
    // Returns whether the key was given, and leaves the default in `into` if it was not. The
    // caller can thus tell a folder named on purpose from the default.
    auto folder = [&](const char* key, std::string& into) {
        const toml::node* n = t->get(key);
        if (!n) {
            return false;
        }
        into = reader.String(*n, key);
        // Names joined by "/", staying below the run folder.
        std::size_t start = 0;
        for (;;) {
            std::size_t end = into.find('/', start);
            // Cuts out one name at a time: "a/b" gives "a" with the slash at 1, then "b" from 2 to
            // the end.
            std::string name = into.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // An empty name comes from a leading, doubled or trailing slash. Together with "..",
            // the backslash and the colon this rules out absolute paths, drive letters and ways
            // up, so the folder stays below the run folder.
            if (name.empty() || name == "." || name == ".." ||
                name.find_first_of("\\:") != std::string::npos) {
                reader.Fail(*n, std::string(key) + " is a relative folder: names joined by '/', none empty, "
                                                   "'.' or '..', without '\\' or ':'");
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return true;
    };
    // Only the game folder records that it was named; for the Documents folder the result is not
    // needed.
    scenario.gameFolderNamed = folder("game", scenario.gameFolder);
    folder("documents", scenario.documentsFolder);
    if (const toml::node* n = t->get("log_blocked")) {
        scenario.logBlocked = reader.Bool(*n, "log_blocked");
    }
    // Compared after both are read, so a named folder that equals the other's default is caught as
    // well.
    if (scenario.gameFolder == scenario.documentsFolder) {
        reader.Fail(*node, "the game folder and the Documents folder are two folders");
    }
}

// Builds the scenario from a parsed document. `source` is used in messages and as the base for
// relative paths. Any failure throws, so a caller never gets a half-read scenario.
Scenario Parse(const toml::table& root, const std::string& source) {
    Reader reader(source);
    reader.CheckKeys(root,
                     {"name", "description", "platform", "ini", "frames", "timeout", "strict_console",
                      "stress_menu_events", "address_library", "host", "game", "frame", "expect",
                      "settings_cases", "running_game", "folders"},
                     "the scenario header");
    Scenario scenario;
    scenario.sourcePath = source;
    if (auto* n = root.get("name")) {
        scenario.name = reader.String(*n, "name");
    } else {
        reader.Fail(root, "a scenario needs a `name`");
    }
    // The cast keeps isalnum defined for bytes above 127, which occur in UTF-8 text.
    for (char c : scenario.name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
            reader.Fail(*root.get("name"), "a name holds only letters, digits, '-', '_' and '.'");
        }
    }
    if (auto* n = root.get("description")) {
        scenario.description = reader.String(*n, "description");
    }
    if (auto* n = root.get("platform")) {
        std::string platform = reader.String(*n, "platform");
        // The platform names are matched exactly, upper and lower case included.
        if (platform == "Steam") {
            scenario.platform = Platform::Steam;
        } else if (platform == "Microsoft Store") {
            scenario.platform = Platform::MicrosoftStore;
        } else {
            reader.Fail(*n, "platform is \"Steam\" or \"Microsoft Store\"");
        }
    }
    if (auto* n = root.get("ini")) {
        scenario.ini = reader.String(*n, "ini");
    }
    if (auto* n = root.get("frames")) {
        scenario.frameCount = static_cast<int>(reader.Integer(*n, "frames"));
        // The upper bound limits memory too, since ParseFrames makes a full state for each frame.
        if (scenario.frameCount < 0 || scenario.frameCount > 100000) {
            reader.Fail(*n, "frames lies between 0 and 100000");
        }
    }
    if (auto* n = root.get("timeout")) {
        scenario.timeoutSeconds = reader.Number(*n, "timeout");
    }
    if (auto* n = root.get("strict_console")) {
        scenario.strictConsole = reader.Bool(*n, "strict_console");
    }
    if (auto* n = root.get("stress_menu_events")) {
        scenario.stressMenuEvents = reader.Bool(*n, "stress_menu_events");
    }
    ParseFolders(reader, root, scenario);
    if (auto* n = root.get("address_library")) {
        const toml::table* t = n->as_table();
        if (!t) {
            reader.Fail(*n, "[address_library] is a table");
        }
        reader.CheckKeys(*t, {"fault", "missing_id"}, "[address_library]");
        if (auto* f = t->get("fault")) {
            auto fault = LibraryFaultFromName(reader.String(*f, "fault"));
            if (!fault) {
                std::string names;
                // The choices come from the table, so the message stays complete when a fault is
                // added.
                for (const auto& entry : faultNames) {
                    names += std::string(names.empty() ? "" : ", ") + entry.name;
                }
                reader.Fail(*f, "unknown fault; one of: " + names);
            }
            scenario.fault = *fault;
        }
        if (auto* m = t->get("missing_id")) {
            scenario.missingId = static_cast<std::uint64_t>(reader.Integer(*m, "missing_id"));
        }
        // Checked after both keys are read, so their order in the file does not matter. Zero
        // counts as not given.
        if (scenario.fault == LibraryFault::MissingId && scenario.missingId == 0) {
            reader.Fail(*n, "fault \"missing-id\" needs `missing_id`");
        }
    }
    if (auto* n = root.get("host")) {
        const toml::table* t = n->as_table();
        if (!t) {
            reader.Fail(*n, "[host] is a table");
        }
        reader.CheckKeys(
            *t, {"withhold", "newer", "refuse_listener", "null_interface", "messages", "plugin_handle"},
            "[host]");
        if (auto* v = t->get("withhold")) {
            for (auto id : reader.Unsigneds(*v, "withhold")) {
                scenario.withheld.insert(id);
            }
        }
        if (auto* v = t->get("newer")) {
            for (auto id : reader.Unsigneds(*v, "newer")) {
                scenario.newer.insert(id);
            }
        }
        if (auto* v = t->get("refuse_listener")) {
            scenario.refuseListener = reader.Bool(*v, "refuse_listener");
        }
        if (auto* v = t->get("null_interface")) {
            scenario.nullInterface = reader.Bool(*v, "null_interface");
        }
        if (auto* v = t->get("messages")) {
            scenario.messages = reader.Unsigneds(*v, "messages");
        }
        if (auto* v = t->get("plugin_handle")) {
            scenario.pluginHandle = static_cast<std::uint32_t>(reader.Integer(*v, "plugin_handle"));
        }
    }
    FrameState initial;
    // The starting state has this one menu open unless [game] says otherwise.
    initial.openMenus = {"HUDMenu"};
    if (auto* n = root.get("game")) {
        const toml::table* t = n->as_table();
        if (!t) {
            reader.Fail(*n, "[game] is a table");
        }
        reader.CheckKeys(*t,
                         {"player", "menu_manager", "menus_open", "globals_absent", "globals_wrong_type",
                          "speedmult", "fallspeedmult", "jump_mult", "menu_manager_moves"},
                         "[game]");
        if (auto* v = t->get("menu_manager_moves")) {
            // Stored in the scenario rather than in the starting state, so no frame can change it
            // later; `player` and `menu_manager` below can be changed by frames.
            scenario.menuManagerMoves = reader.Bool(*v, "menu_manager_moves");
        }
        if (auto* v = t->get("player")) {
            initial.player = reader.Bool(*v, "player");
        }
        if (auto* v = t->get("menu_manager")) {
            initial.menuManager = reader.Bool(*v, "menu_manager");
        }
        if (auto* v = t->get("menus_open")) {
            auto names = reader.Strings(*v, "menus_open");
            // Replaces the default set, so a scenario that wants the HUD beside another menu has
            // to list both.
            initial.openMenus = std::set<std::string>(names.begin(), names.end());
        }
        if (auto* v = t->get("globals_absent")) {
            for (const auto& name : reader.Strings(*v, "globals_absent")) {
                scenario.globalsAbsent.insert(name);
            }
        }
        if (auto* v = t->get("globals_wrong_type")) {
            for (const auto& name : reader.Strings(*v, "globals_wrong_type")) {
                scenario.globalsWrongType.insert(name);
            }
        }
        if (auto* v = t->get("speedmult")) {
            scenario.speedMult = static_cast<float>(reader.Number(*v, "speedmult"));
        }
        if (auto* v = t->get("fallspeedmult")) {
            scenario.fallSpeedMult = static_cast<float>(reader.Number(*v, "fallspeedmult"));
        }
        if (auto* v = t->get("jump_mult")) {
            scenario.jumpMult = static_cast<float>(reader.Number(*v, "jump_mult"));
        }
    }
    std::optional<SettingsCases> cases;
    if (auto* n = root.get("settings_cases")) {
        std::string missing;
        cases = LoadSettingsCases(reader, *n, scenario, missing);
        if (!cases) {
            // The scenario is still read to the end, without spliced frames, so mistakes in the
            // rest of the file are found even when it will be skipped.
            scenario.skipped = missing;
        }
    }
    // Passes a pointer to the cases or null; ParseFrames copies what it needs, so nothing refers
    // to them after it returns.
    ParseFrames(reader, root, scenario, initial, cases ? &*cases : nullptr);
    ParseRunningGame(reader, root, scenario);
    if (auto* n = root.get("expect")) {
        const toml::table* t = n->as_table();
        if (!t) {
            reader.Fail(*n, "[expect] is a table");
        }
        ParseExpect(reader, *t, scenario.expect);
    }
    return scenario;
}

} // namespace

// Loads a scenario from disk. The path serves as the source name too, so messages show it and the
// settings cases are found relative to its folder. An unreadable file gives a ScenarioError
// without a line number.
Scenario LoadScenarioFile(const std::string& path) {
    try {
        // Read here rather than by toml::parse_file, whose narrow path is taken in the ANSI code page.
        std::ifstream file(PathOf(path), std::ios::binary);
        if (!file) {
            throw ScenarioError(path + ": cannot be read");
        }
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        toml::table root = toml::parse(text, path);
        // The document lives until Parse returns, which the entries of ParseFrames rely on, as
        // they point into it.
        return Parse(root, path);
    } catch (const toml::parse_error& error) {
        std::ostringstream text;
        text << path << ":" << error.source().begin.line << ": " << error.description();
        throw ScenarioError(text.str());
    }
}

// The same as loading a file, but for text already in memory. `sourceName` need not exist as a
// file, yet relative paths of [settings_cases] are still taken from its folder.
Scenario LoadScenarioText(const std::string& text, const std::string& sourceName) {
    try {
        toml::table root = toml::parse(text, sourceName);
        return Parse(root, sourceName);
    } catch (const toml::parse_error& error) {
        std::ostringstream message;
        message << sourceName << ":" << error.source().begin.line << ": " << error.description();
        throw ScenarioError(message.str());
    }
}

// Tries four forms in turn: a single letter or digit, a function key, a hexadecimal code, then the
// table. Case does not matter. Returns nothing for an unknown name and leaves the error to the
// caller, who knows the line.
std::optional<int> VirtualKeyFromName(const std::string& name) {
    std::string upper = Upper(name);
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        // On Windows the virtual-key codes of letters and digits equal their upper-case ASCII
        // codes, so "w" gives 0x57. A lone "F" ends here as the letter and never reaches the
        // function keys.
        return upper[0];
    }
    if (upper.size() >= 2 && upper[0] == 'F' && std::all_of(upper.begin() + 1, upper.end(), ::isdigit)) {
        int number = std::stoi(upper.substr(1));
        if (number >= 1 && number <= 24) {
            // F1 is 0x70, so F5 gives 0x6F + 5 = 0x74. Numbers outside 1 to 24 fall through and
            // are not found in the table.
            return 0x6F + number;
        }
    }
    // The prefix is compared in upper case because the text was raised: "0x1b" arrives as "0X1B"
    // and gives 27.
    if (upper.rfind("0X", 0) == 0 && upper.size() > 2) {
        try {
            int code = std::stoi(upper.substr(2), nullptr, 16);
            // Codes run from 1 to 255, so "0x100" is refused.
            if (code > 0 && code < 256) {
                return code;
            }
        } catch (const std::exception&) {
        }
        // Text that begins like a hexadecimal code is settled here, whether stoi threw or the code
        // was out of range; the table is not asked.
        return std::nullopt;
    }
    for (const auto& key : keyNames) {
        if (upper == key.name) {
            return key.code;
        }
    }
    return std::nullopt;
}

// The reverse of VirtualKeyFromName, in a form that it reads back: 0x74 gives "F5", and 0x5B,
// which has no name here, gives "0x5B".
std::string VirtualKeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return std::string(1, static_cast<char>(vk));
    }
    // F1 to F24: 0x87 - 0x6F = 24.
    if (vk >= 0x70 && vk <= 0x87) {
        return "F" + std::to_string(vk - 0x6F);
    }
    for (const auto& key : keyNames) {
        if (key.code == vk) {
            return key.name;
        }
    }
    char text[8];
    // snprintf keeps within the buffer; codes up to 255 need four characters and the closing zero.
    std::snprintf(text, sizeof text, "0x%02X", vk);
    return text;
}

// Ignores case like the key names do, and returns nothing for an unknown button so that the caller
// can report it.
std::optional<std::uint16_t> PadButtonFromName(const std::string& name) {
    std::string upper = Upper(name);
    for (const auto& button : buttonNames) {
        if (upper == button.name) {
            return button.mask;
        }
    }
    return std::nullopt;
}

// Joins the names of the set bits in table order: 0x1001 gives "DPAD_UP+A". Bits without a name
// are left out, and 0 gives an empty text.
std::string PadButtonsText(std::uint16_t buttons) {
    std::string text;
    for (const auto& button : buttonNames) {
        if (buttons & button.mask) {
            text += (text.empty() ? "" : "+") + std::string(button.name);
        }
    }
    return text;
}

// Writes the flags in the "+" form that ParseMovement reads, in a fixed order, so equal movements
// give equal texts.
std::string MovementText(const Movement& movement) {
    std::string text;
    auto add = [&](bool on, const char* name) {
        if (on) {
            text += (text.empty() ? "" : "+") + std::string(name);
        }
    };
    add(movement.walking, "walking");
    add(movement.sprinting, "sprinting");
    add(movement.sneaking, "sneaking");
    add(movement.sliding, "sliding");
    add(movement.airborne, "airborne");
    // No flag set reads as "standing", the word that sets none when parsed.
    return text.empty() ? "standing" : text;
}

// Gives the spelling used in scenario files, so a printed fault can be copied back into one. A
// value without a row gives "?".
std::string LibraryFaultName(LibraryFault fault) {
    for (const auto& entry : faultNames) {
        if (entry.fault == fault) {
            return entry.name;
        }
    }
    return "?";
}

// Compares exactly, unlike the key and button names: "Missing-File" is not found. Returns nothing
// then, and Parse lists the valid names.
std::optional<LibraryFault> LibraryFaultFromName(const std::string& name) {
    for (const auto& entry : faultNames) {
        if (name == entry.name) {
            return entry.fault;
        }
    }
    return std::nullopt;
}

} // namespace Sim

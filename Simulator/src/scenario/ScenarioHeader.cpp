// The scenario's header and the host around the plugin: the header's own keys, [folders],
// [address_library], [host] and [running_game].
#include "Os.h"
#include "Paths.h"
#include "ScenarioParsing.h"
#include "Text.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Sim::ScenarioParsing {

// Reads the parts of a scenario that are settled apart from its frame entries and stores them in
// the shared Scenario. ParseHeader takes keys straight from the root, while the other entry points
// each take one optional table, check its key names and return without a change when it is absent.
// Bad input goes to Fail along with the node it came from. Order counts: within ParseHeader `ini`
// is read before the keys that are checked against it, and ParseRunningGame compares with
// `frameCount`, so ParseHeader has to run before it.
const std::vector<const char*> foldersKeys = {"game",        "documents",        "game_padding",
                                              "documents_padding", "log_blocked", "plugins_read_only"};
const std::vector<const char*> addressLibraryKeys = {"fault", "missing_id"};
const std::vector<const char*> hostKeys = {"withhold", "newer", "refuse_listener", "null_interface", "messages",
                                           "plugin_handle"};
const std::vector<const char*> runningGameKeys = {"holds_sections", "look_at"};

namespace {

void ParseName(const Reader& reader, const toml::table& root, Scenario& scenario) {
    const toml::node* n = root.get("name");
    if (!n) {
        reader.Fail(root, "a scenario needs a `name`");
    }
    scenario.name = reader.String(*n, "name");
    for (char c : scenario.name) {
        // isalnum is undefined for negative values, and the bytes of a non-ASCII letter are
        // negative where char is signed, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
            reader.Fail(*n, "a name holds only letters, digits, '-', '_' and '.'");
        }
    }
}

void ParsePlatform(const Reader& reader, const toml::node& node, Scenario& scenario) {
    std::string platform = reader.String(node, "platform");
    // The comparison is exact, so `steam` in lower case is refused.
    if (platform == "Steam") {
        scenario.platform = Platform::Steam;
    } else if (platform == "Microsoft Store") {
        scenario.platform = Platform::MicrosoftStore;
    } else {
        reader.Fail(node, "platform is \"Steam\" or \"Microsoft Store\"");
    }
}

// The builds the scenario runs on; on any other it is skipped, saying so.
void ParseBuilds(const Reader& reader, const toml::node& node, Scenario& scenario) {
    const std::vector<std::string> builds = reader.Strings(node, "builds");
    bool here = false;
    std::string listed;
    for (const auto& build : builds) {
        if (build != "windows" && build != "native") {
            reader.Fail(node, "builds are \"windows\" and \"native\"");
        }
        // The loop goes on after a match, so that every name is still checked and `listed` is
        // complete.
        here = here || build == Os::BuildName();
        // Puts the separator before each name but the first: `windows`, then `windows, native`.
        listed += (listed.empty() ? "" : ", ") + build;
    }
    if (builds.empty()) {
        // Without this an empty list would match no build, and the scenario would be skipped
        // everywhere with no build named in the reason.
        reader.Fail(node, "builds names at least one build");
    }
    if (!here) {
        // Not a failure: the scenario only carries the reason, for example `it runs on the native
        // build only`.
        scenario.skipped = "it runs on the " + listed + " build only";
    }
}

// The settings file at start read byte for byte from a file beside the scenario: a TOML text can
// carry only UTF-8, and a player's file may be UTF-16 or in an ANSI code page.
void ParseIniFile(const Reader& reader, const toml::node& node, Scenario& scenario) {
    // Relies on ParseHeader having read `ini` already; read later, it would slip past this check.
    if (scenario.ini) {
        reader.Fail(node, "a scenario names its settings file by `ini` or by `ini_file`, not both");
    }
    // Taken relative to the scenario's own folder, not to the working folder.
    const fs::path path = PathOf(reader.Source()).parent_path() / PathOf(reader.String(node, "ini_file"));
    auto bytes = Text::ReadFileStart(path, Text::settingsFileReadBytes);
    if (!bytes) {
        reader.Fail(node, "the settings file " + TextOf(path) + " cannot be read");
    }
    scenario.ini = std::move(*bytes);
}

void ParseFrameCount(const Reader& reader, const toml::node& node, Scenario& scenario) {
    scenario.frameCount = static_cast<int>(reader.Integer(node, "frames"));
    // 0 is allowed here; it is a [running_game] table that asks for at least one frame.
    if (scenario.frameCount < 0 || scenario.frameCount > 100000) {
        reader.Fail(node, "frames lies between 0 and 100000");
    }
}

// A folder below the run folder: names joined by "/", none leaving it.
void CheckRelativeFolder(const Reader& reader, const toml::node& node, const char* key,
                         const std::string& folder) {
    // Walks the text name by name: `a/../b` gives `a`, then `..`, and fails there. A leading or
    // doubled `/` shows up as an empty name, so the same test refuses absolute paths and an empty
    // text, and the ban on `:` refuses a drive such as `C:`.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = folder.find('/', start);
        // The last name has no `/` after it; `end` is then npos and substr takes the rest.
        std::string name = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string::npos) {
            reader.Fail(node, std::string(key) + " is a relative folder: names joined by '/', none empty, "
                                                 "'.' or '..', without '\\' or ':'");
        }
        if (end == std::string::npos) {
            return;
        }
        // After a trailing `/` this equals the length of the text, where substr still gives an
        // empty string instead of throwing, and the empty name is refused.
        start = end + 1;
    }
}

// Returns whether the key was there. If it was not, `into` keeps the value it came with.
bool ParseFolder(const Reader& reader, const toml::table& folders, const char* key, std::string& into) {
    const toml::node* n = folders.get(key);
    if (!n) {
        return false;
    }
    into = reader.String(*n, key);
    CheckRelativeFolder(reader, *n, key, into);
    return true;
}

// Folders of 200 characters each (with the separator after it) put in before the folder's last
// name, at least `length` characters in all: a path far longer than any one name may be.
void PadFolder(const Reader& reader, const toml::table& folders, const char* key, std::string& folder) {
    const toml::node* n = folders.get(key);
    if (!n) {
        return;
    }
    const std::int64_t length = reader.Integer(*n, key);
    if (length < 1 || length > 40000) {
        reader.Fail(*n, std::string(key) + " lies between 1 and 40000");
    }
    std::string padding;
    // Adds whole folders until the length is reached, which rounds it up to a multiple of 200: a
    // length of 450 gives 3 folders, 600 characters. The limit of 40000 means at most 200 folders.
    for (int index = 0; static_cast<std::int64_t>(padding.size()) < length; ++index) {
        std::string name = "padding-" + std::to_string(index) + "-";
        // The index keeps the names distinct. The subtraction cannot go below zero, since the
        // longest prefix, `padding-199-`, has 12 characters.
        padding += name + std::string(199 - name.size(), 'x') + "/";
    }
    const std::size_t last = folder.rfind('/');
    // The padding ends in `/`, so it fits right before the last name: `a/b` becomes `a/`, the
    // padding, then `b`. A folder of one name gets it at the front.
    folder.insert(last == std::string::npos ? 0 : last + 1, padding);
}

void ParseFault(const Reader& reader, const toml::node& node, Scenario& scenario) {
    // The lookup is exact, letter case included, and the message below lists the names from the
    // table it searches.
    auto fault = LibraryFaultFromName(reader.String(node, "fault"));
    if (!fault) {
        reader.Fail(node, "unknown fault; one of: " + LibraryFaultNames());
    }
    scenario.fault = *fault;
}

// `ini_start`: "folder", "link" (a link to a file holding `ini`) or "dangling_link" at the path.
void ParseIniStart(const Reader& reader, const toml::node& node, Scenario& scenario) {
    const std::string kind = reader.String(node, "ini_start");
    if (kind == "folder") {
        scenario.iniStart = Scenario::IniStart::Folder;
    } else if (kind == "link") {
        scenario.iniStart = Scenario::IniStart::Link;
    } else if (kind == "dangling_link") {
        scenario.iniStart = Scenario::IniStart::DanglingLink;
    } else {
        reader.Fail(node, "ini_start is \"folder\", \"link\" or \"dangling_link\"");
    }
    // Needs both `ini` and `ini_file` to have been read, since either one fills `scenario.ini`. A
    // link without a text passes here.
    if (scenario.iniStart != Scenario::IniStart::Link && scenario.ini) {
        reader.Fail(node, "only a link has a file text (`ini`) at start");
    }
}

} // namespace

void ParseHeader(const Reader& reader, const toml::table& root, Scenario& scenario) {
    ParseName(reader, root, scenario);
    reader.Read(root, "description", scenario.description);
    if (auto* n = root.get("platform")) {
        ParsePlatform(reader, *n, scenario);
    }
    reader.Read(root, "ini", scenario.ini);
    if (auto* n = root.get("ini_file")) {
        ParseIniFile(reader, *n, scenario);
    }
    if (auto* n = root.get("ini_start")) {
        ParseIniStart(reader, *n, scenario);
    }
    if (auto* n = root.get("frames")) {
        ParseFrameCount(reader, *n, scenario);
    }
    reader.Read(root, "end_after_stop", scenario.endAfterStop);
    reader.Read(root, "end_not_before", scenario.endNotBefore);
    reader.Read(root, "timeout", scenario.timeoutSeconds);
    reader.Read(root, "strict_console", scenario.strictConsole);
    reader.Read(root, "stress_menu_events", scenario.stressMenuEvents);
    if (auto* n = root.get("builds")) {
        // A build that does not match only sets `skipped`, and it does so after the keys above are
        // read, so a mistake in them is reported on either build.
        ParseBuilds(reader, *n, scenario);
    }
}

// [folders]: where below the run folder the game folder and the Documents folder lie.
void ParseFolders(const Reader& reader, const toml::table& root, Scenario& scenario) {
    const toml::node* node = root.get("folders");
    if (!node) {
        return;
    }
    const toml::table& t = reader.Table(*node, "[folders] is a table");
    reader.CheckKeys(t, foldersKeys, "[folders]");
    // Kept because the text alone cannot tell a folder the scenario named from the default one.
    scenario.gameFolderNamed = ParseFolder(reader, t, "game", scenario.gameFolder);
    ParseFolder(reader, t, "documents", scenario.documentsFolder);
    // Only the game folder has this rule; `documents_padding` without `documents` lengthens the
    // default folder.
    if (t.contains("game_padding") && !scenario.gameFolderNamed) {
        reader.Fail(*node, "game_padding lengthens a game folder named by `game`");
    }
    // Padding is put in after the names have passed CheckRelativeFolder and before the comparison
    // below, which has to see the final texts.
    PadFolder(reader, t, "game_padding", scenario.gameFolder);
    PadFolder(reader, t, "documents_padding", scenario.documentsFolder);
    reader.Read(t, "log_blocked", scenario.logBlocked);
    reader.Read(t, "plugins_read_only", scenario.pluginsReadOnly);
    // Defaults take part too: naming one folder can make it equal to the other's default.
    if (scenario.gameFolder == scenario.documentsFolder) {
        reader.Fail(*node, "the game folder and the Documents folder are two folders");
    }
}

void ParseAddressLibrary(const Reader& reader, const toml::table& root, Scenario& scenario) {
    const toml::node* n = root.get("address_library");
    if (!n) {
        return;
    }
    const toml::table& t = reader.Table(*n, "[address_library] is a table");
    reader.CheckKeys(t, addressLibraryKeys, "[address_library]");
    if (auto* f = t.get("fault")) {
        ParseFault(reader, *f, scenario);
    }
    reader.Read(t, "missing_id", scenario.missingId);
    // An id of 0 counts as not given. The reverse is accepted: `missing_id` may stand without this
    // fault.
    if (scenario.fault == LibraryFault::MissingId && scenario.missingId == 0) {
        reader.Fail(*n, "fault \"missing-id\" needs `missing_id`");
    }
}

void ParseHost(const Reader& reader, const toml::table& root, Scenario& scenario) {
    const toml::node* n = root.get("host");
    if (!n) {
        return;
    }
    const toml::table& t = reader.Table(*n, "[host] is a table");
    reader.CheckKeys(t, hostKeys, "[host]");
    // The values of this table are stored as read; nothing here compares them with one another.
    reader.Read(t, "withhold", scenario.withheld);
    reader.Read(t, "newer", scenario.newer);
    reader.Read(t, "refuse_listener", scenario.refuseListener);
    reader.Read(t, "null_interface", scenario.nullInterface);
    reader.Read(t, "messages", scenario.messages);
    reader.Read(t, "plugin_handle", scenario.pluginHandle);
}

void ParseRunningGame(const Reader& reader, const toml::table& root, Scenario& scenario) {
    auto* n = root.get("running_game");
    if (!n) {
        return;
    }
    const toml::table& t = reader.Table(*n, "[running_game] is a table");
    reader.CheckKeys(t, runningGameKeys, "[running_game]");
    // Filled on the side and stored once the checks are done. An empty [running_game] table still
    // sets `runningGame`.
    RunningGameSetup game;
    reader.Read(t, "holds_sections", game.holdsSections);
    if (auto* v = t.get("look_at")) {
        game.lookAt = static_cast<int>(reader.Integer(*v, "look_at"));
        // Frames count from 1: with `frames` at 10, a `look_at` of 10 is accepted, while 0 and 11
        // are refused.
        if (game.lookAt < 1 || game.lookAt > scenario.frameCount) {
            reader.Fail(*v, "look_at is a frame of the run, from 1 to `frames`");
        }
    }
    // Catches a table without `look_at`, where the check above did not run and the default of
    // `lookAt` may lie past the last frame.
    if (game.lookAt > scenario.frameCount) {
        reader.Fail(*n, "a running game needs a frame to look on: `frames` is at least 1");
    }
    scenario.runningGame = game;
}

} // namespace Sim::ScenarioParsing

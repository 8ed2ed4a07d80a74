// [settings_cases]: files fed one by one as the settings file, spliced into the frames.
#include "Paths.h"
#include "ScenarioParsing.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Sim::ScenarioParsing {

// `list` and `at` are required; the others may be left out.
const std::vector<const char*> settingsCasesKeys = {"list", "root", "select", "suffix", "at", "on_reload",
                                                    "after_reload"};

namespace {

// Where the list and its cases are, and which of the listed files are taken.
struct Listing {
    fs::path list;
    fs::path root;
    std::string select;
    std::string suffix;

    bool Takes(const std::string& line) const {
        // rfind from position 0 can match only at the start, so it tests the prefix. The size test
        // must come before the subtraction, which is unsigned and would wrap for a line shorter
        // than the suffix. With select `a/` and suffix `.toml`, `a/x.toml` is taken and `b/x.toml`
        // is not.
        return !line.empty() && line.rfind(select, 0) == 0 && line.size() >= suffix.size() &&
               line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
};

const toml::node& Required(const Reader& reader, const toml::node& node, const toml::table& table,
                           const char* key) {
    const toml::node* value = table.get(key);
    if (!value) {
        // A missing key has no line of its own, so the error points at the [settings_cases] table.
        reader.Fail(node, std::string("[settings_cases] needs `") + key + "`");
    }
    return *value;
}

// Paths are taken from the scenario file's own folder.
Listing ParseListing(const Reader& reader, const toml::node& node, const toml::table& table) {
    fs::path here = PathOf(reader.Source()).parent_path();
    Listing listing;
    listing.list = here / PathOf(reader.String(Required(reader, node, table, "list"), "list"));
    // Without `root` the cases are looked up beside the list: for a scenario in `s` and the list
    // `cases/all.txt`, that is `s/cases`. A given `root` starts again from the scenario's folder,
    // not from the list's.
    listing.root = listing.list.parent_path();
    if (auto* n = table.get("root")) {
        listing.root = here / PathOf(reader.String(*n, "root"));
    }
    listing.select = table.get("select") ? reader.String(*table.get("select"), "select") : "";
    listing.suffix = table.get("suffix") ? reader.String(*table.get("suffix"), "suffix") : "";
    return listing;
}

void ParseFirstFrame(const Reader& reader, const toml::node& node, const toml::table& table,
                     const Scenario& scenario, SettingsCases& cases) {
    const toml::node& at = Required(reader, node, table, "at");
    cases.at = static_cast<int>(reader.Integer(at, "at"));
    // scenario.frameCount must be set before this runs. With 10 frames `at` may be 1 to 11, where
    // 11 puts the cases after the last frame.
    if (cases.at < 1 || cases.at > scenario.frameCount + 1) {
        reader.Fail(at, "the cases begin on a frame from 1 to `frames` + 1");
    }
}

void ParseCaseExpect(const Reader& reader, const toml::table& table, const char* key, FrameExpect& into) {
    if (auto* n = table.get(key)) {
        const toml::table& t = reader.Table(*n, std::string(key) + " is a table of frame expectations");
        // The same keys and the same parser as for a [[frame]], so whatever a frame can expect
        // works here too.
        reader.CheckKeys(t, FrameExpectKeys(), std::string("[settings_cases.") + key + "]");
        into = ParseFrameExpect(reader, t);
    }
}

// False when the list is not there.
bool ReadCases(const Reader& reader, const toml::node& node, const Listing& listing, SettingsCases& cases) {
    // Opened as binary, so a Windows line ending leaves a `\r` on each line, which the trim below
    // removes.
    std::ifstream file(listing.list, std::ios::binary);
    if (!file) {
        return false;
    }
    for (std::string line; std::getline(file, line);) {
        // On a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased and Takes then refuses it.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        line.erase(0, line.find_first_not_of(" \t"));
        if (!listing.Takes(line)) {
            continue;
        }
        std::ifstream bytes(listing.root / PathOf(line), std::ios::binary);
        if (!bytes) {
            // A missing list only skips the scenario, but a list that names an unreadable file is
            // an error.
            reader.Fail(node, "the listed case " + TextOf(listing.root / PathOf(line)) + " cannot be read");
        }
        // The bytes are kept exactly as they are in the file, line endings included. A file listed
        // twice becomes two cases.
        cases.cases.push_back(
            {line, std::string((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>())});
    }
    // Without this a wrong `select` or `suffix` would give a run that tests no case and still
    // passes this point.
    if (cases.cases.empty()) {
        reader.Fail(node, "the list " + TextOf(listing.list) + " holds no case that begins with `" +
                              listing.select + "` and ends with `" + listing.suffix + "`");
    }
    return true;
}

} // namespace

// Nothing when the list is not there: the scenario is then skipped, not failed.
std::optional<SettingsCases> ParseSettingsCases(const Reader& reader, const toml::table& root,
                                                Scenario& scenario) {
    const toml::node* node = root.get("settings_cases");
    if (!node) {
        return std::nullopt;
    }
    const toml::table& table = reader.Table(*node, "[settings_cases] is a table");
    reader.CheckKeys(table, settingsCasesKeys, "[settings_cases]");
    Listing listing = ParseListing(reader, *node, table);
    SettingsCases cases;
    // The table is checked in full before the list is opened, so mistakes in it are reported even
    // where the list is absent.
    ParseFirstFrame(reader, *node, table, scenario, cases);
    ParseCaseExpect(reader, table, "on_reload", cases.onReload);
    ParseCaseExpect(reader, table, "after_reload", cases.afterReload);
    if (!ReadCases(reader, *node, listing, cases)) {
        // The caller gets nullopt here just as when there is no table; `skipped` is what tells the
        // two apart.
        scenario.skipped = "no settings cases at " + TextOf(listing.list);
        return std::nullopt;
    }
    return cases;
}

// Case i: on frame at + 2i its bytes are written and the pause menu opens; on the next it closes.
void PlaySettingsCase(const SettingsCases& cases, int f, Timeline& timeline, Frame& frame) {
    // Two frames for each case. With `at` = 5 and two cases, frames 5 and 6 play case 0 and frames
    // 7 and 8 play case 1; frames 4 and 9 are left alone.
    if (f < cases.at || f >= cases.at + cases.Frames()) {
        return;
    }
    int step = f - cases.at;
    const auto& c = cases.cases[static_cast<std::size_t>(step / 2)];
    bool reload = step % 2 == 0;
    if (reload) {
        frame.ini = SettingsEdit{SettingsEdit::Kind::Write, c.bytes, c.path};
        frame.events.push_back({"PauseMenu", true});
        // The event belongs to this frame alone, while the timeline's state carries over, so the
        // open menu must be erased again on the next step.
        timeline.current.openMenus.insert("PauseMenu");
    } else {
        frame.events.push_back({"PauseMenu", false});
        timeline.current.openMenus.erase("PauseMenu");
    }
    // A copy, because the two expectations are shared by all cases and each needs its own label.
    // It is added to whatever the frame already expects.
    FrameExpect expect = reload ? cases.onReload : cases.afterReload;
    expect.label = c.path;
    frame.expects.push_back(std::move(expect));
}

} // namespace Sim::ScenarioParsing

// The [[frame]] timeline: each entry's frames, the settings cases spliced in, and per frame the
// state carried forward, what the entries set and what they expect.
#include "ScenarioParsing.h"

#include <algorithm>

namespace Sim::ScenarioParsing {

namespace {

// `at` (a frame, or a range "3..5") and `to`.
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
    if (const toml::node* to = table.get("to")) {
        entry.to = static_cast<int>(reader.Integer(*to, "to"));
        entry.ranged = true;
    }
    if (entry.at < 0 || entry.to < entry.at) {
        reader.Fail(*at, "the frame range is empty or negative");
    }
}

// Frames from the cases' first on are played after them.
void PlaceAfterCases(const Reader& reader, const toml::table& table, const SettingsCases& cases,
                     Entry& entry) {
    if (entry.at < cases.at && entry.to >= cases.at) {
        reader.Fail(table, "a range cannot reach across the settings cases (from frame " +
                               std::to_string(cases.at) + ")");
    }
    if (entry.at >= cases.at) {
        entry.at += cases.Frames();
        entry.to += cases.Frames();
    }
}

Entry ParseEntry(const Reader& reader, const toml::node& item, const Scenario& scenario,
                 const SettingsCases* cases) {
    const toml::table* table = item.as_table();
    if (!table) {
        reader.Fail(item, "frames are written as [[frame]] tables");
    }
    std::vector<const char*> allowed = frameStateKeys;
    allowed.insert(allowed.end(), FrameExpectKeys().begin(), FrameExpectKeys().end());
    reader.CheckKeys(*table, allowed, "[[frame]]");
    Entry entry;
    entry.table = table;
    ParseRange(reader, *table, entry);
    if (entry.to > scenario.frameCount) {
        reader.Fail(*table, "frame " + std::to_string(entry.to) +
                                " lies beyond `frames = " + std::to_string(scenario.frameCount) + "`");
    }
    if (cases) {
        PlaceAfterCases(reader, *table, *cases, entry);
    }
    return entry;
}

// The entries in the order they begin.
std::vector<Entry> ParseEntries(const Reader& reader, const toml::table& root, const Scenario& scenario,
                                const SettingsCases* cases) {
    std::vector<Entry> entries;
    if (const toml::node* frames = root.get("frame")) {
        const toml::array* array = frames->as_array();
        if (!array) {
            reader.Fail(*frames, "frames are written as [[frame]] tables");
        }
        for (auto&& item : *array) {
            entries.push_back(ParseEntry(reader, item, scenario, cases));
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.at < b.at; });
    return entries;
}

void PlayFrame(const Reader& reader, const std::vector<Entry>& entries, const SettingsCases* cases, int f,
               Timeline& timeline, Frame& frame) {
    auto [first, last] = timeline.reverts.equal_range(f);
    for (auto it = first; it != last; ++it) {
        it->second(timeline.current, frame);
    }
    for (const Entry& entry : entries) {
        if (entry.at == f) {
            ApplyFrameState(reader, entry, timeline, frame);
        }
    }
    if (cases) {
        PlaySettingsCase(*cases, f, timeline, frame);
    }
    frame.state = timeline.current;
    for (const Entry& entry : entries) {
        if (entry.at <= f && f <= entry.to) {
            frame.expects.push_back(ParseFrameExpect(reader, *entry.table));
        }
    }
}

} // namespace

void ParseFrames(const Reader& reader, const toml::table& root, Scenario& scenario, FrameState initial,
                 const SettingsCases* cases) {
    std::vector<Entry> entries = ParseEntries(reader, root, scenario, cases);
    scenario.frameCount += cases ? cases->Frames() : 0;
    scenario.settingsCases = cases ? static_cast<int>(cases->cases.size()) : 0;
    scenario.frames.assign(static_cast<std::size_t>(scenario.frameCount) + 1, Frame{});
    Timeline timeline{std::move(initial), {}};
    for (int f = 0; f <= scenario.frameCount; ++f) {
        PlayFrame(reader, entries, cases, f, timeline, scenario.frames[static_cast<std::size_t>(f)]);
    }
}

} // namespace Sim::ScenarioParsing

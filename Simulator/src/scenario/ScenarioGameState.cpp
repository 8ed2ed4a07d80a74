// The game's state: [game] at the start, and the keys of a [[frame]] that change it (carried forward,
// and put back after the entry's range).
#include "ScenarioParsing.h"

#include <optional>
#include <sstream>
#include <utility>

namespace Sim::ScenarioParsing {

// Turns the [game] table into the state a scenario starts with, and the state keys of a frame
// entry into changes on a timeline. ApplyFrameState wraps its arguments in a Step and hands it to
// one small function per group of keys. Those write to `timeline.current`, which outlives the
// call, while menu events and settings edits go on the one Frame given. For a ranged entry,
// carried changes also file a closure in `timeline.reverts` under the first frame after the range,
// to undo them there. The order of the calls decides the result when one entry names several keys
// that touch the same state.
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
                                                 "ini_folder",
                                                 "ini_fifo",
                                                 "ini_just_saved",
                                                 "ini_settled",
                                                 "ini_held"};

// The names ParseGame hands to CheckKeys. A key that ParseGame learns to read needs its name here
// as well.
const std::vector<const char*> gameKeys = {"player",        "menu_manager", "menus_open", "globals_absent",
                                           "globals_wrong_type", "speedmult", "fallspeedmult", "jump_mult",
                                           "menu_manager_moves", "ini_held"};

namespace {

// ORs the masks of the named buttons together, so order and repeats make no difference: `A` and
// `DPAD_UP` give 0x1000 | 0x0001 = 0x1001. An empty list gives 0, no button down.
std::uint16_t ParseButtons(const Reader& reader, const toml::node& node) {
    std::uint16_t buttons = 0;
    for (const auto& name : reader.Strings(node, "pad")) {
        auto mask = PadButtonFromName(name);
        if (!mask) {
            // `*mask` is read below without another check, so this code counts on Fail not coming
            // back.
            reader.Fail(node, "unknown pad button `" + name + "`");
        }
        buttons = static_cast<std::uint16_t>(buttons | *mask);
    }
    return buttons;
}

// Splits the text at `+` and sets one flag per part, so several can hold at once. An empty text
// has no parts and leaves the default Movement, but an empty part in the middle, as in
// `walking++sneaking`, matches no name and fails.
Movement ParseMovement(const Reader& reader, const toml::node& node) {
    Movement movement;
    std::string text = reader.String(node, "movement");
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '+')) {
        // Trims blanks, so `sprinting + sneaking` works. For a part of blanks alone npos clears
        // the whole part; on the next line npos + 1 wraps to 0, and erasing from 0 is allowed on
        // an empty string.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        // Sets no flag, since standing is the absence of the others: `standing+walking` means the
        // same as `walking`.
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

// One [[frame]] entry on its first frame.
struct Step {
    // A Step owns nothing and lives for one ApplyFrameState call, so a closure kept in
    // `timeline.reverts` must copy what it needs and never capture the Step.
    const Reader& reader;
    const Entry& entry;
    const toml::table& table;
    Timeline& timeline;
    Frame& frame;

    FrameState& Current() { return timeline.current; }

    // A field set from this frame on, until a later frame changes it; a ranged entry puts it back
    // after its range.
    template <typename Member, typename Value> void Carry(Member member, Value value) {
        if (entry.ranged) {
            // Both ends of the range count, hence the + 1: `at` 10 and `to` 14 make 5 frames, and
            // the revert is filed under 10 + 5 = 15.
            HoldFor(member, std::move(value), entry.to - entry.at + 1);
        } else {
            timeline.current.*member = std::move(value);
        }
    }

    // A field set for `frames` frames from this one, then put back as it was before: a key that
    // holds a state for a while, ranged entry or not, is one call of this.
    template <typename Member, typename Value> void HoldFor(Member member, Value value, int frames) {
        // Copied before the write below, or the revert would put back the new value. It is the
        // whole field, so a change another entry makes to the same field during the hold is
        // overwritten when the hold ends.
        auto before = timeline.current.*member;
        timeline.current.*member = std::move(value);
        timeline.reverts.emplace(entry.at + frames, [member, before](FrameState& s, Frame&) { s.*member = before; });
    }
};

void HeldKeys(Step& step) {
    if (auto* n = step.table.get("hold")) {
        // Assigns the whole field, so a key held before and not named here is no longer held.
        step.Carry(&FrameState::keys, ParseKeys(step.reader, *n));
    }
}

void Pad(Step& step) {
    const toml::table& t = step.table;
    // Without this return an entry with none of the four keys would still carry the pad, and a
    // ranged one would file a revert that undoes pad changes made by other entries inside its
    // range.
    if (!t.contains("pad") && !t.contains("left_trigger") && !t.contains("right_trigger") &&
        !t.contains("pad_connected")) {
        return;
    }
    // The four keys share one field, so they are gathered on a copy and carried once. Starting
    // from the current pad keeps the buttons down when an entry gives only `left_trigger`.
    PadState pad = step.Current().pad;
    if (auto* n = t.get("pad")) {
        // The list is the full set of pressed buttons: one left out of it is released.
        pad.buttons = ParseButtons(step.reader, *n);
    }
    step.reader.Read(t, "left_trigger", pad.leftTrigger);
    step.reader.Read(t, "right_trigger", pad.rightTrigger);
    step.reader.Read(t, "pad_connected", pad.connected);
    step.Carry(&FrameState::pad, pad);
}

void PlayerMovement(Step& step) {
    if (auto* n = step.table.get("movement")) {
        step.Carry(&FrameState::movement, ParseMovement(step.reader, *n));
    }
}

// A global's override set (a number) or released (nothing), from this frame on; a ranged entry puts
// back only the globals it named after its range, so that another entry's change of another global
// inside the range stands.
void ChangeGlobal(Step& step, const std::string& name, std::optional<float> value) {
    auto& overrides = step.Current().globalOverrides;
    if (step.entry.ranged) {
        // Looked up before the change below. Nothing found means there was no override, and the
        // revert must then erase the name instead of storing some number for it.
        const auto found = overrides.find(name);
        const std::optional<float> before = found == overrides.end() ? std::nullopt : std::optional<float>(found->second);
        // The same frame HoldFor would use: for `at` 20 and `to` 29 it is 30.
        step.timeline.reverts.emplace(step.entry.to + 1, [name, before](FrameState& state, Frame&) {
            if (before) {
                state.globalOverrides[name] = *before;
            } else {
                state.globalOverrides.erase(name);
            }
        });
    }
    if (value) {
        overrides[name] = *value;
    } else {
        overrides.erase(name);
    }
}

void SetGlobals(Step& step) {
    if (auto* n = step.table.get("set_globals")) {
        const toml::table& globals =
            step.reader.Table(*n, "set_globals must be a table, e.g. { SPWalkState = 10.0 }");
        for (auto&& [key, value] : globals) {
            ChangeGlobal(step, std::string(key.str()), static_cast<float>(step.reader.Number(value, "a global")));
        }
    }
}

void ReleaseGlobals(Step& step) {
    if (auto* n = step.table.get("release_globals")) {
        for (const auto& name : step.reader.Strings(*n, "release_globals")) {
            // No value means release: the override is erased, and a name that has none stays
            // without one.
            ChangeGlobal(step, name, std::nullopt);
        }
    }
}

void GameObjects(Step& step) {
    if (auto* n = step.table.get("player")) {
        step.Carry(&FrameState::player, step.reader.Bool(*n, "player"));
    }
    if (auto* n = step.table.get("menu_manager")) {
        step.Carry(&FrameState::menuManager, step.reader.Bool(*n, "menu_manager"));
    }
}

void OpenMenusWithoutEvents(Step& step) {
    if (auto* n = step.table.get("menus")) {
        auto names = step.reader.Strings(*n, "menus");
        // Replaces the whole set, so an empty list leaves no menu open, and a ranged entry later
        // restores the whole earlier set.
        step.Carry(&FrameState::openMenus, std::set<std::string>(names.begin(), names.end()));
    }
}

// Menus opened or closed by a ranged entry go back at the end of the range, with events.
void MenuEvents(Step& step, const char* key, bool opening) {
    auto* n = step.table.get(key);
    if (!n) {
        return;
    }
    for (const auto& menu : step.reader.Strings(*n, key)) {
        // The event is added whether or not the set already held the menu; only the set ignores a
        // repeat.
        step.frame.events.push_back({menu, opening});
        if (opening) {
            step.Current().openMenus.insert(menu);
        } else {
            step.Current().openMenus.erase(menu);
        }
        if (step.entry.ranged) {
            // The opposite event goes on the frame the revert is given, not on `step.frame`, where
            // the entry starts.
            step.timeline.reverts.emplace(step.entry.to + 1, [menu, opening](FrameState& s, Frame& later) {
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

// What stands at the settings path from this frame on.
void SettingsFile(Step& step) {
    // A Frame has room for one settings edit, so these keys replace one another in the order
    // below: `ini` together with `ini_delete = true` ends as a Delete. The edits are not put back
    // after a range.
    if (auto* n = step.table.get("ini")) {
        step.frame.ini = SettingsEdit{SettingsEdit::Kind::Write, step.reader.String(*n, "ini"), {}};
    }
    if (auto* n = step.table.get("ini_delete")) {
        // A value of false leaves the edit as it stands; the folder, fifo and settled keys work
        // the same way.
        if (step.reader.Bool(*n, "ini_delete")) {
            step.frame.ini = SettingsEdit{SettingsEdit::Kind::Delete, {}, {}};
        }
    }
    if (auto* n = step.table.get("ini_folder")) {
        if (step.reader.Bool(*n, "ini_folder")) {
            step.frame.ini = SettingsEdit{SettingsEdit::Kind::Folder, {}, {}};
        }
    }
    if (auto* n = step.table.get("ini_fifo")) {
        if (step.reader.Bool(*n, "ini_fifo")) {
            step.frame.ini = SettingsEdit{SettingsEdit::Kind::Fifo, {}, {}};
        }
    }
    if (auto* n = step.table.get("ini_just_saved")) {
        // Has to come after `ini` is read. A delete, folder or fifo key set to true in the same
        // entry has replaced the Write by now, so it leads to this failure too.
        if (!step.frame.ini || step.frame.ini->kind != SettingsEdit::Kind::Write) {
            step.reader.Fail(*n, "ini_just_saved goes with an `ini` of the same frame");
        } else {
            step.frame.ini->justSaved = step.reader.Bool(*n, "ini_just_saved");
        }
    }
    if (auto* n = step.table.get("ini_settled")) {
        if (step.reader.Bool(*n, "ini_settled")) {
            step.frame.ini = SettingsEdit{SettingsEdit::Kind::Settle, {}, {}};
        }
    }
    if (auto* n = step.table.get("ini_held")) {
        // Unlike the edits above, this is carried state: it lasts until changed, and a ranged
        // entry puts it back.
        step.Carry(&FrameState::iniHeld, step.reader.Bool(*n, "ini_held"));
    }
}

} // namespace

// Splits the table in two: what ApplyFrameState can change later goes into the returned
// FrameState, the rest into `scenario`. Without a [game] table `scenario` is not touched.
FrameState ParseGame(const Reader& reader, const toml::table& root, Scenario& scenario) {
    FrameState initial;
    // Set before the early return, so a scenario without [game] also starts with this menu open.
    initial.openMenus = {"HUDMenu"};
    auto* n = root.get("game");
    if (!n) {
        return initial;
    }
    const toml::table& t = reader.Table(*n, "[game] is a table");
    reader.CheckKeys(t, gameKeys, "[game]");
    reader.Read(t, "menu_manager_moves", scenario.menuManagerMoves);
    reader.Read(t, "player", initial.player);
    reader.Read(t, "menu_manager", initial.menuManager);
    reader.Read(t, "ini_held", initial.iniHeld);
    reader.Read(t, "menus_open", initial.openMenus);
    reader.Read(t, "globals_absent", scenario.globalsAbsent);
    reader.Read(t, "globals_wrong_type", scenario.globalsWrongType);
    reader.Read(t, "speedmult", scenario.speedMult);
    reader.Read(t, "fallspeedmult", scenario.fallSpeedMult);
    reader.Read(t, "jump_mult", scenario.jumpMult);
    return initial;
}

void ApplyFrameState(const Reader& reader, const Entry& entry, Timeline& timeline, Frame& frame) {
    Step step{reader, entry, *entry.table, timeline, frame};
    HeldKeys(step);
    Pad(step);
    PlayerMovement(step);
    SetGlobals(step);
    // Runs after SetGlobals, so a global named by both keys ends up without an override.
    ReleaseGlobals(step);
    GameObjects(step);
    // The set is replaced first and edited afterwards, so `menus` with `open` gives the listed
    // menus plus the opened one. The other way round, `menus` would wipe out what `open` and
    // `close` did.
    OpenMenusWithoutEvents(step);
    // Closing comes first, so a menu named under both keys gets a close event, then an open event,
    // and ends open.
    MenuEvents(step, "close", false);
    MenuEvents(step, "open", true);
    SettingsFile(step);
}

} // namespace Sim::ScenarioParsing

/*
 * Plays the game's side of the contract for a plugin: it lays out objects as raw bytes at the
 * contract's offsets and offers functions and two pointer variables, which ContractEntries lists
 * by ID. Create builds a fresh world from a scenario and must come first. ApplyFrame then sets
 * what the plugin sees in a frame, DeliverEvent calls the registered sinks, and RecordEndOfFrame
 * writes the outcome to the recorder. Breaches of the contract are recorded as problems instead of
 * stopping the run. World() and Strings() hold the shared state, each behind its own non-recursive
 * mutex.
 */
#include "Game.h"

#include "Record.h"
#include "Text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace Sim::Game {

namespace {

#ifdef ZEPHYRUN_GAME_LAYOUT
// A build of the game beside the plugin's own code in one 32-bit module (the web preview) lays the
// objects out from the plugin's offsets: the contract's are those of the 64-bit game.
#include ZEPHYRUN_GAME_LAYOUT
#else
// Layout of the game's objects, as the contract gives it.
constexpr std::size_t EntryNextOrLength = 8;
constexpr std::size_t EntryFlags = 20;
constexpr std::uint8_t EntryProxyFlag = 2;
constexpr std::size_t EntryText = 24;
constexpr std::size_t FormIdOffset = 40;
constexpr std::size_t FormTypeOffset = 46;
constexpr std::size_t GlobalValueOffset = 72;
constexpr std::uint8_t GlobalType = 10;
constexpr std::size_t PlayerActorValues = 112;
constexpr std::size_t MenuEventSourceOffset = 16;
// Byte offsets into a table of 8-byte pointers, turned into indexes: 624 / 8 is slot 78 and 960 /
// 8 is slot 120, both below ActorValueSlots.
constexpr std::size_t SpeedMultSlot = 624 / 8;
constexpr std::size_t FallSpeedMultSlot = 960 / 8;
constexpr std::size_t JumpMultSlot = 30;
constexpr std::size_t ActorValueSlots = 160;
constexpr std::size_t ActorValueGetSlot = 3;
constexpr std::size_t ActorValueSetSlot = 10;
constexpr std::size_t MenuEventOpening = 8;
#endif

// Copies bytes instead of casting the pointer, so the offset needs no alignment and no object of
// type T has to exist there. Nothing checks the offset against the object's size.
template <class T> void Store(void* object, std::size_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(object) + offset, &value, sizeof value);
}
template <class T> T Load(const void* object, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(object) + offset, sizeof value);
    return value;
}

// ---- Interned strings -------------------------------------------------------------------------
// Real entries hold the length at +8; every other string is reached through one or two proxy
// entries whose +8 is the next entry and whose own text is a decoy.
struct StringPool {
    std::mutex mutex;
    // Owns every entry, real or proxy. Nothing is removed from it, so an entry pointer once handed
    // out stays valid as long as the pool does.
    std::deque<std::unique_ptr<std::uint8_t[]>> storage;
    // Text to the first entry of its chain. The same text gives the same pointer each time.
    std::map<std::string, const void*> heads;
    int made = 0;
    int released = 0;

    std::uint8_t* NewEntry(const std::string& text, std::uint8_t flags) {
        // Header, text and terminator, rounded up to a multiple of 8: for "abc" 24 + 3 + 1 = 28
        // bytes become 32.
        std::size_t size = (EntryText + text.size() + 1 + 7) & ~std::size_t{7};
        auto bytes = std::make_unique<std::uint8_t[]>(size);
        // Fills the header with a nonzero pattern, so a field that is not set afterwards does not
        // pass for zero. The caller still has to write the length or next pointer at +8.
        std::memset(bytes.get(), 0xAB, EntryText);
        std::memcpy(bytes.get() + EntryText, text.c_str(), text.size() + 1);
        bytes[EntryFlags] = flags;
        std::uint8_t* entry = bytes.get();
        storage.push_back(std::move(bytes));
        return entry;
    }

    const void* Intern(const std::string& text) {
        std::lock_guard lock(mutex);
        if (auto it = heads.find(text); it != heads.end()) {
            return it->second;
        }
        // Real entries carry other flag bits too, so only the proxy bit may be tested.
        std::uint8_t* entry = NewEntry(text, 0x05);
        Store<std::uint32_t>(entry, EntryNextOrLength, static_cast<std::uint32_t>(text.size()));
        const void* head = entry;
        // The number of strings already interned picks the chain's depth: the first string gets no
        // proxy, the second one, the third two, the fourth none again. A reader that ignores
        // proxies therefore fails on some strings and not on others.
        std::size_t depth = heads.size() % 3;
        for (std::size_t i = 0; i < depth; ++i) {
            // 0x0B has the proxy bit (2) set, where the 0x05 of a real entry has it clear. Each
            // new proxy points at the former head and becomes the head itself.
            std::uint8_t* proxy = NewEntry("~proxy~", 0x0B);
            Store<const void*>(proxy, EntryNextOrLength, head);
            head = proxy;
        }
        heads[text] = head;
        return head;
    }
};

StringPool& Strings() {
    static StringPool pool;
    return pool;
}

// ---- Objects -------------------------------------------------------------------------------
struct ActorValueHandle {
    char name[40];
};

// All state of the simulated world except the two pointer variables below. The helpers JumpMult,
// SetGlobal, GetGlobal, ActorValueName and NewForm do not lock; their callers hold the mutex, and
// locking again inside them would deadlock.
struct Objects {
    std::mutex mutex;
    Scenario scenario;
    alignas(16) std::uint8_t player[256];
    alignas(16) std::uint8_t menuManager[128];
    alignas(16) std::uint8_t movedMenuManager[128]; // where a moving manager goes every other test
    // The address of an element is the handle the plugin passes around; actorValueTable holds
    // those addresses by slot, and actorValues is keyed by them.
    ActorValueHandle handles[ActorValueSlots];
    const void* actorValueTable[ActorValueSlots];
    std::map<const void*, float> actorValues;
    // Base and damage are kept apart so that restoreav can undo damage without touching the base.
    float jumpMultBase = 1.0f;
    float jumpMultDamage = 0.0f;
    // Owns the bytes of the forms made by NewForm. The map below holds plain pointers into it,
    // besides the player, which is not stored here.
    std::deque<std::unique_ptr<std::uint8_t[]>> formStorage;
    std::map<std::string, void*> forms; // editor ID -> form
    std::set<std::string> openMenus;
    std::vector<void*> sinks;
    bool scriptRunning = false;
    int scriptTicks = 0;
    std::map<std::string, bool> shaders;
    FrameState state;
    // Names looked up since the last RecordEndOfFrame, which reports and empties both sets.
    std::set<std::string> menusAsked;
    std::set<std::string> formsAsked;
};

Objects& World() {
    static Objects objects;
    return objects;
}

// The two variables of the contract: they live in the executable's image.
void* playerSlot = nullptr;
// ApplyFrame points this at the first manager or null, and IsMenuOpen may move it within the
// frame. The plugin gets the address of the variable, so it can read the present value each time.
void* menuManagerSlot = nullptr;

float JumpMult() {
    Objects& w = World();
    return w.jumpMultBase - w.jumpMultDamage;
}

// Does nothing when the name is unknown or the form is not a global, so scenarios with absent or
// wrongly typed globals need no special case in the callers.
void SetGlobal(const std::string& name, float value) {
    Objects& w = World();
    auto it = w.forms.find(name);
    if (it != w.forms.end() && Load<std::uint8_t>(it->second, FormTypeOffset) == GlobalType) {
        Store<float>(it->second, GlobalValueOffset, value);
    }
}

float GetGlobal(const std::string& name) {
    Objects& w = World();
    auto it = w.forms.find(name);
    if (it == w.forms.end() || Load<std::uint8_t>(it->second, FormTypeOffset) != GlobalType) {
        // Not a number marks a missing or wrongly typed global, since 0 is a legitimate value.
        return std::nan("");
    }
    return Load<float>(it->second, GlobalValueOffset);
}

// Compares addresses only and never reads through the handle, so a wild or null pointer is
// answered with null.
const char* ActorValueName(const void* handle) {
    Objects& w = World();
    for (const auto& h : w.handles) {
        if (&h == handle) {
            return h.name;
        }
    }
    return nullptr;
}

// ---- Console -------------------------------------------------------------------------------
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells an empty quoted word from no word at all: "" gives one empty word, while a run of
    // spaces gives none. Spaces inside quotes stay in the word, and an unclosed quote runs to the
    // end of the line.
    bool any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) {
                words.push_back(word);
            }
            word.clear();
            any = false;
        } else {
            word.push_back(c);
            any = true;
        }
    }
    if (any) {
        words.push_back(word);
    }
    return words;
}

// Carries out the few console commands the simulation knows; any other line has no effect here. It
// takes the world's mutex itself, branch by branch, so the caller must not hold it.
void RunLine(const std::string& line) {
    Objects& w = World();
    std::string rest = line;
    bool onPlayer = false;
    // The prefix is the player's form ID, the 0x14 that Create stores. Only the comparison uses
    // lower case; the rest of the line keeps its spelling, which the recorded texts and function
    // names need.
    if (Text::Lower(rest).rfind("0x14.", 0) == 0) {
        onPlayer = true;
        rest = rest.substr(5);
    }
    auto words = Words(rest);
    if (words.empty()) {
        return;
    }
    std::string verb = Text::Lower(words[0]);
    auto number = [&](std::size_t index, float& value) {
        if (index >= words.size()) {
            return false;
        }
        char* end = nullptr;
        value = std::strtof(words[index].c_str(), &end);
        // The whole word must be a number: "1.5" passes, "1.5x" and an empty word do not.
        return end && *end == '\0' && end != words[index].c_str();
    };
    float value = 0.0f;
    if (onPlayer && (verb == "setav" || verb == "restoreav" || verb == "damageav") && words.size() == 3 &&
        Text::Lower(words[1]) == "jumpmult" && number(2, value)) {
        std::lock_guard lock(w.mutex);
        // setav replaces the base and leaves the damage: with a damage of 20, setting 100 gives a
        // jumpMult of 80. restoreav lowers the damage but not below zero, so it cannot lift the
        // value above the base.
        if (verb == "setav") {
            w.jumpMultBase = value;
        } else if (verb == "damageav") {
            w.jumpMultDamage += value;
        } else {
            w.jumpMultDamage = std::max(0.0f, w.jumpMultDamage - value);
        }
        // Copies the result to the handle's value, which is what ActorValueGet returns.
        w.actorValues[w.actorValueTable[JumpMultSlot]] = JumpMult();
    } else if (onPlayer && verb == "pms" && words.size() >= 2) {
        std::lock_guard lock(w.mutex);
        w.shaders[Text::Lower(words[1])] = true;
    } else if (onPlayer && verb == "sms" && words.size() >= 2) {
        std::lock_guard lock(w.mutex);
        w.shaders[Text::Lower(words[1])] = false;
    } else if (!onPlayer && verb == "cgf" && words.size() >= 2) {
        // The function name is compared exactly, unlike the verb, which is lowered first.
        const std::string& function = words[1];
        if (function == "zzZephyrun.StartManager") {
            std::lock_guard lock(w.mutex);
            w.scriptRunning = true;
        } else if (function == "zzZephyrun.StopManager") {
            std::lock_guard lock(w.mutex);
            w.scriptRunning = false;
        } else if (function == "debug.messagebox" && words.size() >= 3) {
            TheRecorder().Add(Kind::MessageBox, words[2]);
        } else if (function == "WwiseEvent.PlayMenuSound" && words.size() >= 3) {
            TheRecorder().Add(Kind::Sound, words[2]);
        }
    }
}

// ---- The game functions, called by the plugin ----------------------------------------------
struct GameString {
    const void* entry;
};

struct MenuOpenCloseEvent {
    GameString menuName; // +0
    bool opening;        // +8
};
// Sinks read the event by offset, so the struct must keep the flag where the layout in use, the
// contract's or an included one, expects it.
static_assert(offsetof(MenuOpenCloseEvent, opening) == MenuEventOpening);

// Set while the game hands a menu event to the sinks: the console is no function to call from there.
thread_local bool insideMenuDispatch = false;

// A breach is recorded but the line still runs, so the rest of the run goes on as usual. A null
// line counts as an empty one, which is recorded and does nothing.
void RunConsoleCommand(void* first, const char* line) {
    if (first != nullptr) {
        TheRecorder().Add(Kind::Problem, "RunConsoleCommand: first argument is not null");
    }
    if (insideMenuDispatch) {
        TheRecorder().Add(Kind::Problem, "RunConsoleCommand called from inside a menu event handler");
    }
    std::string text = line ? line : "";
    TheRecorder().Add(Kind::Console, text);
    RunLine(text);
}

void MakeGameString(GameString* slot, const char* text, std::uint32_t zero) {
    if (!slot) {
        TheRecorder().Add(Kind::Problem, "MakeGameString: null slot");
        return;
    }
    if (slot->entry != nullptr) {
        TheRecorder().Add(Kind::Problem, "MakeGameString: the slot was not preset to null");
    }
    if (zero != 0) {
        TheRecorder().Add(Kind::Problem,
                          "MakeGameString: third argument is " + std::to_string(zero) + ", not 0");
    }
    // Intern takes the pool's mutex itself, so the lock for the counter may only follow it; the
    // other order would deadlock. A null text becomes the interned empty string, so the slot is
    // never left null.
    slot->entry = Intern(text ? text : "");
    std::lock_guard lock(Strings().mutex);
    ++Strings().made;
}

void ReleaseGameString(GameString* slot) {
    if (!slot) {
        TheRecorder().Add(Kind::Problem, "ReleaseGameString: null slot");
        return;
    }
    // Only the count changes, as the pool keeps the entry. Clearing the slot afterwards means that
    // a second release of it is not counted.
    if (slot->entry) {
        std::lock_guard lock(Strings().mutex);
        ++Strings().released;
    }
    slot->entry = nullptr;
}

void* FindFormByEditorID(const GameString* slot) {
    if (!slot) {
        TheRecorder().Add(Kind::Problem, "FindFormByEditorID: null slot");
        return nullptr;
    }
    // Resolved before locking: entries do not change once interned, so this needs no mutex.
    std::string name(ResolveEntry(slot->entry));
    Objects& w = World();
    std::lock_guard lock(w.mutex);
    // Noted before the lookup, so names that are not found are reported as well.
    w.formsAsked.insert(name);
    auto it = w.forms.find(name);
    return it == w.forms.end() ? nullptr : it->second;
}

bool IsMenuOpen(void* manager, const GameString* name) {
    Objects& w = World();
    std::string menu(name ? ResolveEntry(name->entry) : std::string_view());
    std::lock_guard lock(w.mutex);
    w.menusAsked.insert(menu);
    // The pointer must match the variable as it stands at this call. A mismatch answers false even
    // when the menu is open.
    if (!manager || manager != menuManagerSlot) {
        // A null manager is the plugin's own choice to make; any other pointer is a breach.
        if (manager) {
            TheRecorder().Add(Kind::Problem, "IsMenuOpen: not the menu manager the game holds now");
        } else {
            TheRecorder().Add(Kind::Host, "note", "IsMenuOpen asked with a null menu manager");
        }
        return false;
    }
    // Flips between the two managers after each accepted test. A plugin that tests two menus with
    // one saved pointer passes the first test and is recorded for the second; reading the variable
    // again before each test passes both.
    if (w.scenario.menuManagerMoves) {
        // A manager pointer read before this test is stale from now on.
        menuManagerSlot = manager == w.menuManager ? static_cast<void*>(w.movedMenuManager) : w.menuManager;
    }
    return w.openMenus.count(menu) != 0;
}

void AddMenuEventSink(void* source, void* sink) {
    Objects& w = World();
    // Only the event source of the first manager counts, not that of the moved one. A wrong source
    // or a null sink is recorded and not registered.
    if (source != w.menuManager + MenuEventSourceOffset) {
        TheRecorder().Add(Kind::Problem,
                          "AddMenuEventSink: the source is not the menu manager's event source (+16)");
        return;
    }
    if (!sink) {
        TheRecorder().Add(Kind::Problem, "AddMenuEventSink: null sink");
        return;
    }
    std::lock_guard lock(w.mutex);
    // No check for duplicates: a sink added twice is called twice for each event.
    w.sinks.push_back(sink);
    TheRecorder().Add(Kind::Host, "sink", "menu event sink registered");
}

// The plugin indexes the returned array by slot. Create has to run first, as it fills in the
// handles.
void* ActorValueTable() {
    return World().actorValueTable;
}

float ActorValueGet(void* self, const void* handle) {
    Objects& w = World();
    // The interface sits inside the player object, so self must be the player's address plus that
    // offset. A wrong self is recorded, but the value is still looked up.
    if (self != w.player + PlayerActorValues) {
        TheRecorder().Add(Kind::Problem, "actor value Get: not the player's actor-value interface");
    }
    std::lock_guard lock(w.mutex);
    if (!ActorValueName(handle)) {
        TheRecorder().Add(Kind::Problem, "actor value Get: not an actor-value handle");
        return 0.0f;
    }
    // A handle without a value yet is entered with 0, so even this read changes the map and needs
    // the lock.
    return w.actorValues[handle];
}

void ActorValueSet(void* self, const void* handle, float value) {
    Objects& w = World();
    if (self != w.player + PlayerActorValues) {
        TheRecorder().Add(Kind::Problem, "actor value Set: not the player's actor-value interface");
    }
    // Looked up under the lock but recorded after it is released. The name stays readable because
    // it lives in the world's handles array.
    const char* name = nullptr;
    {
        std::lock_guard lock(w.mutex);
        name = ActorValueName(handle);
        if (name) {
            w.actorValues[handle] = value;
        }
    }
    if (!name) {
        TheRecorder().Add(Kind::Problem, "actor value Set: not an actor-value handle");
        return;
    }
    TheRecorder().Add(Kind::Write, name, FormatNumber(value));
}

// Every other slot of the interface: reaching one means a wrong slot number.
template <int Slot> void* WrongSlot(void*) {
    TheRecorder().Add(Kind::Problem,
                      "actor-value interface: virtual slot " + std::to_string(Slot) + " called");
    return nullptr;
}

// Makes one WrongSlot function for each index, so that the function reached can report its own
// slot number.
template <std::size_t... Slot> auto WrongSlots(std::index_sequence<Slot...>) {
    return std::array<void*, sizeof...(Slot)>{reinterpret_cast<void*>(&WrongSlot<static_cast<int>(Slot)>)...};
}

// The interface's table: every slot a wrong one but Get and Set.
std::array<void*, 14> actorValueVtable = [] {
    auto slots = WrongSlots(std::make_index_sequence<14>{});
    // Get and Set replace their entries only after the table is full of reporters, leaving the
    // other 12 slots to record a problem when called.
    slots[ActorValueGetSlot] = reinterpret_cast<void*>(&ActorValueGet);
    slots[ActorValueSetSlot] = reinterpret_cast<void*>(&ActorValueSet);
    return slots;
}();

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Function pointers do not convert to const void* by themselves, hence a helper besides Address.
template <class F> std::uintptr_t FunctionAddress(F* f) {
    return reinterpret_cast<std::uintptr_t>(f);
}

// The bytes start at zero, so a new global reads 0. Moving the buffer into formStorage does not
// move the bytes, and the returned pointer holds until Create clears the storage.
void* NewForm(std::uint32_t formId, std::uint8_t type) {
    auto bytes = std::make_unique<std::uint8_t[]>(128);
    std::memset(bytes.get(), 0, 128);
    Store<std::uint32_t>(bytes.get(), FormIdOffset, formId);
    Store<std::uint8_t>(bytes.get(), FormTypeOffset, type);
    void* form = bytes.get();
    World().formStorage.push_back(std::move(bytes));
    return form;
}

// Create makes a form for each of these names and RecordEndOfFrame reports them; the values while
// the script runs are set one by one in ApplyFrame.
constexpr const char* companionGlobals[] = {"SPCounter",    "SPJumpState",    "SPSwitch",   "SPWalkState",
                                            "SPSneakState", "SPSlidingState", "SPJumpMult", "SPJumpMultBase"};

} // namespace

// Each entry pairs an ID with an address less the base, so adding the base gives the address back.
// For playerSlot and menuManagerSlot that is the address of the variable, which must be read to
// reach the object.
std::vector<AddressLibrary::Entry> ContractEntries(std::uintptr_t base) {
    return {
        {166307, FunctionAddress(&RunConsoleCommand) - base},
        {198219, FunctionAddress(&MakeGameString) - base},
        {36754, FunctionAddress(&ReleaseGameString) - base},
        {86123, FunctionAddress(&FindFormByEditorID) - base},
        {865059, Address(&playerSlot) - base},
        {878339, Address(&menuManagerSlot) - base},
        {1870208, FunctionAddress(&IsMenuOpen) - base},
        {34452, FunctionAddress(&AddMenuEventSink) - base},
        {36266, FunctionAddress(&ActorValueTable) - base},
    };
}

// Rebuilds the world but not the string pool, whose entries and counts carry over from run to run.
// The two pointer variables also keep their values until the next ApplyFrame. Form pointers from
// an earlier run are no longer valid after this.
void Create(const Scenario& scenario) {
    Objects& w = World();
    std::lock_guard lock(w.mutex);
    w.scenario = scenario;
    // A host that plays one run after another in the same process starts each from nothing.
    w.actorValues.clear();
    w.jumpMultDamage = 0.0f;
    w.forms.clear();
    w.formStorage.clear();
    w.openMenus.clear();
    w.sinks.clear();
    w.scriptRunning = false;
    w.scriptTicks = 0;
    w.shaders.clear();
    w.state = FrameState{};
    w.menusAsked.clear();
    w.formsAsked.clear();
    // A nonzero filler, so that reading the player at a wrong offset gives an odd value instead of
    // a plausible zero.
    std::memset(w.player, 0xCD, sizeof w.player);
    Store<std::uint32_t>(w.player, FormIdOffset, 0x14);
    Store<std::uint8_t>(w.player, FormTypeOffset, 0x3E);
    // The first word of the embedded interface is its table pointer; virtual calls through player
    // + 112 land in actorValueVtable.
    Store<void*>(w.player, PlayerActorValues, actorValueVtable.data());
    std::memset(w.menuManager, 0, sizeof w.menuManager);
    std::memset(w.movedMenuManager, 0, sizeof w.movedMenuManager);
    for (std::size_t i = 0; i < ActorValueSlots; ++i) {
        std::snprintf(w.handles[i].name, sizeof w.handles[i].name, "ActorValue#%zu", i);
        w.actorValueTable[i] = &w.handles[i];
    }
    // These names replace the numbered ones from the loop and so have to follow it. ActorValueSet
    // records writes under them.
    std::snprintf(w.handles[SpeedMultSlot].name, sizeof w.handles[0].name, "SPEEDMULT");
    std::snprintf(w.handles[FallSpeedMultSlot].name, sizeof w.handles[0].name, "FALLSPEEDMULT");
    std::snprintf(w.handles[JumpMultSlot].name, sizeof w.handles[0].name, "jumpMult");
    w.actorValues[&w.handles[SpeedMultSlot]] = scenario.speedMult;
    w.actorValues[&w.handles[FallSpeedMultSlot]] = scenario.fallSpeedMult;
    w.jumpMultBase = scenario.jumpMult;
    w.actorValues[&w.handles[JumpMultSlot]] = scenario.jumpMult;

    std::uint32_t formId = 0x01000800;
    for (const char* name : companionGlobals) {
        if (scenario.globalsAbsent.count(name)) {
            // An absent global uses up no form ID, so the IDs of the later forms shift down by
            // one.
            continue;
        }
        // A form of type 4 is still found by name, but SetGlobal and GetGlobal pass over it.
        bool wrongType = scenario.globalsWrongType.count(name) != 0;
        w.forms[name] = NewForm(formId++, wrongType ? 4 : GlobalType);
    }
    // Other forms of the game, so that a lookup is not trivially a global.
    w.forms["PlayerRef"] = w.player;
    w.forms["SPJumpStateKeyword"] = NewForm(formId++, 4);
    SetGlobal("SPJumpMult", scenario.jumpMult);
    SetGlobal("SPJumpMultBase", scenario.jumpMult);
}

void ApplyFrame(const FrameState& state) {
    Objects& w = World();
    std::lock_guard lock(w.mutex);
    w.state = state;
    playerSlot = state.player ? static_cast<void*>(w.player) : nullptr;
    // Each frame starts on the first manager again, even if the last one ended on the moved one.
    menuManagerSlot = state.menuManager ? static_cast<void*>(w.menuManager) : nullptr;
    w.openMenus = state.openMenus;
    if (w.scriptRunning) {
        // The companion script's view of the player's movement.
        const Movement& m = state.movement;
        // Counts the frames in which the script runs. Stopping the script freezes the counter, and
        // starting it again goes on from there; only Create sets it back.
        SetGlobal("SPCounter", static_cast<float>(++w.scriptTicks));
        SetGlobal("SPSwitch", 1.0f);
        SetGlobal("SPJumpState", m.airborne ? 1.0f : 0.0f);
        // Sprinting wins over walking: both together give 150, walking alone 50, neither 0.
        SetGlobal("SPWalkState", m.sprinting ? 150.0f : m.walking ? 50.0f : 0.0f);
        SetGlobal("SPSneakState", m.sneaking ? 1.0f : 0.0f);
        SetGlobal("SPSlidingState", m.sliding ? 1.0f : 0.0f);
        SetGlobal("SPJumpMult", JumpMult());
        SetGlobal("SPJumpMultBase", w.jumpMultBase);
    }
    // Comes last so that an override beats the script's value, and applies with the script stopped
    // too. Overriding SPCounter does not touch scriptTicks, so the script's own count continues in
    // the next frame.
    for (const auto& [name, value] : state.globalOverrides) {
        SetGlobal(name, value);
    }
}

void DeliverEvent(const MenuEvent& event) {
    Objects& w = World();
    std::vector<void*> sinks;
    {
        std::lock_guard lock(w.mutex);
        // The handlers run on a copy with the mutex free, because they may call game functions
        // that lock it. A sink registered by a handler first hears the next event.
        sinks = w.sinks;
    }
    // An empty name stands for an event without one: its name slot holds null.
    MenuOpenCloseEvent record{{event.menu.empty() ? nullptr : Intern(event.menu)}, event.opening};
    TheRecorder().Add(Kind::Event, event.menu, event.opening ? "1" : "0");
    void* source = w.menuManager + MenuEventSourceOffset;
    for (void* sink : sinks) {
        using Handler = std::uint32_t (*)(void*, const MenuOpenCloseEvent*, void*);
        // A sink is an object whose first word points to its function table; the handler is entry
        // 1.
        auto vtable = Load<void* const*>(sink, 0);
        auto handler = reinterpret_cast<Handler>(vtable[1]);
        // Set only around the call, so that RunConsoleCommand can tell on this thread that it was
        // called from a handler.
        insideMenuDispatch = true;
        std::uint32_t result = handler(sink, &record, source);
        insideMenuDispatch = false;
        if (result != 0) {
            TheRecorder().Add(Kind::Problem,
                              "menu event sink returned " + std::to_string(result) + ", not 0");
        }
    }
}

bool ScriptRunning() {
    Objects& w = World();
    std::lock_guard lock(w.mutex);
    return w.scriptRunning;
}

// Collects everything under the lock and writes to the recorder once it is released.
void RecordEndOfFrame() {
    Objects& w = World();
    std::map<std::string, double> values;
    std::string asked;
    std::set<std::string> menus;
    {
        std::lock_guard lock(w.mutex);
        values["SPEEDMULT"] = w.actorValues[&w.handles[SpeedMultSlot]];
        values["FALLSPEEDMULT"] = w.actorValues[&w.handles[FallSpeedMultSlot]];
        // Worked out from base and damage, so a value written to this handle through ActorValueSet
        // does not show here.
        values["jumpMult"] = JumpMult();
        values["jumpMultBase"] = w.jumpMultBase;
        for (const char* name : companionGlobals) {
            // An absent global is left out of the values; one of the wrong type is reported as not
            // a number.
            if (w.forms.count(name)) {
                values[name] = GetGlobal(name);
            }
        }
        // All shaders share one value, 1 as soon as any of them is on.
        bool shader = false;
        for (const auto& [id, on] : w.shaders) {
            shader = shader || on;
        }
        values["shader"] = shader ? 1.0 : 0.0;
        values["script"] = w.scriptRunning ? 1.0 : 0.0;
        if (!w.menusAsked.empty()) {
            asked = "menus";
            for (const auto& menu : w.menusAsked) {
                asked += " " + menu;
            }
        }
        if (!w.formsAsked.empty()) {
            // With both sets filled the text reads like "menus A B, forms C"; with forms alone the
            // comma is dropped.
            asked += std::string(asked.empty() ? "" : ", ") + "forms";
            for (const auto& form : w.formsAsked) {
                asked += " " + form;
            }
        }
        // Takes the names for recording below and empties the set for the next frame in one step.
        menus.swap(w.menusAsked);
        w.formsAsked.clear();
    }
    for (const auto& menu : menus) {
        TheRecorder().Add(Kind::Asked, menu);
    }
    for (const auto& [name, value] : values) {
        TheRecorder().Add(Kind::Value, name, FormatNumber(value));
    }
    if (!asked.empty()) {
        TheRecorder().Add(Kind::Poll, asked);
    }
}

int SinkCount() {
    std::lock_guard lock(World().mutex);
    return static_cast<int>(World().sinks.size());
}

int StringsHeld() {
    std::lock_guard lock(Strings().mutex);
    // Zero once each string from MakeGameString has been released. Names interned for events do
    // not count as made.
    return Strings().made - Strings().released;
}

const void* Intern(const std::string& text) {
    return Strings().Intern(text);
}

std::string_view ResolveEntry(const void* entry) {
    // The plugin's rule, done by the game: follow proxies, then the length and the text.
    int hops = 0;
    // The flag is tested before +8 is read, because that field holds a pointer in a proxy and a
    // length in a real entry.
    while (entry && (Load<std::uint8_t>(entry, EntryFlags) & EntryProxyFlag)) {
        entry = Load<const void*>(entry, EntryNextOrLength);
        // Ends a chain that loops or is far too long with an empty text; the pool itself puts at
        // most two proxies before an entry.
        if (++hops > 16) {
            return {};
        }
    }
    if (!entry) {
        return {};
    }
    auto length = Load<std::uint32_t>(entry, EntryNextOrLength);
    // The view points into the entry and copies nothing, so it lasts as long as the entry does.
    // Its end comes from the stored length, not from the terminator.
    return {reinterpret_cast<const char*>(entry) + EntryText, length};
}

} // namespace Sim::Game

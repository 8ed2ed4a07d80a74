// A gameplay pass at LogLevel 1 or more allocates nothing, waiting for the first jump or speeding;
// and one pass acts on the settings of one load, whenever a reload comes.
// The plugin runs in-process against the simulator's game with the global allocator counting; every
// game function the plugin calls (through the address library and the player's actor-value
// interface) is reached through a function of this test that stops the count while the game works,
// so only the plugin's own allocations are counted.
#include <gtest/gtest.h>

#include "FrameLoop.h"
#include "Game/GameHost.h"
#include "Game/REL.h"
#include "Kit/Logger.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include "AllocationCount.h"
#include "Game.h"
#include "InProcessGame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sim::AddressLibrary::Entry;

// The game's functions by address-library ID, and how often the plugin called each kind.
struct GameCalls {
    std::uintptr_t base = 0;
    std::map<std::uint64_t, std::uintptr_t> functions;
    std::size_t consoleLines = 0;
    std::size_t actorValueWrites = 0;
    void* actorValueGet = nullptr;
    void* actorValueSet = nullptr;

    template <class Fn> Fn Function(std::uint64_t id) const {
        return reinterpret_cast<Fn>(functions.at(id));
    }
};
GameCalls& Calls() {
    static GameCalls calls;
    return calls;
}

// The IDs of the binding contract.
constexpr std::uint64_t runConsoleCommandId = 166307, makeGameStringId = 198219, releaseGameStringId = 36754,
                        findFormId = 86123, isMenuOpenId = 1870208, addMenuEventSinkId = 34452,
                        actorValueTableId = 36266;

void RunConsoleCommand(void* first, const char* line) {
    const AllocationCount::Uncounted game;
    ++Calls().consoleLines;
    Calls().Function<void (*)(void*, const char*)>(runConsoleCommandId)(first, line);
}
void MakeGameString(GameString* slot, const char* text, std::uint32_t zero) {
    const AllocationCount::Uncounted game;
    Calls().Function<void (*)(GameString*, const char*, std::uint32_t)>(makeGameStringId)(slot, text, zero);
}
void ReleaseGameString(GameString* slot) {
    const AllocationCount::Uncounted game;
    Calls().Function<void (*)(GameString*)>(releaseGameStringId)(slot);
}
void* FindFormByEditorID(const GameString* slot) {
    const AllocationCount::Uncounted game;
    return Calls().Function<void* (*)(const GameString*)>(findFormId)(slot);
}
bool IsMenuOpen(void* manager, const GameString* name) {
    const AllocationCount::Uncounted game;
    return Calls().Function<bool (*)(void*, const GameString*)>(isMenuOpenId)(manager, name);
}
void AddMenuEventSink(void* source, void* sink) {
    const AllocationCount::Uncounted game;
    Calls().Function<void (*)(void*, void*)>(addMenuEventSinkId)(source, sink);
}
void* ActorValueTable() {
    const AllocationCount::Uncounted game;
    return Calls().Function<void* (*)()>(actorValueTableId)();
}
float ActorValueGet(void* self, const void* handle) {
    const AllocationCount::Uncounted game;
    return reinterpret_cast<float (*)(void*, const void*)>(Calls().actorValueGet)(self, handle);
}
// Run inside the next actor-value write, as a reload on the game's thread could come at any moment.
std::function<void()> duringNextWrite;

void ActorValueSet(void* self, const void* handle, float value) {
    const AllocationCount::Uncounted game;
    ++Calls().actorValueWrites;
    if (duringNextWrite) {
        std::exchange(duringNextWrite, nullptr)();
    }
    reinterpret_cast<void (*)(void*, const void*, float)>(Calls().actorValueSet)(self, handle, value);
}
void NoSuchSlot() {
    std::abort();
}

template <class F> std::uint64_t OffsetOf(F* function) {
    return reinterpret_cast<std::uintptr_t>(function) - Calls().base;
}

std::vector<Entry> ThroughThisTest(std::vector<Entry> entries) {
    const std::map<std::uint64_t, std::uint64_t> ours{
        {runConsoleCommandId, OffsetOf(&RunConsoleCommand)}, {makeGameStringId, OffsetOf(&MakeGameString)},
        {releaseGameStringId, OffsetOf(&ReleaseGameString)}, {findFormId, OffsetOf(&FindFormByEditorID)},
        {isMenuOpenId, OffsetOf(&IsMenuOpen)},               {addMenuEventSinkId, OffsetOf(&AddMenuEventSink)},
        {actorValueTableId, OffsetOf(&ActorValueTable)}};
    for (Entry& entry : entries) {
        if (const auto it = ours.find(entry.id); it != ours.end()) {
            Calls().functions[entry.id] = Calls().base + entry.offset;
            entry.offset = it->second;
        }
    }
    return entries;
}

// The player's actor-value interface (player + 112) gets a table of its own: slot 3 reads, slot 10
// writes, through this test.
void* actorValueSlots[11];
void RouteActorValues() {
    auto* values = static_cast<std::byte*>(*GameHost::PlayerSlot()) + 112;
    void** gameSlots = nullptr;
    std::memcpy(&gameSlots, values, sizeof gameSlots);
    Calls().actorValueGet = gameSlots[3];
    Calls().actorValueSet = gameSlots[10];
    for (void*& slot : actorValueSlots) {
        slot = reinterpret_cast<void*>(&NoSuchSlot);
    }
    actorValueSlots[3] = reinterpret_cast<void*>(&ActorValueGet);
    actorValueSlots[10] = reinterpret_cast<void*>(&ActorValueSet);
    void** ours = actorValueSlots;
    std::memcpy(values, &ours, sizeof ours);
}

void SetUpOnce() {
    static const bool ready = [] {
        Calls().base = REL::Module::get().base();
        const auto folder = SetUpInProcessGame("zephyrun-pass-allocations-test", ThroughThisTest);
        DKUtil::Logger::InitFile(folder / "Zephyrun.log", "10000");
        Sim::FrameState frame;
        frame.openMenus = {"HUDMenu"};
        Sim::Game::ApplyFrame(frame); // the player is in the world from here on
        RouteActorValues();
        bool firstPass = true;
        GameplayPass(firstPass); // InitOnce takes the handles and the base values
        return true;
    }();
    (void)ready;
}

enum class Phase { WaitingStanding, WaitingSneaking, WaitingSprinting, WaitingSliding, SpeedingInTheAir,
                   SpeedingOnTheGround };

struct Case {
    const char* name;
    Phase phase;
};

void Hold(Phase phase) {
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    const bool speeding = phase == Phase::SpeedingInTheAir || phase == Phase::SpeedingOnTheGround;
    frame.globalOverrides = {{"SPJumpState", phase == Phase::SpeedingInTheAir ? 1.0f : 0.0f},
                             {"SPWalkState", phase == Phase::WaitingSprinting ? 150.0f : 50.0f},
                             {"SPSneakState", phase == Phase::WaitingSneaking ? 1.0f : 0.0f},
                             {"SPSlidingState", phase == Phase::WaitingSliding ? 1.0f : 0.0f}};
    Sim::Game::ApplyFrame(frame);
    auto& state = State();
    // Switched on and begun, or past the first jump.
    state.activation.End();
    state.activation.Toggle();
    if (speeding) {
        state.activation.FirstJump();
    } else {
        state.activation.Begin();
    }
    state.inputCooldown = 0;
    state.slidingBonusCounter = 0;
    state.speedRamp.value = speeding ? 400.0 : 0.0;
    state.fallSpeedRamp.value = speeding ? 75.0 : 0.0;
}

bool StillIn(Phase phase) {
    const auto& state = State();
    if (phase == Phase::SpeedingInTheAir || phase == Phase::SpeedingOnTheGround) {
        return state.activation.JumpDetected() && state.speedRamp.value > 0.0;
    }
    return !state.activation.JumpDetected() && state.activation.ManagerStarted();
}

void Pass() {
    bool firstPass = false;
    if (IsGameplayActive()) {
        GameplayPass(firstPass);
    }
    // Every pass polls the keyboard and the gamepad.
    State().inputCooldown = 0;
}

} // namespace

TEST(GameplayPassAllocations, NoneAtLogLevelOneOrMoreWaitingOrSpeeding) {
    if (!AllocationCount::Counted()) {
        GTEST_SKIP() << "the thread sanitizer's runtime defines operator new: nothing is counted";
    }
    SetUpOnce();
    const Case cases[] = {
        {"waiting, standing", Phase::WaitingStanding},   {"waiting, sneaking", Phase::WaitingSneaking},
        {"waiting, sprinting", Phase::WaitingSprinting}, {"waiting, sliding", Phase::WaitingSliding},
        {"speeding, in the air", Phase::SpeedingInTheAir}, {"speeding, on the ground", Phase::SpeedingOnTheGround},
    };
    for (const int level : {1, 2, 3, 7}) {
        Settings::LoadFromText("[Debug]\nLogLevel = \"" + std::to_string(level) + "\"\n");
        ASSERT_EQ(logLevel.load(), level);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at LogLevel " + std::to_string(level));
            Hold(c.phase);
            Pass(); // anything made once, on a first use, is made here
            const std::size_t lines = Calls().consoleLines;
            const std::size_t writes = Calls().actorValueWrites;
            const std::size_t before = AllocationCount::ThisThread();
            constexpr int passes = 8;
            for (int i = 0; i < passes; ++i) {
                Pass();
            }
            EXPECT_EQ(AllocationCount::ThisThread() - before, 0u) << "allocations in " << passes << " passes";
            ASSERT_TRUE(StillIn(c.phase)) << "the passes left the phase they were to hold";
            // The passes did their work: the jump assist's commands, or both ramps' writes.
            if (c.phase == Phase::SpeedingInTheAir || c.phase == Phase::SpeedingOnTheGround) {
                EXPECT_EQ(Calls().actorValueWrites - writes, 2u * passes);
            } else {
                EXPECT_GE(Calls().consoleLines - lines, static_cast<std::size_t>(passes));
            }
        }
    }
}

// The jump's pass takes both ramps' first steps. A reload between them that changes SprintPowerRatio
// must not reach the second: both start from the same ratio of their caps.
TEST(GameplayPassSettings, AReloadDuringThePassActsOnTheNextPass) {
    SetUpOnce();
    Settings::LoadFromText("[GeneralMajor]\nSprintPowerRatio = \"0.5\"\n[Debug]\nLogLevel = \"1\"\n");
    Hold(Phase::WaitingSprinting);
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    frame.globalOverrides = {{"SPJumpState", 1.0f}, {"SPWalkState", 150.0f}};
    Sim::Game::ApplyFrame(frame);
    duringNextWrite = [] { Settings::LoadFromText("[GeneralMajor]\nSprintPowerRatio = \"0.25\"\n"); };
    Pass();
    ASSERT_EQ(duringNextWrite, nullptr) << "the pass wrote no actor value";
    const auto& state = State();
    ASSERT_TRUE(state.activation.JumpDetected());
    EXPECT_EQ(state.speedRamp.value, 0.5 * 400.0);
    EXPECT_EQ(state.fallSpeedRamp.value, 0.5 * 75.0);
    // The next pass reads the new load: a fresh jump shows its ratio.
    Hold(Phase::WaitingSprinting);
    Sim::Game::ApplyFrame(frame);
    Pass();
    EXPECT_EQ(state.speedRamp.value, 0.25 * 400.0);
    EXPECT_EQ(state.fallSpeedRamp.value, 0.25 * 75.0);
    Settings::LoadFromText("[GeneralMajor]\nSprintPowerRatio = \"0.7\"\n");
}

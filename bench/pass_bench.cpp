// One gameplay pass (menu gate, input poll, both ramp steps) of a speeding activation, beside a
// floor: the same game calls the pass makes, made directly.
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "Game/GameHost.h"
#include "Kit/Logger.h"
#include "Platform/Platform.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

// The simulator's game, linked in-process.
#include "Game.h"
#include "InProcessGame.h"

#include <cstdlib>
#include <iostream>

namespace {

constexpr const char* passMenus[] = {
    // The frame gate.
    "HUDMenu", "EndGameCreditsMenu", "DialogueMenu", "Console", "PauseMenu", "Console", "FaderMenu",
    "LoadingMenu", "MainMenu", "GalaxyStarMapMenu", "MissionBoard", "DataMenu", "GenesisTerminalMenu",
    "ContainerMenu", "BarterMenu", "SpaceshipEditorMenu",
    // The input poll's group checks.
    "PauseMenu", "Console", "FaderMenu", "LoadingMenu", "MainMenu", "GalaxyStarMapMenu", "MissionBoard",
    "DataMenu", "GenesisTerminalMenu", "ContainerMenu", "BarterMenu", "SpaceshipEditorMenu"};

bool SetUpGame() {
    SetUpInProcessGame("zephyrun-pass-bench");
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    frame.globalOverrides = {{"SPJumpState", 1.0f}, {"SPWalkState", 50.0f}};
    Sim::Game::ApplyFrame(frame);
    DKUtil::Logger::Init("ZephyrunPassBench", "10000");
    return true;
}

void SetLogLevel(int level) {
    Settings::LoadFromText("[Debug]\nLogLevel = \"" + std::to_string(level) + "\"\n");
    if (Settings::GetLogLevel() != level) {
        std::cerr << "LogLevel did not take\n";
        std::abort();
    }
}

// A speeding activation held in the air: both ramps step on every pass and it never ends.
void StartSpeeding() {
    static bool firstPass = true;
    if (firstPass) {
        GameplayPass(firstPass);
    }
    auto& state = State();
    state.speedToggled = true;
    state.managerStarted = false;
    state.jumpDetected = true;
    state.inputCooldown = 0;
    state.speedRamp.value = 400.0;
    state.fallSpeedRamp.value = 75.0;
}

void GameplayPassAt(benchmark::State& run, int level) {
    static const bool ready = SetUpGame();
    (void)ready;
    SetLogLevel(level);
    StartSpeeding();
    bool firstPass = false;
    for (auto _ : run) {
        if (IsGameplayActive()) {
            GameplayPass(firstPass);
        }
        // Keep the poll from seeing a key: the pass stays a speeding pass.
        State().inputCooldown = 0;
    }
    // The pass must have stayed a speeding pass held at the cap, or it measured something else.
    if (!State().jumpDetected || State().speedRamp.value < 400.0) {
        run.SkipWithError("the activation left the speeding state");
    }
}

void BM_GameplayPassLogLevel3(benchmark::State& run) {
    GameplayPassAt(run, 3);
}
void BM_GameplayPassLogLevel0(benchmark::State& run) {
    GameplayPassAt(run, 0);
}

// The floor: the pass's game calls without the plugin around them.
void BM_SameGameCallsDirectly(benchmark::State& run) {
    static const bool ready = SetUpGame();
    (void)ready;
    void* manager = *GameHost::MenuManagerSlot();
    GameForm jumpState = Utility::GetGlobalVariable("SPJumpState");
    GameForm player = *GameHost::PlayerSlot();
    float value = 0.0f;
    for (auto _ : run) {
        bool open = !*GameHost::PlayerSlot();
        for (const char* menu : passMenus) {
            GameString slot{};
            GameHost::MakeGameString(&slot, menu);
            open ^= GameHost::IsMenuOpen(manager, &slot);
            GameHost::ReleaseGameString(&slot);
        }
        Platform::GamepadState pad{};
        open ^= Platform::KeyState(84) != 0;
        open ^= Platform::GamepadGetState(0, &pad) != 0;
        value += GameHost::ReadGlobalValue(jumpState) + GameHost::ReadGlobalValue(jumpState);
        GameHost::WriteActorValue(player, GameHost::SpeedMultHandle(), value);
        GameHost::WriteActorValue(player, GameHost::FallSpeedMultHandle(), value);
        benchmark::DoNotOptimize(open);
    }
}

BENCHMARK(BM_SameGameCallsDirectly);
BENCHMARK(BM_GameplayPassLogLevel3);
BENCHMARK(BM_GameplayPassLogLevel0);

} // namespace

BENCHMARK_MAIN();

// One gameplay pass (menu gate, input poll, the speed adjuster) of the real plugin code against the
// simulator's game in-process, beside its floor: the same game calls the pass makes, made directly,
// timed in the same loop. Counters per pass: the time of both, their ratio, the heap allocations of
// both, and the bytes the pass adds to the log file (flushed after every line, as the game's log is).
#include <benchmark/benchmark.h>

#include "FrameLoop.h"
#include "Game/GameHost.h"
#include "Kit/Logger.h"
#include "Platform/Platform.h"
#include "Settings/Settings.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

// The simulator's game, linked in-process.
#include "AllocationCount.h"
#include "Game.h"
#include "InProcessGame.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* passMenus[] = {
    // The frame gate.
    "HUDMenu", "EndGameCreditsMenu", "DialogueMenu", "Console", "PauseMenu", "Console", "FaderMenu",
    "LoadingMenu", "MainMenu", "GalaxyStarMapMenu", "MissionBoard", "DataMenu", "GenesisTerminalMenu",
    "ContainerMenu", "BarterMenu", "SpaceshipEditorMenu",
    // The input poll's group checks.
    "PauseMenu", "Console", "FaderMenu", "LoadingMenu", "MainMenu", "GalaxyStarMapMenu", "MissionBoard",
    "DataMenu", "GenesisTerminalMenu", "ContainerMenu", "BarterMenu", "SpaceshipEditorMenu"};

// One game for every case of the process, whichever cases a filter picks or in whatever order.
struct BenchGame {
    std::filesystem::path log;
};

const BenchGame& Game() {
    static const BenchGame game = [] {
        const auto folder = SetUpInProcessGame("zephyrun-pass-bench");
        Sim::FrameState frame;
        frame.openMenus = {"HUDMenu"};
        Sim::Game::ApplyFrame(frame);
        DKUtil::Logger::Init("ZephyrunPassBench", "10000");
        bool firstPass = true;
        GameplayPass(firstPass); // InitOnce takes the handles and the base values
        return BenchGame{DKUtil::Logger::LogFilePath("ZephyrunPassBench")};
    }();
    return game;
}

void SetLogLevel(int level) {
    Settings::LoadFromText("[Debug]\nLogLevel = \"" + std::to_string(level) + "\"\n");
    if (Settings::GetLogLevel(Settings::Snapshot()) != level) {
        std::cerr << "LogLevel did not take\n";
        std::abort();
    }
}

void SetMovement(float jumpState) {
    Sim::FrameState frame;
    frame.openMenus = {"HUDMenu"};
    frame.globalOverrides = {{"SPJumpState", jumpState}, {"SPWalkState", 50.0f}};
    Sim::Game::ApplyFrame(frame);
}

// Held in the air at the cap: both ramps step on every pass and the activation never ends.
void HoldSpeeding() {
    auto& state = State();
    state.activation.End();
    state.activation.Toggle();
    state.activation.FirstJump();
    state.inputCooldown = 0;
    state.speedRamp.value = 400.0;
    state.fallSpeedRamp.value = 75.0;
}

// Switched on and standing: the jump assist sets jumpMult on every pass.
void HoldWaiting() {
    auto& state = State();
    state.activation.End();
    state.activation.Toggle();
    state.activation.Begin();
    state.inputCooldown = 0;
    state.speedRamp.value = 0.0;
    state.fallSpeedRamp.value = 0.0;
}

// The game calls of one pass, made directly.
struct Floor {
    void* manager = *GameHost::MenuManagerSlot();
    GameForm jumpState = Utility::GetGlobalVariable("SPJumpState");
    GameForm walkState = Utility::GetGlobalVariable("SPWalkState");
    GameForm sneakState = Utility::GetGlobalVariable("SPSneakState");
    GameForm slidingState = Utility::GetGlobalVariable("SPSlidingState");
    GameForm jumpMult = Utility::GetGlobalVariable("SPJumpMult");
    GameForm player = *GameHost::PlayerSlot();
    float value = 0.0f;

    bool MenusAndInput() {
        bool open = !*GameHost::PlayerSlot();
        for (const char* menu : passMenus) {
            GameString slot{};
            GameHost::MakeGameString(&slot, menu);
            open ^= GameHost::IsMenuOpen(*GameHost::MenuManagerSlot(), &slot);
            GameHost::ReleaseGameString(&slot);
        }
        Platform::GamepadState pad{};
        open ^= Platform::KeyState(84) != 0;
        open ^= Platform::GamepadGetState(0, &pad) != 0;
        return open;
    }
    void Speeding() {
        const bool open = MenusAndInput();
        value += GameHost::ReadGlobalValue(jumpState) + GameHost::ReadGlobalValue(jumpState);
        GameHost::WriteActorValue(player, GameHost::SpeedMultHandle(), value);
        GameHost::WriteActorValue(player, GameHost::FallSpeedMultHandle(), value);
        benchmark::DoNotOptimize(open);
    }
    // The jump test, the jumpMult mirror, the three movement tests and the jump assist's command.
    void Waiting() {
        const bool open = MenusAndInput();
        value += GameHost::ReadGlobalValue(jumpState) + GameHost::ReadGlobalValue(jumpMult) +
                 GameHost::ReadGlobalValue(slidingState) + GameHost::ReadGlobalValue(walkState) +
                 GameHost::ReadGlobalValue(sneakState);
        GameHost::RunConsoleCommand("0x14.setav jumpMult 3.000000");
        benchmark::DoNotOptimize(open);
        benchmark::DoNotOptimize(value);
    }
};

enum class Phase { Speeding, Waiting };

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::uintmax_t LogBytes(const std::filesystem::path& log) {
    std::error_code error;
    const auto size = std::filesystem::file_size(log, error);
    return error ? 0 : size;
}

// Each iteration times a batch of passes and a batch of the floor's calls, so that the clock's own
// cost stays out of both.
void PassBesideFloor(benchmark::State& run, int level, Phase phase) {
    const BenchGame& game = Game();
    SetLogLevel(level);
    SetMovement(phase == Phase::Speeding ? 1.0f : 0.0f);
    const auto hold = phase == Phase::Speeding ? HoldSpeeding : HoldWaiting;
    hold();
    Floor floor;
    constexpr int batch = 16;
    bool firstPass = false;
    double passSeconds = 0;
    double floorSeconds = 0;
    std::size_t passAllocations = 0;
    std::size_t floorAllocations = 0;
    std::uintmax_t logBytes = 0;
    for (auto _ : run) {
        const std::size_t floorStartAllocations = AllocationCount::ThisThread();
        const auto floorStart = Clock::now();
        for (int i = 0; i < batch; ++i) {
            phase == Phase::Speeding ? floor.Speeding() : floor.Waiting();
        }
        const auto floorTook = Clock::now() - floorStart;
        floorAllocations += AllocationCount::ThisThread() - floorStartAllocations;

        const std::uintmax_t logStart = LogBytes(game.log);
        const std::size_t passStartAllocations = AllocationCount::ThisThread();
        const auto passStart = Clock::now();
        for (int i = 0; i < batch; ++i) {
            if (IsGameplayActive()) {
                GameplayPass(firstPass);
            }
            // Keep the poll from counting down: every pass polls the keyboard and the gamepad.
            State().inputCooldown = 0;
        }
        const auto passTook = Clock::now() - passStart;
        passAllocations += AllocationCount::ThisThread() - passStartAllocations;
        logBytes += LogBytes(game.log) - logStart;

        passSeconds += Seconds(passTook);
        floorSeconds += Seconds(floorTook);
        run.SetIterationTime(Seconds(passTook) / batch);
    }
    // The pass must have stayed in its phase, or it measured something else.
    const auto& state = State();
    const ActivationFlags& flags = state.activation;
    const bool stayed = phase == Phase::Speeding ? flags.JumpDetected() && state.speedRamp.value >= 400.0
                                                 : !flags.JumpDetected() && flags.ManagerStarted();
    if (!stayed) {
        run.SkipWithError("the activation left the phase it was measured in");
    }
    const double passes = static_cast<double>(run.iterations()) * batch;
    run.counters["floor_us"] = floorSeconds / passes * 1e6;
    run.counters["ratio"] = passSeconds / floorSeconds;
    run.counters["allocs_per_pass"] = AllocationCount::Counted() ? static_cast<double>(passAllocations) / passes : -1;
    run.counters["floor_allocs_per_pass"] =
        AllocationCount::Counted() ? static_cast<double>(floorAllocations) / passes : -1;
    run.counters["log_bytes_per_pass"] = static_cast<double>(logBytes) / passes;
}

void BM_GameplayPassLogLevel0(benchmark::State& run) {
    PassBesideFloor(run, 0, Phase::Speeding);
}
void BM_GameplayPassLogLevel1(benchmark::State& run) {
    PassBesideFloor(run, 1, Phase::Speeding);
}
void BM_GameplayPassLogLevel3(benchmark::State& run) {
    PassBesideFloor(run, 3, Phase::Speeding);
}
// At the shipped LogLevel 1.
void BM_GameplayPassWaitingForFirstJump(benchmark::State& run) {
    PassBesideFloor(run, 1, Phase::Waiting);
}

BENCHMARK(BM_GameplayPassLogLevel0)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GameplayPassLogLevel1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GameplayPassLogLevel3)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GameplayPassWaitingForFirstJump)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();

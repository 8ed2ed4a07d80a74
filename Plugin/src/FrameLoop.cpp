#include "FrameLoop.h"

#include "Settings/Settings.h"
#include "Settings/Verdict.h"
#include "SpeedManager/SpeedManager.h"
#include "Utility.h"

#include <fmt/format.h>

std::atomic<bool> resetRequested{false};

namespace {
constexpr std::uint32_t defaultTimePerFrame = 50;
bool negativeReported = false;
} // namespace

void WorkerStarts() {
    Utility::LogDebug("Main Start");
    Settings::Load();
}

std::uint32_t SleepLength() {
    const std::int32_t timePerFrame = Settings::GetInt(Settings::Keys::TimePerFrame);
    if (timePerFrame >= 0) {
        negativeReported = false;
        return static_cast<std::uint32_t>(timePerFrame);
    }
    // An unsigned sleep of a negative count would last weeks: take the default instead.
    if (!negativeReported) {
        negativeReported = true;
        Utility::LogInfo(fmt::format("TimePerFrame:{} is negative, sleeping {} ms instead", timePerFrame,
                                     defaultTimePerFrame));
    }
    return defaultTimePerFrame;
}

void WorkerPass(std::uint32_t slept, bool& firstPass, void (*registerMenuHandler)()) {
    Settings::RetryWaiting(slept);
    if (registerMenuHandler) {
        registerMenuHandler();
    }
    if (IsGameplayActive()) {
        GameplayPass(firstPass);
    }
}

void ResetFrameLoop() {
    negativeReported = false;
    resetRequested.store(false);
    State() = SpeedManagerState{};
}

void GameplayPass(bool& firstPass) {
    auto& state = State();
    // Every setting of this pass from one load: a reload meanwhile acts on the next pass.
    const Settings::Snapshot settings;
    if (state.slidingBonusCounter > 0) {
        if (Utility::TraceOn()) {
            Utility::LogTrace(fmt::format("SlidingBonusCount:{}", state.slidingBonusCounter));
        }
        --state.slidingBonusCounter;
    }
    // Each game load may show the data-file box again: the first gameplay pass is one, and so is
    // each reset request, except the one served on that same pass (the loading screen of the first
    // load raised it).
    const bool firstLoad = firstPass;
    if (firstPass) {
        state.dataFileNoticeShown = false;
        InitOnce(settings);
        firstPass = false;
    }
    // What the last settings load found, told in the game from this thread: the game's menu thread
    // that reloads the settings must not run console commands.
    if (auto notice = Settings::TakeNotice()) {
        Utility::ExecuteCommand(fmt::format("cgf \"Debug.Notification\" \"{}\"", Settings::ConsoleText(*notice)),
                                Utility::ConsoleLabel);
    }
    if (resetRequested.load()) {
        StopScript(settings);
        Utility::LogTrace("ResetParameter");
        resetRequested.store(false);
        ResetJumpMult();
        if (!firstLoad) {
            state.dataFileNoticeShown = false;
        }
        InitOnce(settings);
        return;
    }
    PollActivationInput(settings);
    if (IsSpeedManagerActive()) {
        StartScript(settings);
        SpeedAdjuster(settings);
    } else {
        StopScript(settings);
    }
}

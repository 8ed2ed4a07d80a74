#include "WebCourse.h"

#include "FrameLoop.h"
#include "Game/GameAddress.h"
#include "Kit/Logger.h"
#include "Platform/Platform.h"
#include "Platform/WebHost.h"
#include "PluginInfo.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include "Game.h"
#include "Preview.h"
#include "Record.h"
#include "Scenario.h"

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

// The stand-in game's own addresses for the plugin's bindings.
std::uintptr_t GameHost::AddressOf(std::uint64_t id) {
    static const auto entries = Sim::Game::ContractEntries(0);
    for (const auto& entry : entries) {
        if (entry.id == id) {
            return static_cast<std::uintptr_t>(entry.offset);
        }
    }
    return 0;
}

namespace Web {

namespace {

using namespace Sim;
using namespace Sim::Preview;

// The plugin's log file, kept in memory: its lines are read after each frame, as the program's
// host reads the file.
class MemoryLog : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  public:
    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        std::size_t start = read_;
        for (std::size_t newline; (newline = text_.find('\n', start)) != std::string::npos; start = newline + 1) {
            std::string line = text_.substr(start, newline - start);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
        }
        read_ = start;
        return lines;
    }
    std::size_t Bytes() const { return text_.size(); }

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        text_.append(formatted.data(), formatted.size());
    }
    void flush_() override {}

  private:
    std::string text_;
    std::size_t read_ = 0;
};

// Everything of the plugin that a new process would have fresh: its settings and loads, the notice
// waiting, the log gate, the loop's and the speed manager's state.
void ResetPlugin() {
    Settings::EnsureDefaults();
    Settings::ForgetLoads();
    Settings::ResetToDefaults();
    (void)Settings::TakeNotice();
    logLevel.store(0);
    ResetFrameLoop();
}

::Platform::WebHost::Pad PadOf(const PadState& pad) {
    return {pad.connected, pad.buttons, pad.leftTrigger, pad.rightTrigger};
}

// One leg, played as the program's child process plays it (host/Child.cpp): the plugin loads, its
// worker starts, and each pause of the worker ends a frame.
class LegInModule {
  public:
    explicit LegInModule(Scenario scenario) : scenario_(std::move(scenario)) {}

    RunRecord Play() {
        Recorder& rec = TheRecorder();
        rec.OpenMemory();
        ResetPlugin();
        ::Platform::WebHost::SetSettingsFile(scenario_.ini);
        ::Platform::WebHost::ResetInput();
        Game::Create(scenario_);
        log_ = std::make_shared<MemoryLog>();
        const std::string version = std::to_string(PluginVersion);
        DKUtil::Logger::InitSink(log_, version);
        DKUtil::Logger::Loaded(PluginName, version);
        ApplyState(scenario_.frames.front(), 0);
        rec.Add(Kind::Host, "load", "true");

        std::optional<std::uint32_t> slept;
        ::Platform::WebHost::OnSleep([&slept](std::uint32_t milliseconds) { slept = milliseconds; });
        WorkerStarts();
        bool firstPass = true;
        for (int f = 1; f <= scenario_.frameCount + 1; ++f) {
            slept.reset();
            ::Platform::SleepMilliseconds(SleepLength());
            EndFrame(f - 1);
            if (f > scenario_.frameCount || SpeedUpOver(f - 1)) {
                break;
            }
            rec.SetFrame(f);
            rec.Add(Kind::Sleep, std::to_string(slept.value_or(0)));
            ApplyState(scenario_.frames[static_cast<std::size_t>(f)], f);
            for (const auto& event : scenario_.frames[static_cast<std::size_t>(f)].events) {
                Game::DeliverEvent(event);
            }
            // As the worker's loop does: a pass that fails is given up, the next one goes on.
            try {
                WorkerPass(*slept, firstPass, nullptr);
            } catch (...) {
            }
        }
        ::Platform::WebHost::OnSleep({});
        rec.Add(Kind::End);
        logBytes_ = log_->Bytes();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("no log"));
        return ReadRecordText(rec.TakeText());
    }

    std::size_t LogBytes() const { return logBytes_; }

  private:
    void ApplyState(const Frame& frame, int number) {
        Game::ApplyFrame(frame.state);
        ::Platform::WebHost::SetInput(frame.state.keys, PadOf(frame.state.pad), number);
        TheRecorder().Add(Kind::Frame, "");
    }

    void EndFrame(int number) {
        for (const auto& line : log_->NewLines()) {
            TheRecorder().AddAt(number, Kind::Log, line);
        }
        Game::RecordEndOfFrame();
        const auto polls = ::Platform::WebHost::TakePolls();
        for (int key : polls.keys) {
            TheRecorder().Add(Kind::KeyPolled, std::to_string(key));
        }
        if (polls.pad > 0) {
            TheRecorder().Add(Kind::PadPolled, std::to_string(polls.pad));
        }
    }

    // As the program's host ends a run with `end_after_stop`.
    bool SpeedUpOver(int frame) {
        if (!scenario_.endAfterStop) {
            return false;
        }
        if (Game::ScriptRunning()) {
            scriptStarted_ = true;
            scriptStoppedAt_.reset();
        } else if (scriptStarted_ && !scriptStoppedAt_) {
            scriptStoppedAt_ = frame;
        }
        return scriptStoppedAt_ && frame >= std::max(*scriptStoppedAt_, scenario_.endNotBefore) + *scenario_.endAfterStop;
    }

    Scenario scenario_;
    std::shared_ptr<MemoryLog> log_;
    std::size_t logBytes_ = 0;
    bool scriptStarted_ = false;
    std::optional<int> scriptStoppedAt_;
};

LegRun RunLegHere(const Leg& leg, const LegPlan& plan, const std::string& who, const std::optional<std::string>& ini) {
    LegRun run;
    run.plan = plan;
    const std::string name = "preview-" + leg.id + "-" + who;
    Scenario scenario;
    try {
        scenario = LoadScenarioText(LegScenario(leg, plan, name, false), name + ".toml");
    } catch (const ScenarioError& e) {
        run.failure = e.what();
        return run;
    }
    scenario.ini = ini;
    LegInModule played(std::move(scenario));
    const RunRecord record = played.Play();
    run.completed = record.ended;
    run.logBytes = played.LogBytes();
    ReadFrames(record, plan, run);
    return run;
}

} // namespace

std::string ReportPage(const std::string& path, const std::optional<std::string>& bytes) {
    Course course;
    course.pluginPath = std::string(PluginName) + " " + std::to_string(PluginVersion) + ", built into this page";
    course.yours = RunLegsAtTheirPace(
        DefaultPace, [&](const Leg& leg, const LegPlan& plan) { return RunLegHere(leg, plan, "yours", bytes); },
        std::launch::deferred);
    // The defaults' legs depend on the plugin alone, which a module cannot change: run once, as the
    // program's watch keeps them between drawings.
    static const std::vector<LegRun> defaults = RunLegsAtPace(
        DefaultPace, [](const Leg& leg, const LegPlan& plan) { return RunLegHere(leg, plan, "defaults", std::nullopt); },
        std::launch::deferred);
    course.defaults = defaults;
    ExamineCourse(course, path, bytes.has_value(), bytes.value_or(""));
    return Report(course);
}

} // namespace Web

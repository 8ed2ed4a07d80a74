#pragma once
// What the settings tests share: the log's lines captured, and a game folder of a test's own as the
// current directory, with the store at its defaults and the next load a game's start.
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Keeps the text of every line the default logger writes.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
  public:
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

  private:
    std::vector<std::string> lines_;
};

// The lines the default logger writes go to `sink_` while the object lives.
class CapturedLog {
  public:
    explicit CapturedLog(const char* name) : previous_(spdlog::default_logger()), sink_(std::make_shared<CaptureSink>()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(name, sink_));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> Take() { return sink_->Take(); }

  private:
    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<CaptureSink> sink_;
};

// Each test in a fresh game folder of its own, with Data/SFSE/Plugins made, as the current directory.
class InGameFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::random_device random;
        game_ = std::filesystem::temp_directory_path() / ("zephyrun-settings-" + std::to_string(random()));
        std::filesystem::create_directories(game_ / "Data/SFSE/Plugins");
        std::filesystem::current_path(game_);
        log_ = std::make_unique<CapturedLog>("settings test");
        Settings::ResetToDefaults();
        Settings::ForgetLoads();
        logLevel = 0;
    }

    void TearDown() override {
        Settings::ResetToDefaults();
        Settings::ForgetLoads();
        logLevel = 0;
        log_.reset();
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(game_, ignored);
    }

    std::filesystem::path game_;
    std::unique_ptr<CapturedLog> log_;

  private:
    std::filesystem::path previous_;
};

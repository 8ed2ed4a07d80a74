#pragma once
// What the verdict tests share: loads of a text as a game's start, at LogLevel 2, with the log's
// lines kept, and the verdict's diagnostic lines picked out of them.
#include "GameFolder.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Verdict.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class VerdictLines : public ::testing::Test {
  protected:
    void SetUp() override { log_ = std::make_unique<CapturedLog>("verdict test"); }
    void TearDown() override {
        Settings::ResetToDefaults();
        Settings::ForgetLoads();
        Settings::TakeNotice();
        logLevel = 0;
        log_.reset();
    }

    // Every line of a load of the text at the defaults, as a game's start: a reload that finds the
    // problems of the load before would say only that.
    std::vector<std::string> LinesOf(const std::string& text, std::int32_t level = 2) {
        Settings::ResetToDefaults();
        Settings::ForgetLoads();
        logLevel = level;
        log_->Take();
        Settings::LoadFromText(text);
        lines_ = log_->Take();
        return lines_;
    }

    // The verdict's diagnostic lines of that load, without its closing line; `parser` false cuts the
    // parser's own words off each.
    std::vector<std::string> VerdictOf(const std::string& text, bool parser = true) {
        std::vector<std::string> verdict;
        for (const std::string& line : LinesOf(text)) {
            if (line.rfind("Zephyrun.ini:", 0) == 0 && line.find(": loaded: ") == std::string::npos &&
                line.find(": not loaded: ") == std::string::npos) {
                verdict.push_back(parser ? line : line.substr(0, line.find(" (the TOML parser says: ")));
            }
        }
        return verdict;
    }

    std::vector<std::string> lines_; // of the last load
    std::unique_ptr<CapturedLog> log_;
};

// An editor that saves in place (truncate, then write) while the pause menu reloads: a read cut off
// by the save is a valid beginning of the file, and must never put values of two files in force.
#include "Settings/Store.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every key of the file set to `value`, with comments between them so that the file spans pages
// and a read can end between two keys.
std::string FileOf(int value) {
    const std::string v = "\"" + std::to_string(value) + "\"\n";
    const std::string padding = "# " + std::string(600, '-') + "\n";
    return "[GeneralMajor]\nSlidingBonusCount = " + v + padding + "MultiplierMaxThreshold = " + v + padding +
           "FallspeedMultiplierMaxThreshold = " + v + padding + "CrouchPowerRatio = " + v + padding +
           "[GeneralMinor]\nTimePerFrame = " + v + padding + "[Debug]\nLogLevel = " + v;
}

TEST(SettingsSaveRace, ASaveDuringTheReadNeverMixesTwoFiles) {
    const fs::path previous = fs::current_path();
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("zephyrun-save-race-" + std::to_string(random()));
    fs::create_directories(folder / "Data/SFSE/Plugins");
    fs::current_path(folder);
    const auto logger = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("race", std::make_shared<spdlog::sinks::null_sink_mt>()));
    const std::string files[] = {FileOf(300), FileOf(700)};
    const std::string path = "Data/SFSE/Plugins/Zephyrun.ini";
    const auto save = [&](const std::string& text) {
        // In place, as Notepad and most editors save: the file is emptied, then written whole.
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    };
    save(files[0]);
    Settings::ResetToDefaults();
    Settings::Load();

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread editor([&] {
        for (int i = 1; !stop.load(); ++i) {
            save(files[i % 2]);
            saves.fetch_add(1);
            // Bursts of saves and a breath between them, so that some reads fall between two saves
            // even where a read is slow (under wine), after either file in turn.
            if (i % 7 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    });
    int loads = 0, mixed = 0;
    std::set<int> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end || loads < 200) {
        Settings::Load();
        ++loads;
        const auto values = Settings::Current();
        const int first = values->GetInt("GeneralMajor", "SlidingBonusCount");
        seen.insert(first);
        const bool whole = values->GetFloat("GeneralMajor", "MultiplierMaxThreshold") == first &&
                           values->GetFloat("GeneralMajor", "FallspeedMultiplierMaxThreshold") == first &&
                           values->GetFloat("GeneralMajor", "CrouchPowerRatio") == first &&
                           values->GetInt("GeneralMinor", "TimePerFrame") == first &&
                           values->GetInt("Debug", "LogLevel") == first;
        mixed += whole ? 0 : 1;
    }
    stop = true;
    editor.join();
    Settings::ResetToDefaults();
    logLevel = 0;
    spdlog::set_default_logger(logger);
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    EXPECT_EQ(mixed, 0) << "of " << loads << " loads racing " << saves.load() << " saves";
    // The race was run: both files were put in force in turn.
    EXPECT_EQ(seen, (std::set<int>{300, 700})) << loads << " loads, " << saves.load() << " saves";
}

} // namespace

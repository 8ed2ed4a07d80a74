// An editor that saves in place (truncate, then write) while the pause menu reloads: a read cut off
// by the save, or made between two writes of one save, is a valid beginning of the file, and must
// never put values of two files in force.
#include "Settings/FileRead.h"
#include "Settings/Store.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every key of the file set to `value`, with comments between them so that the file spans pages
// and a read can end between two keys.
std::string FileOf(int value) {
    const std::string v = "\"" + std::to_string(value) + "\"\n";
    const std::string padding = "# " + std::string(600, '-') + "\n";
    return "[GeneralMajor]\nSlidingBonusCount = " + v + padding + "MultiplierMaxThreshold = " + v + padding +
           "FallspeedMultiplierMaxThreshold = " + v + padding + "CrouchPowerRatio = " + v + padding +
           "[GeneralMinor]\nTimePerFrame = " + v + padding + "[Debug]\nLogLevel = " + v;
}

const std::string path = "Data/SFSE/Plugins/Zephyrun.ini";

// Savers that write the file in place, as editors do.
void SaveWhole(const std::string& text) {
    // Notepad and most editors: the file is emptied, then written whole.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

void SaveInHalves(const std::string& text) {
    // Emptied, half written, then the rest a moment later (a busy machine, a slow disk): a read
    // between the two writes sees a valid beginning, the file's time and size holding still.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        const std::size_t half = text.size() / 2;
        std::fwrite(text.data(), 1, half, file);
        std::fflush(file);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::fwrite(text.data() + half, 1, text.size() - half, file);
        std::fclose(file);
    }
}

struct Race {
    int loads = 0, mixed = 0, saves = 0;
    std::set<int> seen;
    double seconds = 0;
};

// Reloads against a saver that saves the two files in turn in bursts, each burst followed by a rest
// longer than the settle time, so that each file is put in force in turn, until both were and at
// least `minLoads` loads ran.
Race RunRace(const std::function<void(const std::string&)>& save, int minLoads) {
    const std::string files[] = {FileOf(300), FileOf(700)};
    save(files[0]);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    Settings::ResetToDefaults();
    Settings::Load();

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread editor([&] {
        for (int burst = 1; !stop.load(); ++burst) {
            const auto until = Clock::now() + std::chrono::milliseconds(150);
            for (int i = 0; Clock::now() < until || i % 2 != burst % 2; ++i) {
                save(files[i % 2]);
                saves.fetch_add(1);
            }
            const auto rest = Clock::now() + std::chrono::milliseconds(Settings::settleMilliseconds + 60);
            while (!stop.load() && Clock::now() < rest) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    });
    Race race;
    const auto start = Clock::now();
    const auto limit = start + std::chrono::seconds(30);
    while ((race.loads < minLoads || race.seen.size() < 2) && Clock::now() < limit) {
        Settings::Load();
        ++race.loads;
        const auto values = Settings::Current();
        const int first = values->GetInt("GeneralMajor", "SlidingBonusCount");
        if (first == 300 || first == 700) {
            race.seen.insert(first);
        }
        const bool whole = values->GetFloat("GeneralMajor", "MultiplierMaxThreshold") == first &&
                           values->GetFloat("GeneralMajor", "FallspeedMultiplierMaxThreshold") == first &&
                           values->GetFloat("GeneralMajor", "CrouchPowerRatio") == first &&
                           values->GetInt("GeneralMinor", "TimePerFrame") == first &&
                           values->GetInt("Debug", "LogLevel") == first;
        race.mixed += whole ? 0 : 1;
    }
    race.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    editor.join();
    race.saves = saves.load();
    return race;
}

TEST(SettingsSaveRace, ASaveDuringTheReadNeverMixesTwoFiles) {
    const fs::path previous = fs::current_path();
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("zephyrun-save-race-" + std::to_string(random()));
    fs::create_directories(folder / "Data/SFSE/Plugins");
    fs::current_path(folder);
    const auto logger = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("race", std::make_shared<spdlog::sinks::null_sink_mt>()));
    struct Saver {
        const char* name;
        void (*save)(const std::string&);
    };
    for (const Saver& saver : {Saver{"emptied, then written whole", SaveWhole},
                               Saver{"emptied, half written, then the rest", SaveInHalves}}) {
        SCOPED_TRACE(saver.name);
        const Race race = RunRace(saver.save, 3000);
        std::printf("%s: %d loads racing %d saves in %.2f s, %d mixed\n", saver.name, race.loads, race.saves,
                    race.seconds, race.mixed);
        EXPECT_EQ(race.mixed, 0) << "of " << race.loads << " loads racing " << race.saves << " saves";
        // The race was run: both files were put in force in turn.
        EXPECT_EQ(race.seen, (std::set<int>{300, 700})) << race.loads << " loads, " << race.saves << " saves";
    }
    Settings::ResetToDefaults();
    logLevel = 0;
    spdlog::set_default_logger(logger);
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

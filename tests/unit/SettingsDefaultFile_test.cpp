// The settings file the plugin writes at a game start that finds nothing at the path: the
// documented file byte for byte, whole or not at all, never over anything that stands there, once
// however many starts race for it, and one log line when it cannot be written.
#include "GameFolder.h"
#include "Platform/Platform.h"
#include "Settings/DefaultFile.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string pathText = "Data/SFSE/Plugins/Zephyrun.ini";
const std::string writtenLine = "Zephyrun: no settings file was found: wrote the default one at " + pathText +
                                ", every setting at its default with its rule";
const std::string notWrittenStart =
    "Zephyrun: no settings file was found, and the default one could not be written at " + pathText + " (";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

// Everything below a folder: each entry's relative name, its kind and a file's bytes or a link's target.
std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> seen;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error)) {
        const fs::path& p = it->path();
        std::string entry = p.lexically_relative(folder).generic_string();
        if (it->is_symlink(error)) {
            entry += " -> " + fs::read_symlink(p, error).generic_string();
        } else if (it->is_directory(error)) {
            entry += "/";
        } else {
            entry += ": " + ReadBytes(p);
        }
        seen.push_back(std::move(entry));
    }
    std::sort(seen.begin(), seen.end());
    return seen;
}

// The names in a folder that begin with Zephyrun.ini: the file and anything a write left beside it.
std::vector<std::string> NamedLikeTheFile(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Zephyrun.ini", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// A game folder of its own as the current directory, the log captured, and the next load a game's start.
class SettingsDefaultFile : public InGameFolder {
  protected:
    // A game start: the lines of its load.
    std::vector<std::string> Start() {
        Settings::ForgetLoads();
        return Pause();
    }

    std::vector<std::string> Pause() {
        log_->Take();
        Settings::Load();
        return log_->Take();
    }
};

TEST_F(SettingsDefaultFile, IsTheDocumentedFileByteForByte) {
    const std::string documented = ReadBytes(fs::path(ZEPHYRUN_SOURCE_DIR) / "Plugin/src/Settings/Zephyrun.ini");
    ASSERT_FALSE(documented.empty()) << "Plugin/src/Settings/Zephyrun.ini not read";
    EXPECT_EQ(Settings::DefaultFileText(), documented);
}

TEST_F(SettingsDefaultFile, AFirstStartWritesItAndLoadsIt) {
    const std::vector<std::string> lines = Start();
    EXPECT_EQ(ReadBytes(pathText), Settings::DefaultFileText());
    EXPECT_EQ(Contents(game_ / "Data/SFSE/Plugins"), std::vector<std::string>{"Zephyrun.ini: " + std::string(Settings::DefaultFileText())});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), writtenLine);
    EXPECT_EQ(CountOf(lines, writtenLine), 1u);
    // Read on the same load: its values and its quieter log are in force at once.
    EXPECT_EQ(CountOf(lines, "Zephyrun: Category:Debug, SettingName:LogLevel, ConfigFileValue:1, Settings:1"), 1u);
    EXPECT_EQ(lines.back(), "Zephyrun.ini: loaded: 1 value changed, 0 refused, 0 ignored");
    EXPECT_EQ(logLevel.load(), 1);
    EXPECT_EQ(Settings::GetInt("Debug", "LogLevel"), 1);
    EXPECT_EQ(Settings::GetString("GeneralMajor", "ControllerButton"), "RB");
}

// A file deleted while the game runs is not written again until the next start.
TEST_F(SettingsDefaultFile, OnlyAGameStartWritesIt) {
    Start();
    {
        std::ofstream edited(pathText, std::ios::binary | std::ios::trunc);
        edited << "[GeneralMinor]\nTimePerFrame = \"30\"\n";
    }
    // Saved a while before the pause: read at once.
    fs::last_write_time(pathText, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    Pause();
    fs::remove(pathText);
    const std::vector<std::string> paused = Pause();
    EXPECT_EQ(paused.front(), "path:" + pathText + " not found");
    EXPECT_EQ(CountOf(paused, "Zephyrun: no settings file"), 0u);
    EXPECT_FALSE(fs::exists(pathText));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);

    Start();
    EXPECT_EQ(ReadBytes(pathText), Settings::DefaultFileText());
}

// Whatever stands at the path is the player's: a game start reads it as it is and writes nothing.
TEST_F(SettingsDefaultFile, WhatStandsAtThePathIsLeftAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const auto file = [](const char* text) {
        return [text] { std::ofstream(pathText, std::ios::binary | std::ios::trunc) << text; };
    };
    const std::vector<Case> cases = {
        {"an edited file", file("[GeneralMinor]\nTimePerFrame = \"30\"\n")},
        {"a file without the newer settings", file("[Debug]\nLogLevel = \"2\"\n")},
        {"a broken file", file("[GeneralMajor]\nSpeedManagerKey1 = \"T\n")},
        {"an empty file", file("")},
        {"a folder", [] {
             fs::create_directory(pathText);
             std::ofstream(fs::path(pathText) / "inside.txt") << "kept";
         }},
#ifndef _WIN32
        {"a link to a file", [] {
             std::ofstream("Data/SFSE/Plugins/elsewhere.ini") << "[GeneralMinor]\nTimePerFrame = \"40\"\n";
             fs::create_symlink("elsewhere.ini", pathText);
         }},
        {"a link to nothing", [] { fs::create_symlink("nothing.ini", pathText); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(game_ / "Data/SFSE/Plugins", ignored);
        fs::create_directories(game_ / "Data/SFSE/Plugins");
        c.make();
        const std::vector<std::string> before = Contents(game_ / "Data/SFSE/Plugins");
        const std::vector<std::string> lines = Start();
        EXPECT_EQ(Contents(game_ / "Data/SFSE/Plugins"), before);
        EXPECT_EQ(CountOf(lines, "Zephyrun: no settings file"), 0u);
    }
}

// A file planted at the first name the write tries beside the path: the write takes the next name,
// the planted file stays as it was, and nothing else is left beside the file.
TEST_F(SettingsDefaultFile, ATakenNameBesideTheFileIsPassedOver) {
#ifdef _WIN32
    const std::string process = std::to_string(GetCurrentProcessId());
#else
    const std::string process = std::to_string(getpid());
#endif
    const std::string planted = "Zephyrun.ini." + process + "-0.new";
    std::ofstream("Data/SFSE/Plugins/" + planted, std::ios::binary) << "planted";
    const std::vector<std::string> lines = Start();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), writtenLine);
    std::vector<std::string> expected{"Zephyrun.ini: " + std::string(Settings::DefaultFileText()), planted + ": planted"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Contents(game_ / "Data/SFSE/Plugins"), expected);
}

// A folder that refuses new files: one line says so, nothing is left behind, the defaults stay.
void ExpectNoFileWritten(const fs::path& game, const std::vector<std::string>& lines, const std::string& detail) {
    EXPECT_FALSE(fs::exists(game / pathText));
    EXPECT_EQ(CountOf(lines, notWrittenStart), 1u);
    EXPECT_EQ(CountOf(lines, "Zephyrun: no settings file"), 1u);
    if (!lines.empty()) {
        EXPECT_EQ(lines.front(), notWrittenStart + detail + "): the defaults apply");
    }
    EXPECT_EQ(CountOf(lines, "path:" + pathText + " not found"), 1u);
    EXPECT_EQ(lines.back(), "Zephyrun.ini: not loaded: every setting keeps its value");
    EXPECT_EQ(Settings::GetInt("Debug", "LogLevel"), 0);
    EXPECT_EQ(logLevel.load(), 0);
}

TEST_F(SettingsDefaultFile, AFailedWriteLeavesNothingAndSaysSoOnce) {
    fs::remove_all(game_ / "Data");
    ExpectNoFileWritten(game_, Start(), "the folder does not exist");
    EXPECT_FALSE(fs::exists(game_ / "Data"));
}

// A link to nothing at the path, made by the test's fixture (tests/CMakeLists.txt), since wine
// cannot make one: a game start says what stands there and writes nothing, neither over the link
// nor where it leads (under wine, which shows no such link, the write's own call finds it).
TEST_F(SettingsDefaultFile, ALinkToNothingIsToldAndLeftAsItWas) {
    const fs::path game = fs::path(ZEPHYRUN_UNWRITABLE_GAMES) / "dangling";
    if (!fs::is_directory(game / "Data/SFSE/Plugins")) {
        GTEST_SKIP() << "no game folder with a link to nothing at " << game << " (made by the test's fixture)";
    }
    fs::current_path(game);
    const std::vector<std::string> lines = Start();
    fs::current_path(game_);
    EXPECT_EQ(CountOf(lines, "Zephyrun: no settings file"), 0u);
    EXPECT_EQ(CountOf(lines, "path:"), 0u) << "called not found";
    EXPECT_EQ(CountOf(lines, "Zephyrun.ini: the file could not be read (a link to a file that does not exist)"), 1u);
    EXPECT_EQ(lines.back(), "Zephyrun.ini: not loaded: every setting keeps its value");
    EXPECT_FALSE(fs::exists(game / pathText)) << "a file was put in the link's place";
    EXPECT_FALSE(fs::exists(game / "Data/SFSE/Plugins/nothing.ini")) << "a file was put where the link leads";
    std::vector<std::string> beside = NamedLikeTheFile(game / "Data/SFSE/Plugins");
    // Under wine a link to nothing is not listed at all.
    std::erase(beside, "Zephyrun.ini");
    EXPECT_EQ(beside, std::vector<std::string>{}) << "a file was left beside the link";
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(game / pathText)));
#endif
}

// Game folders the test's fixture made (tests/CMakeLists.txt), since wine cannot make them:
// read-only/ has a Data/SFSE/Plugins without write permission, which binds every user but root;
// system/ has one that leads to a folder of the kernel's, where no user makes a file.
TEST_F(SettingsDefaultFile, AFolderThatRefusesNewFilesKeepsNoneOfIt) {
    const char* games = ZEPHYRUN_UNWRITABLE_GAMES;
    int tried = 0;
    for (const char* name : {"read-only", "system"}) {
        SCOPED_TRACE(name);
        const fs::path game = fs::path(games) / name;
        const fs::path plugins = game / "Data/SFSE/Plugins";
        if (!fs::is_directory(plugins)) {
            continue;
        }
        // Root writes a read-only folder all the same: then there is nothing to try.
        const Platform::FileWrite probe = Platform::WriteNewFile(plugins / "probe.txt", "probe");
        if (probe.status == Platform::FileWriteStatus::Written) {
            fs::remove(plugins / "probe.txt");
            continue;
        }
        ++tried;
        fs::current_path(game);
        Settings::ResetToDefaults();
        logLevel = 0;
        const std::vector<std::string> lines = Start();
        fs::current_path(game_);
        ExpectNoFileWritten(game, lines, Settings::WriteFailureWords(probe));
        EXPECT_EQ(NamedLikeTheFile(plugins), std::vector<std::string>{});
    }
    if (tried == 0) {
        GTEST_SKIP() << "no folder at " << games << " refuses a new file to this user (made by the test's fixture)";
    }
}

// Starts that race for the path: one writes, the others find its file, and a reader never sees a
// part of it. The text is large so that a write not done whole would be seen in the middle.
TEST_F(SettingsDefaultFile, RacingWritesMakeOneWholeFile) {
    const std::string text(1 << 20, 'z');
    const fs::path path = game_ / "Data/SFSE/Plugins/race.ini";
    for (int round = 0; round < 5; ++round) {
        fs::remove(path);
        std::atomic<bool> go{false};
        std::atomic<int> written{0}, existed{0}, failed{0}, torn{0};
        std::vector<std::thread> writers;
        for (int i = 0; i < 6; ++i) {
            writers.emplace_back([&] {
                while (!go.load()) {
                }
                const Platform::FileWrite w = Platform::WriteNewFile(path, text);
                (w.status == Platform::FileWriteStatus::Written  ? written
                 : w.status == Platform::FileWriteStatus::Exists ? existed
                                                                 : failed)
                    .fetch_add(1);
            });
        }
        std::thread reader([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < 200; ++i) {
                const Platform::FileRead r = Platform::ReadSmallFile(path, text.size() + 1);
                if (r.status == Platform::FileReadStatus::Read && r.text != text) {
                    torn.fetch_add(1);
                }
            }
        });
        go.store(true);
        for (auto& w : writers) {
            w.join();
        }
        reader.join();
        EXPECT_EQ(written.load(), 1) << "round " << round;
        EXPECT_EQ(existed.load(), 5) << "round " << round;
        EXPECT_EQ(failed.load(), 0) << "round " << round;
        EXPECT_EQ(torn.load(), 0) << "round " << round;
        EXPECT_EQ(ReadBytes(path), text);
        EXPECT_EQ(Contents(game_ / "Data/SFSE/Plugins").size(), 1u) << "a file was left beside it";
    }
}

#ifndef _WIN32
// Game starts in processes of their own, each loading the settings as the plugin does.
TEST_F(SettingsDefaultFile, RacingGameStartsMakeOneWholeFile) {
    for (int round = 0; round < 5; ++round) {
        fs::remove(pathText);
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                const CapturedLog quiet("child");
                Settings::ForgetLoads();
                Settings::Load();
                // A start that read the file while another start's write was still taking its
                // temporary name away saw it change: it reads it again on its next passes.
                for (int pass = 0; pass < 20 && Settings::GetInt("Debug", "LogLevel") != 1; ++pass) {
                    Settings::RetryWaiting(50);
                }
                _exit(Settings::GetInt("Debug", "LogLevel") == 1 ? 0 : 1);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a start did not load the written file";
        }
        EXPECT_EQ(Contents(game_ / "Data/SFSE/Plugins"),
                  std::vector<std::string>{"Zephyrun.ini: " + std::string(Settings::DefaultFileText())});
    }
}
#endif

} // namespace

#include <gtest/gtest.h>

#include "Kit/Logger.h"
#include "Platform/Platform.h"
#include "Utility.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Each test logs into a folder of its own under the temporary folder (CTest runs the tests as
// parallel processes), never into the machine's Documents folder.
std::filesystem::path TestFolder() {
    return std::filesystem::temp_directory_path() /
           (std::string("zephyrun-logging-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

std::filesystem::path TestLog() {
    return TestFolder() / "My Games" / "Starfield" / "SFSE" / "Logs" / "Zephyrun.log";
}

void InitTestLog() {
    DKUtil::Logger::InitFile(TestLog(), "10000");
}

std::string ReadLog() {
    std::ifstream file(TestLog(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The messages of the lines written, without the prefix; each line must end in CR LF.
std::vector<std::string> Messages(const std::string& log) {
    std::vector<std::string> messages;
    static const std::regex line(
        R"(\[[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\]\[info\]\([A-Za-z]+\.cpp:[0-9]+\) (.*))");
    std::size_t start = 0;
    while (start < log.size()) {
        auto end = log.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF: " << log.substr(start);
        if (end == std::string::npos) {
            break;
        }
        std::smatch match;
        std::string text = log.substr(start, end - start);
        EXPECT_TRUE(std::regex_match(text, match, line)) << text;
        messages.push_back(match.size() > 1 ? match[1].str() : text);
        start = end + 2;
    }
    return messages;
}

class Logging : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
        InitTestLog();
        logLevel = 0;
    }
    void TearDown() override {
        logLevel = 0;
        // The file is closed before its folder goes (Windows keeps an open file's folder).
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("no file"));
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
    }
};
} // namespace

TEST_F(Logging, SetUpLineAndLineShape) {
    Utility::Notification("braces {} and {0} stay");
    auto log = ReadLog();
    auto messages = Messages(log);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Logger init - Starfield 10000");
    EXPECT_EQ(messages[1], "braces {} and {0} stay");
    // Every plugin message carries the location of the one statement inside Notification.
    EXPECT_NE(log.find("](Logger.cpp:"), std::string::npos);
    EXPECT_NE(log.find("](Utility.cpp:"), std::string::npos);
    EXPECT_EQ(spdlog::default_logger()->name(), "global log");
}

TEST_F(Logging, GatesFollowLogLevel) {
    struct Case {
        std::int32_t level;
        bool info, debug, trace;
    };
    const Case cases[] = {{-5, true, true, true},
                          {0, true, true, true},
                          {1, true, true, false},
                          {2, true, false, false},
                          {3, false, false, false}};
    for (const auto& c : cases) {
        InitTestLog();
        logLevel = c.level;
        Utility::LogInfo("info line");
        Utility::LogDebug("debug line");
        Utility::LogTrace("trace line");
        std::vector<std::string> expected{"Logger init - Starfield 10000"};
        if (c.info) {
            expected.push_back("info line");
        }
        if (c.debug) {
            expected.push_back("debug line");
        }
        if (c.trace) {
            expected.push_back("trace line");
        }
        EXPECT_EQ(Messages(ReadLog()), expected) << "LogLevel " << c.level;
    }
}

TEST_F(Logging, EachStartEmptiesTheFile) {
    Utility::Notification("from the first start");
    InitTestLog();
    Utility::Notification("from the second start");
    EXPECT_EQ(Messages(ReadLog()),
              (std::vector<std::string>{"Logger init - Starfield 10000", "from the second start"}));
}

// Only the path is made here: the plugin's own log is written by the simulator's runs, in Documents
// folders of their own.
TEST(LogFilePath, DocumentsThenTheScriptExtendersLogsFolder) {
    const auto path = DKUtil::Logger::LogFilePath("Zephyrun");
    EXPECT_EQ(path, Platform::DocumentsFolder() / "My Games" / "Starfield" / "SFSE" / "Logs" / "Zephyrun.log");
}

TEST(ToHexString, LowerCaseWithoutLeadingZeros) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {20, "0x14"}, {0, "0x0"}, {255, "0xff"}, {0xABCDEF01u, "0xabcdef01"}, {0xFFFFFFFFu, "0xffffffff"}};
    for (auto [value, text] : cases) {
        EXPECT_EQ(Utility::ToHexString(value), text);
    }
}

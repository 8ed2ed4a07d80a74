// The fatal report: box text, critical log line, process end.
#include "Game/REL.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <iostream>

namespace {

TEST(RELFatal, BoxTextShortensTheSourceFile) {
    const std::pair<const char*, const char*> files[] = {
        {"/work/main/Plugin/src/Game/REL.cpp", "Game/REL.cpp"},
        {"C:\\build\\include\\REL\\ID.h", "REL\\ID.h"},
        {"src/main.cpp", "main.cpp"},              // at the start
        {"/a/src/b/include/c.h", "b/include/c.h"}, // the leftmost folder
        {"/a/mysrc/x.cpp", "/a/mysrc/x.cpp"},      // no whole folder name: kept whole
        {"/a/srcs/x.cpp", "/a/srcs/x.cpp"},
        {"x.cpp", "x.cpp"},
    };
    for (const auto& [file, shown] : files) {
        EXPECT_EQ(REL::FatalText(file, 42, "message"), std::string(shown) + "(42): message");
    }
}

TEST(RELFatalDeathTest, LogsShowsAndEndsWithOne) {
    if (std::filesystem::path::preferred_separator == L'\\') {
        GTEST_SKIP() << "the Windows message box waits for its OK button";
    }
    // Where no box can be shown the box text goes to the standard error stream, beside the log line.
    auto fatal = [](const std::string& message) {
        auto logger = std::make_shared<spdlog::logger>(
            "test", std::make_shared<spdlog::sinks::ostream_sink_mt>(std::cerr));
        logger->set_pattern("[%l](%s:%#) %v");
        spdlog::set_default_logger(logger);
        REL::Fatal(message);
    };
    EXPECT_EXIT(
        fatal("boom"), testing::ExitedWithCode(1),
        "\\[critical\\]\\(REL_Fatal_test\\.cpp:[0-9]+\\) boom\n.*REL_Fatal_test\\.cpp\\([0-9]+\\): boom");
    EXPECT_EXIT(fatal("bad \xFF text"), testing::ExitedWithCode(1), ": <character encoding error>");
}

} // namespace

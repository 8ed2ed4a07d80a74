// The order of a console command and its trace line, which a hosted run cannot see: there the
// console lines and the log lines are recorded apart.
#include <gtest/gtest.h>

#include "Utility.h"

#include "InProcessGame.h"
#include "Record.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {
// Log lines go to the simulator's record, beside the console lines, in the order they happen.
class RecordSink : public spdlog::sinks::base_sink<std::mutex> {
  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        Sim::TheRecorder().Add(Sim::Kind::Log, std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
};

// "kind \t frame \t text ..." lines of the record, console and log only.
std::vector<std::string> ConsoleAndLog(const std::filesystem::path& record) {
    std::vector<std::string> seen;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        const char kind = line.empty() ? '\0' : line[0];
        if (kind != static_cast<char>(Sim::Kind::Console) && kind != static_cast<char>(Sim::Kind::Log)) {
            continue;
        }
        const auto text = line.find('\t', 2) + 1;
        seen.push_back(std::string(1, kind) + " " + line.substr(text, line.find('\t', text) - text));
    }
    return seen;
}
} // namespace

TEST(ConsoleRunner, TheCommandReachesTheGameBeforeItsTraceLine) {
    const auto folder = SetUpInProcessGame("zephyrun-console-test");
    const auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("record", std::make_shared<RecordSink>()));
    logLevel = 0;
    const auto record = folder / "console.txt";
    Sim::TheRecorder().Open(record.string());
    Utility::ExecuteCommandOnPlayer("setav jumpMult 0");
    Sim::TheRecorder().Open((folder / "rest.txt").string());
    spdlog::set_default_logger(previous);

    EXPECT_EQ(ConsoleAndLog(record), (std::vector<std::string>{"C 0x14.setav jumpMult 0",
                                                               "L   ConsoleCommand: 0x14.setav jumpMult 0"}));
}

// A pause-menu reload of the shipped settings file beside toml++ parsing the same text alone, the
// worker's reads, and how long the worker waits on the settings guard while reloads run.
//
// The log goes to a null sink unless stated: the file's LogLevel 0 still has every trace line
// formatted and handed to the logger, but the disk stays out of the figures. ReloadLoggingToFile
// shows the whole cost with the game's flush-every-line file log.
#include "Settings/FileGuard.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string distText;

void UseNullLogger() {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>()));
}

void TomlParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        toml::table table =
            toml::parse(std::string_view(distText), std::string_view("Data/SFSE/Plugins/Zephyrun.ini"));
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(TomlParseOnly);

void TomlParseFileOnly(benchmark::State& state) {
    for (auto _ : state) {
        toml::table table = toml::parse_file("Data/SFSE/Plugins/Zephyrun.ini");
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(TomlParseFileOnly);

// Mean load time of each benchmark that ran, for the summary.
std::vector<std::pair<std::string, double>> loadSeconds;
std::vector<std::pair<std::string, double>> parseSeconds;

// The last run of a benchmark stands: the earlier ones only found its number of iterations.
void Record(const std::string& name, double load, double parse) {
    if (!loadSeconds.empty() && loadSeconds.back().first == name) {
        loadSeconds.back().second = load;
        parseSeconds.back().second = parse;
        return;
    }
    loadSeconds.emplace_back(name, load);
    parseSeconds.emplace_back(name, parse);
}

// A reload timed beside toml++'s parse_file of the same file in the same loop: the parse is the
// least any load must do. Run in a game folder holding that file.
void ReloadBesideParseFile(benchmark::State& state, const fs::path& gameFolder, const std::string& name) {
    const fs::path previous = fs::current_path();
    fs::current_path(gameFolder);
    // The file's LogLevel in force, as on every pause after the first; a refused file keeps 0.
    Settings::ResetToDefaults();
    Settings::Load();
    if (Settings::GetLogLevel(Settings::Snapshot()) != 1) {
        state.SkipWithError("the file did not load");
        fs::current_path(previous);
        return;
    }
    double parse = 0;
    double load = 0;
    for (auto _ : state) {
        const auto parseStart = std::chrono::steady_clock::now();
        {
            toml::table table = toml::parse_file("Data/SFSE/Plugins/Zephyrun.ini");
            benchmark::DoNotOptimize(table);
        }
        const auto loadStart = std::chrono::steady_clock::now();
        Settings::Load();
        const auto end = std::chrono::steady_clock::now();
        parse += std::chrono::duration<double>(loadStart - parseStart).count();
        const double loadSeconds = std::chrono::duration<double>(end - loadStart).count();
        load += loadSeconds;
        state.SetIterationTime(loadSeconds);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size("Data/SFSE/Plugins/Zephyrun.ini"));
    state.counters["parse_file_us"] = benchmark::Counter(parse * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = load / parse;
    Record(name, load / static_cast<double>(state.iterations()), parse / static_cast<double>(state.iterations()));
    fs::current_path(previous);
}

fs::path shippedFolder;
fs::path dottedFolder;
fs::path worstFolder;

void BM_ReloadShippedFile(benchmark::State& state) {
    ReloadBesideParseFile(state, shippedFolder, "BM_ReloadShippedFile");
}
BENCHMARK(BM_ReloadShippedFile)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A settings file may hold at most 64 KiB: this one comes as close as whole lines allow, every
// setting and every filler line a dotted key.
void BM_ReloadDottedKeys64KiB(benchmark::State& state) {
    ReloadBesideParseFile(state, dottedFolder, "BM_ReloadDottedKeys64KiB");
}
BENCHMARK(BM_ReloadDottedKeys64KiB)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The slowest file to parse that the guard still lets through, of those tried.
void BM_ReloadWorstAcceptedFile(benchmark::State& state) {
    ReloadBesideParseFile(state, worstFolder, "BM_ReloadWorstAcceptedFile");
}
BENCHMARK(BM_ReloadWorstAcceptedFile)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The shipped settings as top-level dotted keys, then dotted keys of a table the plugin does not
// read, up to the largest size a settings file may have; their values are long enough for the file
// to reach that size within the bound on dotted parts.
std::string DottedKeysText() {
    std::string text = "# Every key dotted.\n";
    std::istringstream lines(distText);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[')) {
            section = line.substr(1, line.find(']') - 1);
        } else if (!line.empty() && line.front() != '#' && line.find('=') != std::string::npos) {
            text += section + "." + line + "\n";
        }
    }
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("Extra.Group{}.Setting{} = \"{:020}\"\n", i % 97, i, i * 7);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}

// The shipped settings, then in a table the plugin does not read: as many floats as the guard
// allows (each read through a string stream of its own); keys of 64 parts up to the bound on dotted
// parts, the first half making 63 tables each and the second walking the last 63 of them, each of
// its parts a search through every table made before; and keys holding arrays nested 100 deep up
// to the size bound, the costliest lines for their size found. The guard's other costly shapes
// (arrays of tables walked by headers, tables made by headers and then defined) cost less.
std::string WorstAcceptedText() {
    std::string text = distText + "\n[Extra]\nfloats = [1.5";
    for (std::size_t i = 1; i < Settings::maxFloats; ++i) {
        text += ", 1.5";
    }
    text += "]\n";
    std::string chain = "a";
    for (std::size_t i = 2; i < Settings::maxKeyParts - 1; ++i) {
        chain += ".a";
    }
    const std::size_t keys = Settings::maxDottedParts / Settings::maxKeyParts;
    for (std::size_t i = 0; i < keys; ++i) {
        text += i < keys / 2 ? fmt::format("t{}.{}.x = 1\n", i, chain)
                             : fmt::format("t{}.{}.w{} = 1\n", keys / 2 - 1, chain, i);
    }
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("n{} = {}\n", i, nested);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}

// Files within the guard's bounds whose verdict once rescanned the text for every line it looked
// at, and others of the shapes the verdict's helpers walk: each load timed beside toml++ parsing the
// same text, and gathered for the summary printed after the run.
struct Shape {
    const char* name;
    std::string (*text)();
};

// Lines of `line` up to the size bound, leaving `room` bytes for what comes after.
std::string Filled(std::string text, const std::string& line, std::size_t room) {
    while (text.size() + line.size() + room <= Settings::maxFileBytes) {
        text += line;
    }
    return text;
}

std::string KeyTwiceAfterMultiLineString() {
    const std::string tail = "\"\"\"\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n";
    return Filled("[GeneralMinor]\nNote = \"\"\"\n", "TimePerFrame = 1\n", tail.size()) + tail;
}
std::string KeyTwiceAfterShortLines() {
    const std::string tail = "\"\"\"\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n";
    return Filled("[GeneralMinor]\nNote = \"\"\"\n", "a=1\n", tail.size()) + tail;
}
std::string MissingQuoteAfterBlankLines() {
    return std::string(30000, '\n') + "[GeneralMinor]\nTimePerFrame = \"50\n";
}
std::string DefaultFileGrownMissingQuote() {
    const std::string last = "LogLevel = \"1\n";
    std::string text = distText.substr(0, distText.rfind("LogLevel"));
    return Filled(text, "# a note of the player's, kept beside the setting it is about\n", last.size()) + last;
}
std::string KeyTwiceAfterComments() {
    const std::string tail = "TimePerFrame = \"50\"\nTimePerFrame = \"60\"\n";
    return Filled("[GeneralMinor]\n", "# a comment line of some length, as players write them\n", tail.size()) + tail;
}
std::string CurlyQuotesInOneValue() {
    const std::string head = "[GeneralMinor]\nFxWwiseEffectID = \xe2\x80\x9c";
    return Filled(head, "\xe2\x80\x9d", 1) + "\n";
}
std::string MixedCurlyQuotesInOneValue() {
    return Filled("[GeneralMinor]\nFxWwiseEffectID = \xe2\x80\x9c", "\xe2\x80\x98x\xc2\xbb", 1) + "\n";
}
std::string TableTwiceAfterManyKeys() {
    std::string text = "[GeneralMinor]\n";
    for (int i = 0; text.size() < Settings::maxFileBytes / 2; ++i) {
        text += fmt::format("k{} = \"1\"\n", i);
    }
    text += "[Debug]\n[GeneralMinor]\n";
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("k{} = \"1\"\n", i);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}
// Found by the fuzzer: the keys under both tables compared one by one for one they share.
std::string TableTwiceNoKeyShared() {
    std::string text = "[GeneralMinor]\n";
    for (int i = 0; text.size() < Settings::maxFileBytes / 2; ++i) {
        text += fmt::format("a{} = \"1\"\n", i);
    }
    text += "[Debug]\n[GeneralMinor]\n";
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("b{} = \"1\"\n", i);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}
std::string ManyUnknownKeysNearNames() {
    std::string text = "[GeneralMajor]\n";
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("SpeedManagerKy{} = \"1\"\n", i);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}
std::string ManyUnknownTables() {
    std::string text;
    for (int i = 0;; ++i) {
        const std::string line = fmt::format("[T{}]\n", i);
        if (text.size() + line.size() > Settings::maxFileBytes) {
            break;
        }
        text += line;
    }
    return text;
}
std::string LongLineMissingQuote() {
    return Filled("[GeneralMinor]\nFxWwiseEffectID = \"", "x", 1) + "\n";
}
std::string AccentsThenNoBreakSpace() {
    return Filled("[GeneralMinor]\nFxWwiseEffectID = \"", "\xc3\xad", 8) + "\"\xc2\xa0# x\n";
}
std::string NotUtf8AtTheEnd() {
    return Filled("", "# comment\n", 2) + "\xe9\n";
}
std::string MultiLineStringNeverClosed() {
    return Filled("[GeneralMinor]\nNote = \"\"\"\n", "TimePerFrame = \"1\"\n", 0);
}
std::string HeaderCutAfterBlankLines() {
    return std::string(60000, '\n') + "[Gener";
}
std::string KeyTwiceInsideArrays() {
    const std::string tail = "]\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n";
    return Filled("[GeneralMinor]\nList = [\n", "[1],\n", tail.size()) + tail;
}
std::string CrOnlyLineEndings() {
    std::string text = distText;
    std::replace(text.begin(), text.end(), '\n', '\r');
    return Filled(text, "# note\r", 0);
}
std::string KeyAboveFirstTableGivenBelow() {
    return Filled("TimePerFrame = \"40\"\n[GeneralMinor]\nTimePerFrame = \"50\"\n", "# comment line\n", 0);
}

const Shape shapes[] = {
    {"KeyTwiceAfterMultiLineString", KeyTwiceAfterMultiLineString},
    {"KeyTwiceAfterShortLines", KeyTwiceAfterShortLines},
    {"MissingQuoteAfterBlankLines", MissingQuoteAfterBlankLines},
    {"DefaultFileGrownMissingQuote", DefaultFileGrownMissingQuote},
    {"KeyTwiceAfterComments", KeyTwiceAfterComments},
    {"CurlyQuotesInOneValue", CurlyQuotesInOneValue},
    {"MixedCurlyQuotesInOneValue", MixedCurlyQuotesInOneValue},
    {"TableTwiceAfterManyKeys", TableTwiceAfterManyKeys},
    {"TableTwiceNoKeyShared", TableTwiceNoKeyShared},
    {"ManyUnknownKeysNearNames", ManyUnknownKeysNearNames},
    {"ManyUnknownTables", ManyUnknownTables},
    {"LongLineMissingQuote", LongLineMissingQuote},
    {"AccentsThenNoBreakSpace", AccentsThenNoBreakSpace},
    {"NotUtf8AtTheEnd", NotUtf8AtTheEnd},
    {"MultiLineStringNeverClosed", MultiLineStringNeverClosed},
    {"HeaderCutAfterBlankLines", HeaderCutAfterBlankLines},
    {"KeyTwiceInsideArrays", KeyTwiceInsideArrays},
    {"CrOnlyLineEndings", CrOnlyLineEndings},
    {"KeyAboveFirstTableGivenBelow", KeyAboveFirstTableGivenBelow},
};

// A pause's reload of the shape, at the LogLevel of the shipped file, timed beside toml++ parsing
// its text alone (refused or not).
void ReloadShape(benchmark::State& state, const fs::path& gameFolder, const std::string& name) {
    const fs::path previous = fs::current_path();
    fs::current_path(shippedFolder);
    Settings::ResetToDefaults();
    Settings::Load();
    fs::current_path(gameFolder);
    std::ifstream file("Data/SFSE/Plugins/Zephyrun.ini", std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    double parse = 0;
    double load = 0;
    for (auto _ : state) {
        const auto parseStart = std::chrono::steady_clock::now();
        try {
            toml::table table = toml::parse(std::string_view(text), std::string_view("Data/SFSE/Plugins/Zephyrun.ini"));
            benchmark::DoNotOptimize(table);
        } catch (const toml::parse_error&) {
        }
        const auto loadStart = std::chrono::steady_clock::now();
        Settings::Load();
        const auto end = std::chrono::steady_clock::now();
        parse += std::chrono::duration<double>(loadStart - parseStart).count();
        const double loadTime = std::chrono::duration<double>(end - loadStart).count();
        load += loadTime;
        state.SetIterationTime(loadTime);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["parse_us"] = parse / n * 1e6;
    state.counters["load_over_parse"] = load / parse;
    Record(name, load / n, parse / n);
    fs::current_path(previous);
}

std::vector<fs::path> shapeFolders;

void RegisterShapes(const fs::path& root) {
    for (const Shape& shape : shapes) {
        const fs::path folder = root / shape.name;
        fs::create_directories(folder / "Data/SFSE/Plugins");
        std::ofstream(folder / "Data/SFSE/Plugins/Zephyrun.ini", std::ios::binary) << shape.text();
        const std::string name = std::string("BM_Shape/") + shape.name;
        benchmark::RegisterBenchmark(name.c_str(), [folder, name](benchmark::State& state) {
            ReloadShape(state, folder, name);
        })->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
    }
}

// Each load's ratio to the shipped file's and to the worst accepted file's, in one table.
void PrintSummary() {
    const auto find = [](const char* name) {
        for (const auto& [benchmark, seconds] : loadSeconds) {
            if (benchmark == name) {
                return seconds;
            }
        }
        return 0.0;
    };
    const double shipped = find("BM_ReloadShippedFile");
    const double worst = find("BM_ReloadWorstAcceptedFile");
    std::printf("\n%-42s %10s %10s %10s %12s\n", "load", "us", "x shipped", "x worst", "load/parse");
    for (std::size_t i = 0; i < loadSeconds.size(); ++i) {
        const auto& [name, seconds] = loadSeconds[i];
        std::printf("%-42s %10.1f %10.2f %10.3f %12.2f\n", name.c_str(), seconds * 1e6,
                    shipped > 0 ? seconds / shipped : 0.0, worst > 0 ? seconds / worst : 0.0,
                    parseSeconds[i].second > 0 ? seconds / parseSeconds[i].second : 0.0);
    }
}

void LoadFromText(benchmark::State& state) {
    for (auto _ : state) {
        Settings::LoadFromText(distText);
    }
}
BENCHMARK(LoadFromText);

void ReloadLoggingToFile(benchmark::State& state) {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>("bench.log", true);
    auto logger = std::make_shared<spdlog::logger>("bench file", sink);
    logger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(logger);
    for (auto _ : state) {
        Settings::Load();
    }
    UseNullLogger();
}
BENCHMARK(ReloadLoggingToFile);

// The speed manager's reads on one pass: about twenty values.
using namespace Settings::Keys;
constexpr Settings::FloatKey floatKeys[] = {MultiplierDownRate,
                                            MultiplierUpRate,
                                            MultiplierMinThreshold,
                                            MultiplierMaxThreshold,
                                            FallspeedMultiplierDownRate,
                                            FallspeedMultiplierUpRate,
                                            FallspeedMultiplierMinThreshold,
                                            FallspeedMultiplierMaxThreshold,
                                            FirstJumpMultiplier,
                                            CrouchPowerRatio,
                                            SprintPowerRatio,
                                            MultiplierDownRate,
                                            MultiplierUpRate,
                                            MultiplierMinThreshold,
                                            MultiplierMaxThreshold,
                                            FallspeedMultiplierDownRate,
                                            FallspeedMultiplierUpRate,
                                            FallspeedMultiplierMinThreshold,
                                            FallspeedMultiplierMaxThreshold,
                                            FirstJumpMultiplier};

void TwentyReadsOneByOne(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        for (const Settings::FloatKey key : floatKeys) {
            sum += Settings::GetFloat(key);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(TwentyReadsOneByOne);

void TwentyReadsFromOneSnapshot(benchmark::State& state) {
    for (auto _ : state) {
        const Settings::Snapshot values;
        double sum = 0;
        for (const Settings::FloatKey key : floatKeys) {
            sum += values.GetFloat(key);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(TwentyReadsFromOneSnapshot);

// The worker takes snapshots while another thread reloads the file back to back. Each sample is the
// time of one pass through the guard (acquire, copy the pointer, release), so it bounds the wait.
// The control run has the other thread parse the same file with toml++ alone, never touching the
// guard: its tail is what the machine adds by itself (interrupts, preemption, the other thread's
// system calls), and any excess of the reload run over it is waiting on the guard.
enum class Other { ParsesAlone, Reloads };

double onePercentOfReloadNs = 0; // measured before the benchmarks run

void GuardWait(benchmark::State& state, Other other) {
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::atomic<long long> roundNanoseconds{0};
    std::thread worker([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const auto start = std::chrono::steady_clock::now();
            if (other == Other::Reloads) {
                Settings::Load();
            } else {
                toml::table table = toml::parse_file("Data/SFSE/Plugins/Zephyrun.ini");
                benchmark::DoNotOptimize(table);
            }
            roundNanoseconds +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
            ++rounds;
        }
    });
    std::vector<std::int64_t> samples;
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto values = Settings::Current();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(values);
        samples.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
    }
    stop = true;
    worker.join();

    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) {
        return static_cast<double>(
            samples[static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1))]);
    };
    const auto over = [&](double limit) {
        return static_cast<double>(samples.end() - std::upper_bound(samples.begin(), samples.end(),
                                                                    static_cast<std::int64_t>(limit)));
    };
    state.counters["rounds"] = static_cast<double>(rounds.load());
    state.counters["round_mean_ns"] =
        static_cast<double>(roundNanoseconds.load()) / static_cast<double>(std::max(rounds.load(), 1L));
    state.counters["wait_p50_ns"] = at(0.5);
    state.counters["wait_p99.99_ns"] = at(0.9999);
    state.counters["wait_p99.999_ns"] = at(0.99999);
    state.counters["wait_max_ns"] = static_cast<double>(samples.back());
    state.counters["over_250ns"] = over(250);
    state.counters["over_1pct_reload"] = over(onePercentOfReloadNs);
}
BENCHMARK_CAPTURE(GuardWait, control, Other::ParsesAlone)->Iterations(5'000'000)->UseRealTime();
BENCHMARK_CAPTURE(GuardWait, duringReloads, Other::Reloads)->Iterations(5'000'000)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    std::ifstream dist(ZEPHYRUN_DIST_INI, std::ios::binary);
    std::ostringstream text;
    text << dist.rdbuf();
    distText = text.str();

    // --shapes_to=FOLDER writes the files of the shapes there (the fuzzer's seeds) and stops.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--shapes_to=")) {
            const fs::path to(argument.substr(std::string_view("--shapes_to=").size()));
            fs::create_directories(to);
            std::ofstream(to / "WorstAcceptedFile.ini", std::ios::binary) << WorstAcceptedText();
            for (const Shape& shape : shapes) {
                std::ofstream(to / (std::string(shape.name) + ".ini"), std::ios::binary) << shape.text();
            }
            return 0;
        }
    }
    // A game folder of its own with the shipped file in place.
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("zephyrun-settings-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "Data/SFSE/Plugins");
    fs::copy_file(ZEPHYRUN_DIST_INI, folder / "Data/SFSE/Plugins/Zephyrun.ini");
    shippedFolder = folder;
    dottedFolder = folder / "dotted";
    fs::create_directories(dottedFolder / "Data/SFSE/Plugins");
    std::ofstream(dottedFolder / "Data/SFSE/Plugins/Zephyrun.ini", std::ios::binary) << DottedKeysText();
    worstFolder = folder / "worst";
    fs::create_directories(worstFolder / "Data/SFSE/Plugins");
    std::ofstream(worstFolder / "Data/SFSE/Plugins/Zephyrun.ini", std::ios::binary) << WorstAcceptedText();
    // Saved a while ago, as a player's file is at a pause: a file saved a moment ago waits.
    for (const fs::path& game : {shippedFolder, dottedFolder, worstFolder}) {
        fs::last_write_time(game / "Data/SFSE/Plugins/Zephyrun.ini", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    }
    fs::current_path(folder);
    UseNullLogger();

    constexpr int warmUp = 200, timed = 2000;
    for (int i = 0; i < warmUp; ++i) {
        Settings::Load();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < timed; ++i) {
        Settings::Load();
    }
    onePercentOfReloadNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / timed /
        100;
    benchmark::AddCustomContext("one percent of a reload", std::to_string(onePercentOfReloadNs) + " ns");

    RegisterShapes(folder / "shapes");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();

    fs::current_path(previous);
    fs::remove_all(folder);
    return 0;
}

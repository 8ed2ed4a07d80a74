// Address-library load speed. Each load is timed beside a floor measured in the same loop: reading
// the same file into memory and writing K x 16 bytes into a new section of the same kind, which is
// what any loader must do at least. The counters give the floor and the ratio load / floor.
#include "Game/REL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

namespace {
using Clock = std::chrono::steady_clock;

// The published files for 1.14.74.0, Steam and Microsoft Store; each is timed where it is present.
const std::filesystem::path SteamFile = ZEPHYRUN_SHARED_DIR "/fixtures/versionlib-1-14-74-0.bin";
const std::filesystem::path StoreFile = ZEPHYRUN_SHARED_DIR "/fixtures/versionlib-1-14-74-0-1.bin";
constexpr REL::Version GameVersion{1, 14, 74, 0};

std::string SectionName() {
    static unsigned counter = 0;
    return "ZephyrunBench-" + std::to_string(++counter);
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// 4,000,000 records whose type bytes follow the mix of the published file (mostly "ID + 1" with a
// small, usually scaled, offset step), so the decoder meets the same branches and byte lengths.
std::filesystem::path SyntheticFile() {
    // Removed again when the benchmark ends.
    struct Scratch {
        std::filesystem::path path;
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const Scratch scratch{[] {
        constexpr std::uint32_t count = 4'000'000;
        const std::pair<std::uint8_t, double> mix[] = {
            {0xA1, 398369}, {0x91, 198393}, {0x21, 149682}, {0xB1, 74447}, {0x41, 18212}, {0xA2, 17414},
            {0xC1, 15978},  {0xB2, 6918},   {0xC2, 5604},   {0xD1, 5538},  {0x22, 2446},  {0x92, 2435},
            {0x31, 1679},   {0x42, 1268},   {0xF1, 1205},   {0xD2, 1137},  {0x71, 961},   {0x11, 939},
            {0x51, 556},    {0xF2, 432},    {0xC4, 346},    {0x72, 237},
        };
        std::vector<double> weights;
        for (auto [type, weight] : mix) {
            weights.push_back(weight);
        }
        std::mt19937_64 random(74);
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        std::vector<char> bytes;
        auto put = [&](std::uint64_t value, std::size_t width) {
            for (std::size_t i = 0; i < width; ++i) {
                bytes.push_back(static_cast<char>(value >> (8 * i)));
            }
        };
        constexpr std::size_t widths[] = {8, 0, 1, 1, 2, 2, 2, 4};
        const std::string_view name = "Starfield.exe";
        put(2, 4);
        for (std::uint32_t part : {1u, 14u, 74u, 0u}) {
            put(part, 4);
        }
        put(name.size(), 4);
        bytes.insert(bytes.end(), name.begin(), name.end());
        put(8, 4);
        put(count, 4);
        put(0x00, 1);
        put(1, 8);
        put(0x1000, 8);
        for (std::uint32_t i = 1; i < count; ++i) {
            const auto type = mix[pick(random)].first;
            put(type, 1);
            put(random() % 200 + 1, widths[type & 7]);
            // Subtractions stay small beside the sums, as in the published file.
            const std::size_t offsetCode = (type >> 4) & 7;
            put(offsetCode == 3 || offsetCode == 5 ? random() % 4 + 1 : random() % 200 + 1,
                widths[offsetCode]);
        }
        auto file = std::filesystem::temp_directory_path() / "zephyrun-bench-versionlib-4m.bin";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }()};
    return scratch.path;
}

std::uint32_t RecordCount(const std::filesystem::path& path) {
    REL::database::istream_t reader(path);
    REL::database::header_t header;
    return REL::database::header_t::read(reader, header) ? 0 : header.address_count;
}

// The least work of a load: the file's bytes in memory and the table's bytes written once.
Clock::duration Floor(const std::filesystem::path& path, std::uint32_t count) {
    const auto name = *Platform::Utf8ToWide(SectionName());
    const std::uint64_t size = std::uint64_t{count} * sizeof(REL::database::mapping_t);
    const auto start = Clock::now();
    REL::database::istream_t reader(path);
    auto bytes = reader.rest();
    Platform::Section section;
    if (!Platform::CreateSection(name, size, section) || !Platform::MapSection(section, size)) {
        std::abort();
    }
    std::memset(section.view, 0x5A, static_cast<std::size_t>(size));
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
    const auto took = Clock::now() - start;
    Platform::CloseSection(section);
    Platform::RemoveSection(name);
    return took;
}

Clock::duration FirstLoad(const std::filesystem::path& path) {
    auto database = std::make_unique<REL::IDDatabase>();
    const auto name = SectionName();
    const auto start = Clock::now();
    auto error = database->TryLoadFile(path, GameVersion, name);
    const auto took = Clock::now() - start;
    if (error || database->attached()) {
        std::abort();
    }
    benchmark::DoNotOptimize(database->table().data());
    return took;
}

void LoadBesideFloor(benchmark::State& state, const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the address-library file is absent");
        return;
    }
    const auto count = RecordCount(path);
    double floor = 0;
    double load = 0;
    for (auto _ : state) {
        const double floorSeconds = Seconds(Floor(path, count));
        const double loadSeconds = Seconds(FirstLoad(path));
        floor += floorSeconds;
        load += loadSeconds;
        state.SetIterationTime(loadSeconds);
    }
    state.counters["records"] = count;
    state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = load / floor;
}

void BM_LoadRealFile(benchmark::State& state, const std::filesystem::path& path) {
    LoadBesideFloor(state, path);
}
void BM_LoadSynthetic4M(benchmark::State& state) {
    LoadBesideFloor(state, SyntheticFile());
}

// A second module of the process finds the table decoded: it reads the header and maps the view.
void BM_AttachToExistingSection(benchmark::State& state) {
    const auto path = std::filesystem::exists(SteamFile) ? SteamFile : SyntheticFile();
    const auto name = SectionName();
    REL::IDDatabase creator;
    if (creator.TryLoadFile(path, GameVersion, name)) {
        state.SkipWithError("the first load failed");
        return;
    }
    double firstLoad = 0;
    constexpr int firstLoads = 5;
    for (int i = 0; i < firstLoads; ++i) {
        firstLoad += Seconds(FirstLoad(path));
    }
    firstLoad /= firstLoads;

    double attach = 0;
    for (auto _ : state) {
        auto database = std::make_unique<REL::IDDatabase>();
        const auto start = Clock::now();
        auto error = database->TryLoadFile(path, GameVersion, name);
        const double seconds = Seconds(Clock::now() - start);
        if (error || !database->attached()) {
            state.SkipWithError("did not attach");
            return;
        }
        benchmark::DoNotOptimize(database->table().data());
        attach += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["first_load_ms"] = firstLoad * 1000;
    state.counters["ratio"] = attach / static_cast<double>(state.iterations()) / firstLoad;
}

BENCHMARK_CAPTURE(BM_LoadRealFile, Steam, SteamFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LoadRealFile, Store, StoreFile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_LoadSynthetic4M)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_AttachToExistingSection)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();

// The settings loader on arbitrary file text. After every load the store must still hold exactly
// its keys, logLevel must follow LogLevel, no text that could alter a console command and no number
// the speed manager cannot compute with may be in force, and no load may cost more than
// maxLoadsOfTheShippedFile loads of the shipped file (timed in this build at start), unless the TOML
// parser alone takes most of it: what the guard lets the parser see is bounded by the guard's own
// measurements, and the slowest files it accepts parse in more than that; nor more than a few loads
// of a plain file of its size (what any text of that size costs the passes that read it whole). The number readers are also checked against the C library's strtol and strtof (glibc, "C"
// locale) on the raw input, which stands for any file text.
#include "Settings/DefaultFile.h"
#include "Settings/NumberText.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <class T> bool SameKeys(const Settings::Table<T>& a, const Settings::Table<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& entry : a) {
        if (!b.contains(entry.first)) {
            return false;
        }
    }
    return true;
}

// The console texts in force are of their standard forms only.
bool OnlyOf(std::string_view text, std::string_view allowed, std::size_t maxLength) {
    return !text.empty() && text.size() <= maxLength && text.find_first_not_of(allowed) == std::string_view::npos;
}
constexpr std::string_view hexDigits = "0123456789abcdefABCDEF";
constexpr std::string_view soundCharacters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_.-";

// Values the speed manager could not compute with to a finite end.
bool NumbersInRange(const Settings::Values& values) {
    const auto get = [&](const char* key) { return values.GetFloat("GeneralMajor", key); };
    for (const char* prefix : {"", "Fallspeed"}) {
        const std::string p(prefix);
        const std::string multiplier = p.empty() ? "Multiplier" : p + "Multiplier";
        const double min = get((multiplier + "MinThreshold").c_str());
        const double max = get((multiplier + "MaxThreshold").c_str());
        const double down = get((multiplier + "DownRate").c_str());
        const double up = get((multiplier + "UpRate").c_str());
        if (!(min >= 0.01f && std::isfinite(min) && max >= 0.0 && max <= 1e6 && down >= 0.0 && down <= 0.98f &&
              up >= 0.0 && up <= 10.0)) {
            return false;
        }
    }
    const double sprint = get("SprintPowerRatio");
    return sprint >= 0.0 && std::isfinite(sprint) && std::fabs(get("CrouchPowerRatio")) <= 1e18 &&
           std::fabs(get("FirstJumpMultiplier")) <= 1e18 && values.GetInt("GeneralMinor", "TimePerFrame") <= 1000;
}

void CheckStore() {
    const auto values = Settings::Current();
    const Settings::Values defaults = Settings::DefaultValues();
    using Settings::TableOf;
    using Settings::Type;
    for (const std::string_view section : Settings::settingSections) {
        Check(SameKeys(TableOf<Type::Bool>(*values, section), TableOf<Type::Bool>(defaults, section)));
        Check(SameKeys(TableOf<Type::String>(*values, section), TableOf<Type::String>(defaults, section)));
        Check(SameKeys(TableOf<Type::Int>(*values, section), TableOf<Type::Int>(defaults, section)));
        Check(SameKeys(TableOf<Type::Float>(*values, section), TableOf<Type::Float>(defaults, section)));
    }
    Check(logLevel.load() == values->GetInt("Debug", "LogLevel"));
    Check(OnlyOf(values->GetString("GeneralMajor", "EffectShaderFormIDForSpeedUp"), hexDigits, 8));
    Check(OnlyOf(values->GetString("GeneralMinor", "FxWwiseEffectID"), soundCharacters, 128));
    Check(NumbersInRange(*values));
}

void CheckNumberReaders(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long integer = std::strtol(text.c_str(), &end, 10);
    const bool intRefused =
        end == text.c_str() || errno == ERANGE || integer < INT32_MIN || integer > INT32_MAX;
    const auto parsedInt = Settings::ParseIntText(text);
    Check(intRefused ? !parsedInt : parsedInt && *parsedInt == integer);

    // glibc's hexadecimal reader rounds some subnormals wrongly and flags underflow unlike its
    // decimal reader, so hexadecimal texts are left to the unit tests.
    if (text.find_first_of("xX") != std::string::npos) {
        return;
    }
    errno = 0;
    const float real = std::strtof(text.c_str(), &end);
    const bool floatRefused = end == text.c_str() || errno == ERANGE;
    const auto parsedFloat = Settings::ParseFloatText(text);
    Check(floatRefused == !parsedFloat);
    if (parsedFloat) {
        Check(std::isnan(real)
                  ? std::isnan(*parsedFloat) && std::signbit(real) == std::signbit(*parsedFloat)
                  : std::bit_cast<std::uint32_t>(real) == std::bit_cast<std::uint32_t>(*parsedFloat));
    }
}

// A load runs on the game's thread: none may cost more than this many loads of the shipped file.
constexpr double maxLoadsOfTheShippedFile = 50;
constexpr double maxLoadsOverTheParse = 3;
double shippedLoadSeconds = 0;

double TimedLoad(std::string_view text) {
    const auto start = std::chrono::steady_clock::now();
    Settings::LoadFromText(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of loads of the shipped file, at the level its LogLevel sets, after a few to warm up.
double ShippedLoadSeconds(int loads) {
    const std::string_view shipped = Settings::DefaultFileText();
    std::vector<double> times;
    for (int i = 0; i < loads + 5; ++i) {
        times.push_back(TimedLoad(shipped));
    }
    std::sort(times.begin() + 5, times.end());
    return times[5 + static_cast<std::size_t>(loads) / 2];
}

// A load over the bound is timed again before it counts, beside the shipped file timed again: a
// moment the process lost the processor, or other processes of the run sharing it, make no slow
// load. Its state is set again before each try.
void LoadInTime(const std::string& text, bool again) {
    double seconds = TimedLoad(text);
    if (seconds <= maxLoadsOfTheShippedFile * shippedLoadSeconds) {
        return;
    }
    const double shipped = std::max(shippedLoadSeconds, ShippedLoadSeconds(9));
    for (int tries = 0; tries < 3; ++tries) {
        Settings::ResetToDefaults();
        logLevel = 0;
        if (again) {
            Settings::LoadFromText(text);
        }
        seconds = std::min(seconds, TimedLoad(text));
    }
    if (seconds <= maxLoadsOfTheShippedFile * shipped) {
        return;
    }
    double parse = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            toml::table table = toml::parse(std::string_view(text), std::string_view("Zephyrun.ini"));
        } catch (const toml::parse_error&) {
        }
        parse = std::min(parse, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The load's own work (the guard, the verdict, the readers) may cost up to twice the parse.
    if (seconds <= maxLoadsOverTheParse * parse) {
        return;
    }
    // A text the parser refuses early is still read whole by the guard and the verdict: such a
    // load may cost what a plain file of its size costs (a table of that many keys), times the
    // same margin, timed now under the same load of the machine. Only a cost that grows faster
    // than the text is a fault. (Its keys are no settings: each is a problem, as in a broken file.)
    std::string plain = "[GeneralMinor]\n";
    for (int i = 0;; ++i) {
        const std::string line = "k" + std::to_string(i) + " = \"1\"\n";
        if (plain.size() + line.size() > text.size()) {
            break;
        }
        plain += line;
    }
    double plainSeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        Settings::ResetToDefaults();
        logLevel = 0;
        plainSeconds = std::min(plainSeconds, TimedLoad(plain));
    }
    Settings::ResetToDefaults();
    logLevel = 0;
    if (again) {
        Settings::LoadFromText(text);
    }
    Settings::LoadFromText(text);
    if (seconds <= maxLoadsOverTheParse * plainSeconds) {
        return;
    }
    std::fprintf(stderr,
                 "a load of %zu bytes took %.0f us, %.1f times the shipped file's %.1f us; the parse alone %.0f us, a "
                 "plain file of its size %.0f us\n",
                 text.size(), seconds * 1e6, seconds / shipped, shipped * 1e6, parse * 1e6, plainSeconds * 1e6);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    shippedLoadSeconds = ShippedLoadSeconds(55);
    std::fprintf(stderr, "the shipped file loads in %.1f us\n", shippedLoadSeconds * 1e6);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Settings::ResetToDefaults();
    logLevel = 0;
    LoadInTime(text, false);
    CheckStore();
    // A second load over the first one's values, as at the next pause.
    LoadInTime(text, true);
    CheckStore();
    CheckNumberReaders(text);
    return 0;
}

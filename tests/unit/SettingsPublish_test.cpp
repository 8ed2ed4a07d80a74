// Whether a reload puts a new set of values in force: only when the file changed a value. The pause
// menu reloads the file each time it opens; a reload that changes nothing copies nothing, and the
// readers keep the set they hold.
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class SettingsPublish : public ::testing::Test {
  protected:
    void SetUp() override {
        previousLogger_ = spdlog::default_logger();
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(
            "publish test", std::make_shared<spdlog::sinks::null_sink_mt>()));
        previousLevel_ = logLevel.load();
        Settings::ResetToDefaults();
    }
    void TearDown() override {
        Settings::ResetToDefaults();
        logLevel = previousLevel_;
        spdlog::set_default_logger(previousLogger_);
    }

  private:
    std::shared_ptr<spdlog::logger> previousLogger_;
    std::int32_t previousLevel_ = 0;
};

struct Case {
    std::string what;
    std::string first;  // loaded before the set is taken
    std::string second; // the reload
    bool published;     // whether the reload put a new set in force
};

TEST_F(SettingsPublish, AReloadPublishesOnlyWhatChangedAValue) {
    const std::string timePerFrame30 = "[GeneralMinor]\nTimePerFrame = \"30\"\n";
    const Case cases[] = {
        {"the same file again", timePerFrame30, timePerFrame30, false},
        {"the same values in another file", timePerFrame30,
         "# edited\n[GeneralMinor]\nTimePerFrame = \"30.0\"\nFxWwiseEffectOn = \"true\"\n", false},
        {"the defaults written out", "", "[GeneralMinor]\nTimePerFrame = \"50\"\n[Debug]\nLogLevel = \"0\"\n",
         false},
        {"a text the same as the one in force", "[GeneralMajor]\nControllerButton = \"LB\"\n",
         "[GeneralMajor]\nControllerButton = \"LB\"\n", false},
        {"a refused value", timePerFrame30, "[GeneralMinor]\nTimePerFrame = \"1001\"\n", false},
        {"a file that is not TOML", timePerFrame30, "[GeneralMinor\nTimePerFrame = \"40\"\n", false},
        {"an empty file", timePerFrame30, "", false},
        {"a changed number", timePerFrame30, "[GeneralMinor]\nTimePerFrame = \"40\"\n", true},
        {"a changed text", "[GeneralMajor]\nControllerButton = \"LB\"\n",
         "[GeneralMajor]\nControllerButton = \"A\"\n", true},
        {"a changed switch", "", "[GeneralMinor]\nFxWwiseEffectOn = \"false\"\n", true},
        // Compared by their bits, -0 is another value than 0.
        {"0 then -0", "[GeneralMajor]\nMultiplierMaxThreshold = \"0\"\n",
         "[GeneralMajor]\nMultiplierMaxThreshold = \"-0\"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::ResetToDefaults();
        Settings::LoadFromText(c.first);
        // Held, as a reader holds it: a new set cannot take its address.
        const auto before = Settings::Current();
        Settings::LoadFromText(c.second);
        const auto after = Settings::Current();
        EXPECT_EQ(after.get() != before.get(), c.published);
    }
}

} // namespace

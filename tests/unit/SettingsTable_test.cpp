// The table of settings against itself: each default reads as its type and meets its own rule, and
// the words of each rule (in refusal lines, the README and the shipped file) name its bounds.
#include "Settings/Table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <string>

namespace {

// A row takes only a rule of its own number type: a float row given the whole-number rule (which
// states no range) does not compile. Held here while compiling.
template <class Rule>
concept FloatRowTakes = requires(Rule rule) {
    Settings::FloatSetting("GeneralMajor", "K", "1", rule);
};
template <class Rule>
concept IntRowTakes = requires(Rule rule) {
    Settings::IntSetting("GeneralMajor", "K", "1", rule);
};
static_assert(FloatRowTakes<decltype(Settings::Rules::cap)> &&
              !FloatRowTakes<decltype(Settings::Rules::anyWholeNumber)> &&
              !FloatRowTakes<decltype(Settings::Rules::frameTime)>);
static_assert(IntRowTakes<decltype(Settings::Rules::anyWholeNumber)> &&
              IntRowTakes<decltype(Settings::Rules::frameTime)> &&
              !IntRowTakes<decltype(Settings::Rules::cap)>);

std::string NameOf(const Settings::Setting& row) {
    return std::string(row.section) + "." + std::string(row.key);
}

// The default text read whole, at double precision as the store reads it; nothing if it is not whole.
template <class T> std::optional<T> Whole(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

TEST(SettingsTable, EveryDefaultReadsAsItsTypeAndMeetsItsRule) {
    for (const Settings::Setting& row : Settings::settingsTable) {
        SCOPED_TRACE(NameOf(row) + " = \"" + std::string(row.defaultText) + "\"");
        switch (row.type) {
        case Settings::Type::Bool:
            EXPECT_TRUE(row.defaultText == "true" || row.defaultText == "false");
            break;
        case Settings::Type::String:
            EXPECT_TRUE(Settings::Accepts(row.text, row.defaultText));
            break;
        case Settings::Type::Int: {
            const auto value = Whole<std::int32_t>(row.defaultText);
            ASSERT_TRUE(value);
            EXPECT_TRUE(Settings::Accepts(row.number, *value));
            break;
        }
        case Settings::Type::Float: {
            const auto value = Whole<double>(row.defaultText);
            ASSERT_TRUE(value);
            EXPECT_TRUE(Settings::Accepts(row.number, *value));
            // A file holding the default text stores the float of it: that float must pass too.
            EXPECT_TRUE(Settings::Accepts(row.number, static_cast<float>(*value)));
            break;
        }
        }
    }
}

// The numbers a rule's refusal words hold are its finite bounds, read as floats (as the file's
// values are), and the words for people are a part of the refusal words. A bound at the end of the
// type's own range (any finite float, any 32-bit number) is not written.
TEST(SettingsTable, RuleWordsNameTheRulesBounds) {
    const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e-?[0-9]+)?)");
    const auto written = [](double bound) {
        return std::isfinite(bound) && std::fabs(bound) != std::numeric_limits<double>::max() &&
               bound != std::numeric_limits<std::int32_t>::min() && bound != std::numeric_limits<std::int32_t>::max();
    };
    for (const Settings::Setting& row : Settings::settingsTable) {
        if (row.type != Settings::Type::Int && row.type != Settings::Type::Float) {
            continue;
        }
        const Settings::NumberRule& rule = row.number;
        SCOPED_TRACE(NameOf(row) + ", must be " + std::string(rule.refusal));
        std::multiset<float> said;
        const std::string refusal(rule.refusal);
        for (auto it = std::sregex_iterator(refusal.begin(), refusal.end(), number); it != std::sregex_iterator();
             ++it) {
            said.insert(std::strtof(it->str().c_str(), nullptr));
        }
        std::multiset<float> bounds;
        for (const double bound : {rule.low, rule.high}) {
            if (written(bound)) {
                bounds.insert(static_cast<float>(bound));
            }
        }
        EXPECT_EQ(said, bounds);
        EXPECT_NE(refusal.find(rule.documented), std::string::npos) << "documented as \"" << rule.documented << "\"";
    }
}

// A console text's rule for people says its longest length.
TEST(SettingsTable, TextRuleWordsNameTheLongestText) {
    for (const Settings::Setting& row : Settings::settingsTable) {
        if (row.type == Settings::Type::String && row.text.allowed) {
            EXPECT_NE(std::string(row.text.documented).find(std::to_string(row.text.maxLength)), std::string::npos)
                << NameOf(row) << ": " << row.text.documented;
        }
    }
}

} // namespace

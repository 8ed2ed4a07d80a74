// The game version text, the names it chooses, and the truncation report.
#include "Game/REL.h"

#include <gtest/gtest.h>

namespace {
using REL::GamePlatform;
using REL::Version;

// A text may leave out trailing parts, which then read as 0: "1.14" is 1.14.0.0. It may not leave
// a part empty or give a fifth one.
TEST(RELVersion, ParsesUpToFourDecimalParts) {
    // Each part fits in 16 bits, so 65535 is the largest accepted and 65536 is refused below.
    // Leading zeros do not switch to octal: "002" is plain 2.
    const std::pair<const char*, Version> accepted[] = {
        {"1.14.74.0", {1, 14, 74, 0}}, {"1.14", {1, 14, 0, 0}},
        {"7", {7, 0, 0, 0}},           {"65535.0.0.65535", {65535, 0, 0, 65535}},
        {"01.002.3.4", {1, 2, 3, 4}},
    };
    for (const auto& [text, version] : accepted) {
        EXPECT_EQ(Version::parse(text), version) << text;
    }
    // The whole text has to be digits and single dots: a sign, a blank on either side, a 0x prefix
    // or a trailing letter refuses it, instead of giving the parts read up to there.
    for (const char* text : {"", "1..2", ".1", "1.", "1.2.3.4.5", "65536", "1.99999", "1.x", "-1", "+1", " 1",
                             "1 ", "1.14.74.0a", "0x10"}) {
        EXPECT_FALSE(Version::parse(text)) << '"' << text << '"';
    }
}

TEST(RELVersion, JoinsItsParts) {
    constexpr Version version{1, 14, 74, 0};
    EXPECT_EQ(version.string(), "1.14.74.0");
    EXPECT_EQ(version.string("-"), "1-14-74-0");
    EXPECT_LT(Version(1, 14, 73, 9), version);
}

TEST(RELVersion, OrdersPartByPart) {
    // An earlier part decides before any later one, however large; equal only when all four are.
    struct Case {
        Version lower, higher;
    };
    // The last pair puts the largest values in the later parts of the lower version, so a
    // comparison that summed the parts or looked at the last one first would fail.
    const Case cases[] = {{{1, 14, 74, 0}, {1, 14, 74, 1}}, {{1, 14, 74, 9}, {1, 14, 75, 0}},
                          {{1, 13, 999, 999}, {1, 14, 0, 0}}, {{0, 65535, 65535, 65535}, {1, 0, 0, 0}}};
    for (const Case& c : cases) {
        EXPECT_LT(c.lower, c.higher) << c.lower.string() << " < " << c.higher.string();
        EXPECT_GT(c.higher, c.lower) << c.higher.string() << " > " << c.lower.string();
        EXPECT_NE(c.lower, c.higher) << c.lower.string();
        EXPECT_EQ(c.lower, Version(c.lower[0], c.lower[1], c.lower[2], c.lower[3])) << c.lower.string();
    }
}

TEST(RELNames, SectionAndFileFollowVersionAndPlatform) {
    constexpr Version version{1, 14, 74, 0};
    // The last number is the platform, 0 for Steam and 1 for Microsoft Store, so loads for the two
    // use different shared sections.
    EXPECT_EQ(REL::database::SectionName(version, GamePlatform::Steam), "CommonLibSF-Offsets-v2-1-14-74-0-0");
    EXPECT_EQ(REL::database::SectionName(version, GamePlatform::MicrosoftStore),
              "CommonLibSF-Offsets-v2-1-14-74-0-1");

    const std::filesystem::path game = "Game";
    const auto steam = REL::database::LibraryPath(game, version, GamePlatform::Steam);
    // Unlike the section name, the file name carries no platform number for Steam; just the
    // Microsoft Store file ends in -1.
    EXPECT_EQ(steam.filename(), "versionlib-1-14-74-0.bin");
    EXPECT_EQ(steam.parent_path(), game / "Data" / "SFSE" / "Plugins");
    EXPECT_EQ(REL::database::LibraryPath(game, version, GamePlatform::MicrosoftStore).filename(),
              "versionlib-1-14-74-0-1.bin");
}

TEST(RELNames, TruncationReport) {
    EXPECT_EQ(
        REL::database::TruncationReport("Data/versionlib-1-14-74-0-1.bin", {1, 14, 74, 0},
                                        GamePlatform::MicrosoftStore),
        "Failed to locate an appropriate address library with the path: Data/versionlib-1-14-74-0-1.bin\n"
        "This means you are either missing the address library for this specific version of the game or "
        "running on unsupported platform.\n"
        "Please continue to the mod page for address library to download an appropriate version or platform. "
        "\n"
        "If one is not available, then it is likely that address library has not yet added support for this "
        "version of the game or this platform.\n"
        "Current version: 1.14.74.0\n"
        "Current platform: Microsoft Store");
    // Searching with the leading newline checks that the platform stands at the start of its own
    // line.
    EXPECT_NE(REL::database::TruncationReport("x", {1, 2, 3, 4}, GamePlatform::Steam)
                  .find("\nCurrent platform: Steam"),
              std::string::npos);
}

} // namespace

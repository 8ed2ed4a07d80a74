/*
 * Checks interned strings by reading the raw bytes of their entries. Intern turns a text into an
 * entry, and ResolveEntry turns an entry back into text. Flag value 2 marks a proxy, whose pointer
 * leads to another entry; the tests follow it to the one holding the text.
 */
#include "Game.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint8_t Flags(const void* entry) {
    return static_cast<const std::uint8_t*>(entry)[20];
}

int ProxyDepth(const void* entry) {
    int depth = 0;
    while (Flags(entry) & 2) {
        std::memcpy(&entry, static_cast<const std::uint8_t*>(entry) + 8, sizeof entry);
        ++depth;
    }
    return depth;
}

TEST(GameStrings, ResolveToTheirTextThroughProxies) {
    const char* names[] = {"HUDMenu", "PauseMenu", "MainMenu", "LoadingMenu", "SPJumpState", "", "Console"};
    std::set<int> depths;
    for (const char* name : names) {
        const void* entry = Sim::Game::Intern(name);
        EXPECT_EQ(Sim::Game::ResolveEntry(entry), name);
        EXPECT_EQ(Sim::Game::Intern(name), entry) << "one entry per text";
        depths.insert(ProxyDepth(entry));
    }
    // Direct entries, one proxy and two proxies in a row all occur.
    EXPECT_EQ(depths, (std::set<int>{0, 1, 2}));
}

TEST(GameStrings, RealEntriesCarryOtherFlagBitsAndALength) {
    const void* entry = Sim::Game::Intern("GalaxyStarMapMenu");
    while (Flags(entry) & 2) {
        std::memcpy(&entry, static_cast<const std::uint8_t*>(entry) + 8, sizeof entry);
    }
    // The loop ended with bit value 2 clear, so a nonzero byte means other flag bits are set.
    EXPECT_NE(Flags(entry), 0);
    std::uint32_t length = 0;
    // Offset 8 holds a pointer in a proxy but the length in a direct entry, so proxies must be
    // followed first.
    std::memcpy(&length, static_cast<const std::uint8_t*>(entry) + 8, 4);
    EXPECT_EQ(length, 17u);
    EXPECT_STREQ(static_cast<const char*>(entry) + 24, "GalaxyStarMapMenu");
}

TEST(GameStrings, NullEntryIsEmpty) {
    EXPECT_EQ(Sim::Game::ResolveEntry(nullptr), "");
}

} // namespace

// The main module's path is read whole, whatever buffer the read starts with: the buffer grows
// until the path fits. A path longer than the first buffer (MAX_PATH on Windows, 256 bytes here)
// is held through a hosted run natively (scenario paths-long-game-folder); under wine no module
// can be loaded from such a path, so there the growth is held here, from small first buffers, and
// against a stand-in for the system's call, with names as long as Windows' longest path.
#include "Platform/ModuleName.h"
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The system's call as GetModuleFileNameW answers: the name cut to the room (the room answered
// then), its length when it fits. Keeps the rooms it was asked for.
struct NameCall {
    std::wstring name;
    std::vector<std::size_t> rooms;

    std::size_t operator()(wchar_t* buffer, std::size_t room) {
        rooms.push_back(room);
        const std::size_t written = std::min(name.size(), room);
        std::copy_n(name.begin(), written, buffer);
        return name.size() < room ? name.size() : room;
    }
};

constexpr std::size_t maxPath = 260;      // MAX_PATH, the first buffer on Windows
constexpr std::size_t longestPath = 32767; // UTF-16 units of the longest path Windows holds

TEST(PlatformModulePath, ReadsANameOfAnyLengthWindowsHoldsWhole) {
    for (const std::size_t length : {std::size_t{1}, maxPath - 1, maxPath, maxPath + 1, std::size_t{4096},
                                     std::size_t{20000}, longestPath}) {
        for (const std::size_t first : {maxPath, std::size_t{0}, std::size_t{1}}) {
            SCOPED_TRACE(testing::Message() << "a name of " << length << " from a first buffer of " << first);
            std::wstring name(length, L'x');
            name.front() = L'C';
            name.back() = L'e';
            NameCall call{name, {}};
            const std::wstring read = Platform::ReadModuleName<wchar_t>(first, std::ref(call));
            EXPECT_EQ(read.size(), name.size());
            EXPECT_TRUE(read == name);
            EXPECT_LT(length, call.rooms.back()) << "the last read had room for the name";
        }
    }
}

TEST(PlatformModulePath, GivesUpOnANameThatNeverFitsOrAFailedCall) {
    // A call that cuts every name: the buffer stops growing past any path, and the answer is no name.
    std::vector<std::size_t> rooms;
    const auto alwaysCut = [&](wchar_t*, std::size_t room) -> std::size_t {
        rooms.push_back(room);
        return room;
    };
    EXPECT_TRUE(Platform::ReadModuleName<wchar_t>(maxPath, alwaysCut).empty());
    ASSERT_FALSE(rooms.empty());
    EXPECT_GT(rooms.back(), longestPath);
    EXPECT_LE(rooms.back(), 4 * longestPath) << "the buffer grew far beyond any path";

    const auto fails = [](wchar_t*, std::size_t) -> std::size_t { return 0; };
    EXPECT_TRUE(Platform::ReadModuleName<wchar_t>(maxPath, fails).empty());
}

TEST(PlatformModulePath, GrowsFromAnyFirstBufferToTheWholePath) {
    // One read that fits at once is the reference.
    const std::filesystem::path whole = Platform::MainModulePath(1 << 16);
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(whole.is_absolute()) << whole;
    ASSERT_TRUE(std::filesystem::is_regular_file(whole)) << whole;
    EXPECT_EQ(whole.stem(), "zephyrun-unit");
    const std::size_t length = whole.native().size();
    ASSERT_GT(length, 8u);

    EXPECT_EQ(Platform::MainModulePath(), whole);
    // The edges: one short of the path (no room for its terminator), exactly its length, one more.
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, length / 2,
                              length - 1, length, length + 1, std::size_t{256}, std::size_t{260}}) {
        SCOPED_TRACE(testing::Message() << "first buffer " << first << " for a path of " << length);
        EXPECT_EQ(Platform::MainModulePath(first), whole);
    }
}

} // namespace

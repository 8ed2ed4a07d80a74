// The main module's path is read whole, whatever buffer the read starts with: the buffer grows
// until the path fits. A path longer than the first buffer (MAX_PATH on Windows, 256 bytes here)
// is held through a hosted run natively (scenario paths-long-game-folder); under wine no module
// can be loaded from such a path, so there the growth is held here, from small first buffers.
#include "Platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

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

// Reading a settings file's text: whatever size the file reports, its whole text up to one byte past
// the bound, and a read that fails part way never passes for a shorter file.
#include "Settings/FileGuard.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Text(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

TEST(SettingsFileRead, TheWholeTextWhateverSizeIsReported) {
    constexpr std::size_t bound = Settings::maxFileBytes + 1;
    struct Case {
        const char* what;
        std::size_t size;
        std::streamoff reported;
        std::size_t expected;
    };
    const Case cases[] = {
        {"as reported", 300, 300, 300},
        {"empty", 0, 0, 0},
        {"grew after reporting its size", 300, 10, 300},
        {"grew by exactly the byte read over", 11, 10, 11},
        {"shrank after reporting its size", 300, 5000, 300},
        {"reports no size (a device)", 300, 0, 300},
        {"cannot tell its size", 300, -1, 300},
        {"at the bound", Settings::maxFileBytes, Settings::maxFileBytes, Settings::maxFileBytes},
        {"past the bound, as reported", 200'000, 200'000, bound},
        {"past the bound, reported small", 200'000, 100, bound},
        {"past the bound, reporting no size", 200'000, 0, bound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = Text(c.size);
        std::istringstream stream(whole);
        const auto text = Settings::ReadBounded(stream, c.reported);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, whole.substr(0, c.expected));
    }
}

// A stream buffer that hands out some bytes and then fails.
class FailingBuffer : public std::streambuf {
  public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("the disk went away"); }

  private:
    std::string text_;
};

TEST(SettingsFileRead, AReadThatFailsPartWayIsNoShorterFile) {
    for (std::streamoff reported : {std::streamoff{10}, std::streamoff{100}, std::streamoff{0}}) {
        SCOPED_TRACE(reported);
        FailingBuffer buffer(Text(40));
        std::istream stream(&buffer);
        EXPECT_FALSE(Settings::ReadBounded(stream, reported));
    }
}

} // namespace

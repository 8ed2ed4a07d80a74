// Reading a settings file: whatever size the file reports, its whole text up to one byte past the
// bound; a read that fails part way never passes for a shorter file; and what stands at the path,
// told apart without waiting on it.
#include "Platform/Platform.h"
#include "Platform/ReadLoop.h"
#include "Settings/FileGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Platform::FileReadStatus;

std::string Text(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

// A source of `whole` that hands out at most `step` bytes a call and fails after `failAfter` bytes.
struct Source {
    std::string whole;
    std::size_t step = 4096;
    std::size_t failAfter = static_cast<std::size_t>(-1);
    std::size_t at = 0;

    long long operator()(char* data, std::size_t room) {
        if (at >= failAfter) {
            return -1;
        }
        const std::size_t n = std::min({room, step, whole.size() - at});
        std::copy_n(whole.data() + at, n, data);
        at += n;
        return static_cast<long long>(n);
    }
};

TEST(SettingsFileRead, TheWholeTextWhateverSizeIsReported) {
    constexpr std::size_t bound = Settings::maxFileBytes + 1;
    struct Case {
        const char* what;
        std::size_t size;
        std::uint64_t reported;
        std::size_t expected;
    };
    const Case cases[] = {
        {"as reported", 300, 300, 300},
        {"empty", 0, 0, 0},
        {"grew after reporting its size", 300, 10, 300},
        {"grew by exactly the byte read over", 11, 10, 11},
        {"shrank after reporting its size", 300, 5000, 300},
        {"reports no size (the kernel's own files)", 300, 0, 300},
        {"at the bound", Settings::maxFileBytes, Settings::maxFileBytes, Settings::maxFileBytes},
        {"past the bound, as reported", 200'000, 200'000, bound},
        {"past the bound, reported small", 200'000, 100, bound},
        {"past the bound, reporting no size", 200'000, 0, bound},
    };
    for (const auto& c : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bound}) {
            SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(step));
            Source source{Text(c.size), step};
            std::string text;
            ASSERT_TRUE(Platform::ReadUpTo(text, c.reported, Settings::maxFileBytes, std::ref(source)));
            EXPECT_EQ(text, source.whole.substr(0, c.expected));
        }
    }
}

TEST(SettingsFileRead, AReadThatFailsPartWayIsNoShorterFile) {
    for (const std::uint64_t reported : {std::uint64_t{10}, std::uint64_t{100}, std::uint64_t{0}}) {
        SCOPED_TRACE(reported);
        Source source{Text(40), 7, 20};
        std::string text;
        EXPECT_FALSE(Platform::ReadUpTo(text, reported, Settings::maxFileBytes, std::ref(source)));
    }
}

// The platform's read of what stands at a path, in a folder of the test's own.
class SettingsFileAtPath : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("zephyrun-file-read-" + std::to_string(random()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_ / "closed", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    fs::path Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return folder_ / name;
    }
    static Platform::FileRead Read(const fs::path& path) { return Platform::ReadSmallFile(path, Settings::maxFileBytes); }

    fs::path folder_;
};

TEST_F(SettingsFileAtPath, EachThingAtThePathIsToldApart) {
    const Platform::FileRead file = Read(Write("Zephyrun.ini", "[Debug]\n"));
    EXPECT_EQ(file.status, FileReadStatus::Read);
    EXPECT_EQ(file.text, "[Debug]\n");
    EXPECT_EQ(file.before, file.after);
    EXPECT_EQ(file.after.size, 8u);

    EXPECT_EQ(Read(folder_ / "none.ini").status, FileReadStatus::Missing);
    EXPECT_EQ(Read(folder_ / "no folder" / "none.ini").status, FileReadStatus::Missing);
    fs::create_directory(folder_ / "folder.ini");
    const Platform::FileRead folder = Read(folder_ / "folder.ini");
    EXPECT_EQ(folder.status, FileReadStatus::NotAFile);
    EXPECT_EQ(folder.detail, "a folder");
    EXPECT_EQ(Read(Write("large.ini", Text(Settings::maxFileBytes + 1))).status, FileReadStatus::TooLarge);
    EXPECT_EQ(Read(Write("bound.ini", Text(Settings::maxFileBytes))).text.size(), Settings::maxFileBytes);
}

#ifdef _WIN32
// A program that opened the file sharing nothing, as some editors and virus scanners do.
TEST_F(SettingsFileAtPath, AFileHeldWithoutSharingIsInUse) {
    const fs::path path = Write("Zephyrun.ini", "[Debug]\n");
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(path).status, FileReadStatus::InUse);
    CloseHandle(held);
    EXPECT_EQ(Read(path).status, FileReadStatus::Read);
    // An editor that keeps the file open for writing but lets others read it is no obstacle.
    HANDLE shared = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(path).status, FileReadStatus::Read);
    CloseHandle(shared);
}
#else
TEST_F(SettingsFileAtPath, APipeIsRefusedWithoutWaitingForAWriter) {
    const fs::path path = folder_ / "Zephyrun.ini";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const Platform::FileRead pipe = Read(path);
    EXPECT_EQ(pipe.status, FileReadStatus::NotAFile);
    EXPECT_EQ(pipe.detail, "a pipe");
    fs::remove(path);
    fs::create_symlink("/dev/zero", path);
    EXPECT_EQ(Read(path).detail, "a device");
}

TEST_F(SettingsFileAtPath, LinksAreNotCalledMissing) {
    const fs::path loop = folder_ / "Zephyrun.ini";
    fs::create_symlink(folder_ / "other.ini", loop);
    fs::create_symlink(loop, folder_ / "other.ini");
    const Platform::FileRead looped = Read(loop);
    EXPECT_EQ(looped.status, FileReadStatus::Failed);
    EXPECT_FALSE(looped.detail.empty());
    fs::create_symlink(folder_ / "nothing.ini", folder_ / "dangling.ini");
    const Platform::FileRead dangling = Read(folder_ / "dangling.ini");
    EXPECT_EQ(dangling.status, FileReadStatus::Failed);
    EXPECT_EQ(dangling.detail, "a link to a file that does not exist");
    // The kernel's own files report no size and still hold text.
    const Platform::FileRead status = Read("/proc/self/status");
    EXPECT_EQ(status.status, FileReadStatus::Read);
    EXPECT_FALSE(status.text.empty());
}

TEST_F(SettingsFileAtPath, AFileOrFolderThePlayerMayNotReadIsDenied) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file: permissions cannot be tried";
    }
    const fs::path closed = folder_ / "closed";
    fs::create_directory(closed);
    Write("closed/Zephyrun.ini", "[Debug]\n");
    const fs::path unreadable = Write("unreadable.ini", "[Debug]\n");
    fs::permissions(unreadable, fs::perms::none);
    EXPECT_EQ(Read(unreadable).status, FileReadStatus::Denied);
    fs::permissions(closed, fs::perms::none);
    EXPECT_EQ(Read(closed / "Zephyrun.ini").status, FileReadStatus::Denied);
}
#endif

} // namespace

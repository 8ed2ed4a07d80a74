// Reading a settings file: whatever size the file reports, its whole text up to one byte past the
// bound; a read that fails part way never passes for a shorter file; a read put in force only when
// the file held still; and what stands at the path, told apart without waiting on it.
#include "GameFolder.h"
#include "Platform/Platform.h"
#include "Platform/ReadLoop.h"
#include "Platform/WindowsErrors.h"
#include "Settings/FileGuard.h"
#include "Settings/FileRead.h"
#include "Settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Platform::FileReadStatus;
using Settings::ReadKind;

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

// A regular file's read gives less than asked only at its end: once the reported size is reached,
// such a read ends it, and the one more read that would find the end is saved. A short read before
// the reported size, or of a file reporting no size, reads on.
TEST(SettingsFileRead, AShortReadAtTheReportedSizeEndsARegularFile) {
    struct Case {
        const char* what;
        std::size_t size;
        std::uint64_t reported;
        std::size_t step;
        std::size_t calls;
    };
    const Case cases[] = {
        {"as reported, in one read", 300, 300, 4096, 1},
        {"as reported, in reads of 128 bytes", 300, 300, 128, 3},
        {"empty", 0, 0, 4096, 1},
        {"reporting no size (the kernel's own files)", 300, 0, 4096, 5},
        {"shrank after reporting its size", 300, 5000, 4096, 2},
        {"grew after reporting its size", 300, 10, 4096, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source source{Text(c.size), c.step};
        std::size_t calls = 0;
        std::string text;
        ASSERT_TRUE(Platform::ReadUpTo(
            text, c.reported, Settings::maxFileBytes,
            [&](char* data, std::size_t room) {
                ++calls;
                return source(data, room);
            },
            true));
        EXPECT_EQ(text, source.whole);
        EXPECT_EQ(calls, c.calls);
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

// Whether a read is put in force, from what it saw: looks before and after that agree, a time past
// the settle time before the read on the file system's clock, and a length that is the one reported.
TEST(SettingsFileRead, AReadIsPutInForceOnlyWhenTheFileHeldStill) {
    const std::uint64_t second = Platform::FileTimeUnitsPerSecond();
    const std::uint64_t settle = Settings::settleMilliseconds * second / 1000;
    const std::uint64_t now = 1000 * second;
    struct Case {
        const char* what;
        FileReadStatus status;
        std::uint64_t modified;   // of both looks, unless changed below
        std::uint64_t reported;   // of both looks
        std::size_t length;       // of the text read
        void (*change)(Platform::FileRead&);
        ReadKind kind;
        bool passing;             // tried again on the next passes
    };
    const auto none = [](Platform::FileRead&) {};
    const Case cases[] = {
        {"saved long ago", FileReadStatus::Read, now - 60 * second, 40, 40, none, ReadKind::Whole, false},
        {"saved the settle time ago", FileReadStatus::Read, now - settle, 40, 40, none, ReadKind::Whole, false},
        {"saved just under the settle time ago", FileReadStatus::Read, now - settle + 1, 40, 40, none, ReadKind::Settling, true},
        {"saved a moment ago", FileReadStatus::Read, now - second / 1000, 40, 40, none, ReadKind::Settling, true},
        {"stamped a moment ahead (a coarse clock)", FileReadStatus::Read, now + second / 100, 40, 40, none, ReadKind::Settling, true},
        {"stamped ahead by the settle time", FileReadStatus::Read, now + settle, 40, 40, none, ReadKind::Settling, true},
        {"stamped a day ahead (another clock)", FileReadStatus::Read, now + 86400 * second, 40, 40, none, ReadKind::Whole, false},
        {"empty, saved long ago", FileReadStatus::Read, now - 60 * second, 0, 0, none, ReadKind::Whole, false},
        {"saved again during the read", FileReadStatus::Read, now - 60 * second, 40, 40,
         [](Platform::FileRead& r) { r.after.modified += 1; }, ReadKind::Changing, true},
        {"grown during the read", FileReadStatus::Read, now - 60 * second, 40, 40,
         [](Platform::FileRead& r) { r.after.size += 1; }, ReadKind::Changing, true},
        {"its metadata changed during the read", FileReadStatus::Read, now - 60 * second, 40, 40,
         [](Platform::FileRead& r) { r.after.changed += 1; }, ReadKind::Changing, true},
        {"replaced during the read", FileReadStatus::Read, now - 60 * second, 40, 40,
         [](Platform::FileRead& r) { r.after.identity += 1; }, ReadKind::Changing, true},
        {"a kernel file reporting no size", FileReadStatus::Read, now - second / 1000, 0, 900, none, ReadKind::SizeUntrue, false},
        {"reads longer than reported, held still", FileReadStatus::Read, now - 60 * second, 40, 900, none, ReadKind::SizeUntrue, false},
        {"reads shorter than reported, held still", FileReadStatus::Read, now - 60 * second, 4096, 12, none, ReadKind::SizeUntrue, false},
        {"reads shorter than reported, saved a moment ago", FileReadStatus::Read, now - second / 1000, 4096, 12, none, ReadKind::Settling, true},
        {"in use", FileReadStatus::InUse, 0, 0, 0, none, ReadKind::NotRead, true},
        {"refused by its size", FileReadStatus::TooLarge, now - 60 * second, 1u << 30, 0, none, ReadKind::NotRead, false},
        {"missing", FileReadStatus::Missing, 0, 0, 0, none, ReadKind::NotRead, false},
        {"denied", FileReadStatus::Denied, 0, 0, 0, none, ReadKind::NotRead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::FileRead read;
        read.status = c.status;
        read.readAt = now;
        read.text.assign(c.length, 'x');
        read.before = {c.reported, c.modified, c.modified, 7};
        read.after = read.before;
        c.change(read);
        EXPECT_EQ(Settings::KindOfRead(read), c.kind);
        EXPECT_EQ(Settings::ReadWhole(read), c.kind == ReadKind::Whole);
        EXPECT_EQ(Settings::Passing(read), c.passing);
    }
}

// The status and the words of each Windows error the read or the write can meet. Pure, and tested
// on both builds: wine enforces no locks and the tests run as root.
TEST(SettingsFileRead, EachWindowsErrorHasItsStatusAndWords) {
    namespace E = Platform::WindowsError;
    struct Case {
        std::uint32_t error;
        FileReadStatus read;
        Platform::FileWriteStatus write;
        const char* words;
    };
    using W = Platform::FileWriteStatus;
    const Case cases[] = {
        {E::FileNotFound, FileReadStatus::Missing, W::Failed, "not found (Windows error 2)"},
        {E::PathNotFound, FileReadStatus::Missing, W::NoFolder, "its folder was not found (Windows error 3)"},
        {E::SharingViolation, FileReadStatus::InUse, W::Failed, "another program holds it without sharing it (Windows error 32)"},
        {E::LockViolation, FileReadStatus::InUse, W::Failed, "another program has locked a part of it (Windows error 33)"},
        {E::AccessDenied, FileReadStatus::Denied, W::Denied, "access denied (Windows error 5)"},
        {E::CloudFileAccessDenied, FileReadStatus::Denied, W::Failed,
         "it is a cloud file (OneDrive) that cannot be fetched now (Windows error 395)"},
        {E::WriteProtect, FileReadStatus::Failed, W::ReadOnlyDisk, "the disk is write-protected (Windows error 19)"},
        {E::DiskFull, FileReadStatus::Failed, W::DiskFull, "the disk is full (Windows error 112)"},
        {E::HandleDiskFull, FileReadStatus::Failed, W::DiskFull, "the disk is full (Windows error 39)"},
        {E::FileExists, FileReadStatus::Failed, W::Exists, "something already stands at that name (Windows error 80)"},
        {E::AlreadyExists, FileReadStatus::Failed, W::Exists, "something already stands at that name (Windows error 183)"},
        {E::InvalidParameter, FileReadStatus::Failed, W::Failed,
         "the system refused the request as invalid for this file or disk (Windows error 87)"},
        {E::CantResolveFilename, FileReadStatus::Failed, W::Failed,
         "a link that leads to itself, or through too many links (Windows error 1921)"},
        {E::CantAccessFile, FileReadStatus::Failed, W::Failed, "the system cannot open it (a link it cannot follow?) (Windows error 1920)"},
        {E::InvalidFunction, FileReadStatus::Failed, W::Failed,
         "the disk or its file system does not support the request (Windows error 1)"},
        {E::NotReady, FileReadStatus::Failed, W::Failed, "the drive is not ready (a removed disk?) (Windows error 21)"},
        {E::BadNetPath, FileReadStatus::Failed, W::Failed, "the network share cannot be reached (Windows error 53)"},
        {E::VirusInfected, FileReadStatus::Failed, W::Failed, "a virus scanner blocked it (Windows error 225)"},
        {E::FilenameTooLong, FileReadStatus::Failed, W::Failed, "the path is too long (Windows error 206)"},
        {E::InvalidName, FileReadStatus::Failed, W::Failed, "the path is not a valid file name (Windows error 123)"},
        {E::IoDevice, FileReadStatus::Failed, W::Failed, "the disk failed to read or write it (Windows error 1117)"},
        {E::UserMappedFile, FileReadStatus::Failed, W::Failed, "another program has it mapped in memory (Windows error 1224)"},
        {12345, FileReadStatus::Failed, W::Failed, "Windows error 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Platform::ReadStatusOfWindowsError(c.error), c.read);
        EXPECT_EQ(Platform::WriteStatusOfWindowsError(c.error), c.write);
        EXPECT_EQ(Platform::WindowsErrorWords(c.error), c.words);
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

void SetTime(const fs::path& path, std::chrono::seconds fromNow) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + fromNow);
}

// The file's time and the read's clock are one clock: a file saved a moment ago waits, one saved a
// while ago is read at once, and a time far ahead is another clock's.
TEST_F(SettingsFileAtPath, AFileSavedAMomentAgoWaitsForItToHoldStill) {
    const fs::path path = Write("Zephyrun.ini", "[Debug]\n");
    EXPECT_EQ(Settings::KindOfRead(Read(path)), ReadKind::Settling);
    struct Case {
        const char* what;
        std::chrono::seconds fromNow;
        ReadKind kind;
    };
    const Case cases[] = {
        {"saved a minute ago", std::chrono::seconds(-60), ReadKind::Whole},
        {"saved a second ago", std::chrono::seconds(-1), ReadKind::Whole},
        {"stamped a day ahead", std::chrono::seconds(86400), ReadKind::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTime(path, c.fromNow);
        EXPECT_EQ(Settings::KindOfRead(Read(path)), c.kind);
    }
}

// A stand-in for a save that falls between the looks before and after a read: whatever the save
// changes, the read is not put in force, though both looks find a file saved long ago.
TEST_F(SettingsFileAtPath, AFileChangedBetweenTheLooksIsNotWhole) {
    const std::string text = "[GeneralMinor]\nTimePerFrame = \"40\"\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> save;
    };
    const Case cases[] = {
        {"saved again with as many bytes", [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary | std::ios::trunc) << "[GeneralMinor]\nTimePerFrame = \"50\"\n";
             SetTime(p, std::chrono::seconds(-120));
         }},
        {"cut to its first half", [&](const fs::path& p) {
             fs::resize_file(p, text.size() / 2);
             SetTime(p, std::chrono::seconds(-120));
         }},
        {"grown", [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary | std::ios::app) << "# more\n";
             SetTime(p, std::chrono::seconds(-120));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = Write("Zephyrun.ini", text);
        SetTime(path, std::chrono::seconds(-60));
        const Platform::FileRead read =
            Platform::ReadSmallFile(path, Settings::maxFileBytes, [&] { c.save(path); });
        EXPECT_EQ(read.status, FileReadStatus::Read);
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(Settings::KindOfRead(read), ReadKind::Changing);
        EXPECT_TRUE(Settings::Passing(read));
    }
}

// An editor that saves by writing a new file, deleting the old one and putting the new one in its
// place, while the plugin reads: the delete succeeds (the read shares deleting; wine refuses to
// replace an open file by a move whatever its sharing, so the delete is what is tried), the read
// has the old file's text, and the next the new file's.
TEST_F(SettingsFileAtPath, AnEditorSavingByReplacingIsNotStopped) {
    const fs::path path = Write("Zephyrun.ini", "[Debug]\nLogLevel = \"1\"\n");
    SetTime(path, std::chrono::seconds(-60));
    const fs::path saved = Write("Zephyrun.ini.saving", "[Debug]\nLogLevel = \"2\"\n");
    std::error_code deleted;
    const Platform::FileRead read =
        Platform::ReadSmallFile(path, Settings::maxFileBytes, [&] { fs::remove(path, deleted); });
    EXPECT_FALSE(deleted) << deleted.message();
    EXPECT_EQ(read.text, "[Debug]\nLogLevel = \"1\"\n");
    fs::rename(saved, path);
    EXPECT_EQ(Read(path).text, "[Debug]\nLogLevel = \"2\"\n");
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

namespace {

// Loads of the file through the plugin's own path, in a game folder of the test's own.
class SettingsFileLoad : public InGameFolder {
  protected:
    static constexpr const char* pathText = "Data/SFSE/Plugins/Zephyrun.ini";

    std::vector<std::string> Load() {
        log_->Take();
        Settings::Load();
        return log_->Take();
    }
    std::vector<std::string> Pass(std::uint32_t slept) {
        log_->Take();
        Settings::RetryWaiting(slept);
        return log_->Take();
    }
    static void Save(const std::string& text) { std::ofstream(pathText, std::ios::binary | std::ios::trunc) << text; }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// A file saved a moment before a pause is not put in force at once, nor told as a mistake: the
// worker's next passes read it once it has held still.
TEST_F(SettingsFileLoad, AFileSavedAMomentAgoIsReadOnALaterPass) {
    Save("[GeneralMinor]\nTimePerFrame = \"30\"\n");
    SetTime(pathText, std::chrono::seconds(-60));
    Load();
    ASSERT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);

    Save("[GeneralMinor]\nTimePerFrame = \"40\"\n");
    const std::vector<std::string> paused = Load();
    EXPECT_TRUE(Has(paused, "Zephyrun.ini: the file was saved a moment ago (it may be being saved still): the plugin "
                            "reads it again in a moment, or at the next pause"));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(Settings::settleMilliseconds + 50));
    const std::vector<std::string> passed = Pass(100);
    EXPECT_TRUE(Has(passed, "Zephyrun.ini: read on try 2 after it was in use or being saved"));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
}

#ifndef _WIN32
// A link to a file of the kernel's, which reports no size and reads some: told once as what it is,
// the load ends, and the next passes do not read it again.
TEST_F(SettingsFileLoad, AFileWhoseSizeLiesIsToldOnceAndNotTriedAgain) {
    fs::create_symlink("/proc/self/status", pathText);
    const std::vector<std::string> lines = Load();
    const std::string told = "Zephyrun.ini: the system says the file holds 0 bytes, and ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(told, 0) == 0; }), 1)
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "Zephyrun.ini: not loaded: every setting keeps its value"));
    // Past the five seconds a file being saved is tried for: nothing more is said.
    for (int pass = 0; pass < 60; ++pass) {
        EXPECT_EQ(Pass(100), std::vector<std::string>{}) << "pass " << pass;
    }
}
#endif

} // namespace

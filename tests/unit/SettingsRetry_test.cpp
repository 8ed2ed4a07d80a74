// A settings file held by another program when the plugin reads it: read again on the worker's next
// passes for five seconds of sleeps, every pass counting, then given up with one line and a notice.
#include "GameFolder.h"
#include "Settings/Settings.h"
#include "Settings/Verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Another program holding the file without letting others read it: no sharing on Windows, a write
// lock natively (the nearest POSIX meaning, which the plugin's read respects).
class HeldFile {
  public:
    explicit HeldFile(const std::string& path) {
#ifdef _WIN32
        handle_ = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
#endif
    }
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return held_; }
    void Release() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
#else
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
#endif
    }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

const std::string pathText = "Data/SFSE/Plugins/Zephyrun.ini";
const std::string givenUp = "Zephyrun.ini: still not readable after 5 seconds: it is read again at the next pause";

class SettingsRetry : public InGameFolder {
  protected:
    void SetUp() override {
        InGameFolder::SetUp();
        std::ofstream(pathText, std::ios::binary) << "[GeneralMinor]\nTimePerFrame = \"40\"\n";
        // Saved a while ago, as a file is when another program holds it: not one still being saved.
        std::filesystem::last_write_time(pathText, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
        Settings::TakeNotice();
    }
    void TearDown() override {
        Settings::TakeNotice();
        InGameFolder::TearDown();
    }

    bool Logged(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Each pass counts its sleep, one of no sleep (TimePerFrame "0") as a millisecond: the tries end, and
// the player is told once they do, not before.
TEST_F(SettingsRetry, EveryPassCountsTowardsGivingUp) {
    struct Case {
        std::uint32_t sleep;
        int passes; // until the tries give up
    };
    for (const Case c : {Case{50, 100}, Case{0, 5000}, Case{7, 715}}) {
        SCOPED_TRACE(c.sleep);
        Settings::ForgetLoads();
        HeldFile held(pathText);
        ASSERT_TRUE(held.Held());
        Settings::Load();
        log_->Take();
        EXPECT_FALSE(Settings::TakeNotice()) << "a file held for a moment is no news";
        for (int pass = 1; pass < c.passes; ++pass) {
            Settings::RetryWaiting(c.sleep);
        }
        EXPECT_FALSE(Logged(log_->Take(), givenUp));
        EXPECT_FALSE(Settings::TakeNotice());
        Settings::RetryWaiting(c.sleep);
        EXPECT_TRUE(Logged(log_->Take(), givenUp));
        EXPECT_EQ(Settings::TakeNotice(), "Zephyrun.ini: the file is in use by another program that lets no one else "
                                          "read it. The defaults apply.");
        // Given up: the passes after read nothing more until the next pause.
        Settings::RetryWaiting(c.sleep);
        EXPECT_TRUE(log_->Take().empty());
        EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 50);
    }
}

// Let go while the tries last, the file is read on the next pass, and it is said on which try.
TEST_F(SettingsRetry, ReadOnTheFirstPassAfterItIsLetGo) {
    HeldFile held(pathText);
    ASSERT_TRUE(held.Held());
    Settings::Load();
    Settings::RetryWaiting(50);
    Settings::RetryWaiting(50);
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 50);
    held.Release();
    log_->Take();
    Settings::RetryWaiting(50);
    const auto lines = log_->Take();
    EXPECT_TRUE(Logged(lines, "Zephyrun.ini: read on try 4 after it was in use or being saved"));
    EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 40);
    EXPECT_FALSE(Settings::TakeNotice()) << "nothing to tell: the file loaded without problems";
}

} // namespace

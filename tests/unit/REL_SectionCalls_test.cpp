// What a load asks of the operating system's shared memory, counted at the POSIX calls themselves:
// a first load opens the absent section once and then creates it, a section that another module
// makes between that open and the create is opened after all, and a forked process never finds its
// parent's section under the names it forms for itself.
#include "Game/REL.h"
#include "REL_TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {
std::atomic<int> plainOpens{0};
std::atomic<int> creatingOpens{0};
// Set: the next open that finds no section makes it, of this size, as another module of the process
// would, and names it in madeByAnother.
std::atomic<off_t> anotherModuleMakes{0};
std::string madeByAnother;
} // namespace

// Stands in for the C library's shm_open in this test program: counts, passes the call on, and
// plays the other module when asked.
extern "C" int shm_open(const char* name, int flags, mode_t mode) {
    using Real = int (*)(const char*, int, mode_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "shm_open"));
    ((flags & O_CREAT) ? creatingOpens : plainOpens).fetch_add(1);
    const int fd = real(name, flags, mode);
    if (fd < 0 && !(flags & O_CREAT)) {
        if (const off_t size = anotherModuleMakes.exchange(0); size > 0) {
            const int saved = errno;
            const int other = real(name, O_RDWR | O_CREAT | O_EXCL, 0600);
            if (other >= 0 && ::ftruncate(other, size) == 0) {
                madeByAnother = name;
            }
            if (other >= 0) {
                ::close(other);
            }
            errno = saved;
        }
    }
    return fd;
}

namespace {
using RelTest::GameVersion;

class RELSectionCalls : public testing::Test {
  protected:
    void SetUp() override {
        plainOpens = 0;
        creatingOpens = 0;
        anotherModuleMakes = 0;
        madeByAnother.clear();
    }
    void TearDown() override {
        if (!madeByAnother.empty()) {
            ::shm_unlink(madeByAnother.c_str());
        }
    }
    RelTest::ScratchFolder folder;
    const std::string section = RelTest::Unique("ZephyrunTest-");
};

TEST_F(RELSectionCalls, AFirstLoadOpensOnceAndCreatesOnce) {
    auto path = folder.Write("versionlib.bin", RelTest::AllCodes().data);
    REL::IDDatabase first;
    ASSERT_FALSE(first.TryLoadFile(path, GameVersion, section));
    EXPECT_FALSE(first.attached());
    EXPECT_EQ(plainOpens.load(), 1);
    EXPECT_EQ(creatingOpens.load(), 1);

    // A second module attaches with one open and creates nothing.
    plainOpens = 0;
    creatingOpens = 0;
    REL::IDDatabase second;
    ASSERT_FALSE(second.TryLoadFile(path, GameVersion, section));
    EXPECT_TRUE(second.attached());
    EXPECT_EQ(plainOpens.load(), 1);
    EXPECT_EQ(creatingOpens.load(), 0);
    EXPECT_TRUE(RelTest::SameTable(second.table(), RelTest::AllCodesTable()));
}

// The create fails when the other module's section stands by then: the load opens that one and
// fills it, where dropping the second open would end the game over a section that is there.
TEST_F(RELSectionCalls, ASectionMadeBetweenTheOpenAndTheCreateIsOpened) {
    auto path = folder.Write("versionlib.bin", RelTest::AllCodes().data);
    anotherModuleMakes =
        static_cast<off_t>(RelTest::AllCodesTable().size() * sizeof(REL::database::mapping_t));
    {
        REL::IDDatabase database;
        const auto error = database.TryLoadFile(path, GameVersion, section);
        ASSERT_FALSE(madeByAnother.empty()) << "the stand-in made no section";
        ASSERT_FALSE(error) << error->message;
        EXPECT_EQ(plainOpens.load(), 2);
        EXPECT_EQ(creatingOpens.load(), 1);
        EXPECT_TRUE(RelTest::SameTable(database.table(), RelTest::AllCodesTable()));

        // The table is in the other module's section, where a later load finds it.
        REL::IDDatabase later;
        ASSERT_FALSE(later.TryLoadFile(path, GameVersion, section));
        EXPECT_TRUE(later.attached());
        EXPECT_TRUE(RelTest::SameTable(later.table(), RelTest::AllCodesTable()));
    }
    // Made by the other module, it is that module's to remove: the loads left it.
    EXPECT_EQ(::shm_unlink(madeByAnother.c_str()), 0);
    madeByAnother.clear();
}

TEST_F(RELSectionCalls, AForkedProcessNamesItsOwnSections) {
    auto path = folder.Write("versionlib.bin", RelTest::AllCodes().data);
    REL::IDDatabase parent;
    ASSERT_FALSE(parent.TryLoadFile(path, GameVersion, section));

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child's load must decode afresh: its parent's table is no section of the child's.
        // (The database goes before the exit, and the section it made with it.)
        const bool ok = [&] {
            REL::IDDatabase database;
            const auto error = database.TryLoadFile(path, GameVersion, section);
            return !error && !database.attached() &&
                   RelTest::SameTable(database.table(), RelTest::AllCodesTable());
        }();
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the forked process attached to its parent's section";

    // And the parent still attaches to its own.
    REL::IDDatabase again;
    ASSERT_FALSE(again.TryLoadFile(path, GameVersion, section));
    EXPECT_TRUE(again.attached());
}

} // namespace
#endif

// Loading a file into a named shared section, and attaching to a section another module made.
#include "Game/REL.h"
#include "REL_TestSupport.h"

#include <gtest/gtest.h>

namespace {
using RelTest::Bytes;
using RelTest::GameVersion;

// GoogleTest makes a new fixture object for each test, so the section name is made anew each time.
// With a shared name a test could attach to a section of another one, and the checks of attached
// would depend on the order of the tests.
class RELLoad : public testing::Test {
  protected:
    RelTest::ScratchFolder folder;
    const std::string section = RelTest::Unique("ZephyrunTest-");
};

TEST_F(RELLoad, DecodesIntoANewSection) {
    auto path = folder.Write("versionlib.bin", RelTest::AllCodes().data);
    REL::IDDatabase database;
    auto error = database.TryLoadFile(path, GameVersion, section);
    ASSERT_FALSE(error) << error->message;
    // False means that this object decoded the file itself; true would mean that it took over a
    // table already present under the section's name.
    EXPECT_FALSE(database.attached());
    EXPECT_TRUE(RelTest::SameTable(database.table(), RelTest::AllCodesTable()));
}

TEST_F(RELLoad, AttachesWithoutDecodingButStillChecksTheHeader) {
    auto path = folder.Write("versionlib.bin", RelTest::AllCodes().data);
    // This object stays in scope to the end of the test, so its section is there for the later
    // loads to meet.
    REL::IDDatabase first;
    ASSERT_FALSE(first.TryLoadFile(path, GameVersion, section));

    // Same header, records that cannot be decoded: attaching must not read them.
    Bytes undecodable = RelTest::Header({.count = 10});
    // The decoder refuses 0x08 as an unhandled type, so a load that read these records would fail.
    // The 59 bytes are more than one for each of the 10 records, so the file is not too short for
    // its count.
    for (int i = 0; i < 59; ++i) {
        undecodable.U8(0x08);
    }
    REL::IDDatabase second;
    auto error = second.TryLoadFile(folder.Write("undecodable.bin", undecodable.data), GameVersion, section);
    ASSERT_FALSE(error) << error->message;
    EXPECT_TRUE(second.attached());
    EXPECT_TRUE(RelTest::SameTable(second.table(), RelTest::AllCodesTable()));

    struct Case {
        Bytes file;
        REL::Version running;
        std::string message;
    };
    // The file's version must equal the running one, whichever of the two is the newer. These
    // loads use the section that second could attach to, so an existing table does not excuse a
    // wrong header.
    const Case refused[] = {
        {RelTest::AllCodes(), {1, 14, 73, 0}, "Address library version mismatch.\nRead-in: 1.14.74.0"},
        {RelTest::AllCodes({1, 14, 73, 0}), GameVersion,
         "Address library version mismatch.\nRead-in: 1.14.73.0"},
        // All four parts count, the build too.
        {RelTest::AllCodes({1, 14, 74, 1}), GameVersion,
         "Address library version mismatch.\nRead-in: 1.14.74.1"},
        {RelTest::AllCodes(), {1, 14, 74, 1}, "Address library version mismatch.\nRead-in: 1.14.74.0"},
        {RelTest::Header({.count = 10, .format = 1}), GameVersion,
         "Unsupported address library format: 1\nCompiled IDDatabase version: 2\nThis means this script "
         "extender "
         "plugin is incompatible with the address library available for this version of the game, and thus "
         "does "
         "not support it."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        REL::IDDatabase third;
        auto refusal = third.TryLoadFile(folder.Write("refused.bin", c.file.data), c.running, section);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, c.message);
        // The full table still exists under this name, so an empty one here shows that the refused
        // load gives no access to it.
        EXPECT_TRUE(third.table().empty());
    }
}

TEST_F(RELLoad, AMissingFileCannotBeOpened) {
    REL::IDDatabase database;
    auto error = database.TryLoadFile(folder.path() / "absent.bin", GameVersion, section);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->truncated);
    EXPECT_EQ(error->message, "failed to open address library file");
}

TEST_F(RELLoad, EveryCutLeavesNoTableBehind) {
    const auto whole = RelTest::AllCodes().data;
    std::vector<std::unique_ptr<REL::IDDatabase>> failed; // kept, so that only the failure can clean up
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // The objects are on the heap, so this reference stays valid when the vector grows. Every
        // cut uses the same section name, so a section left by one could be picked up by the next.
        auto& database = *failed.emplace_back(std::make_unique<REL::IDDatabase>());
        auto error =
            database.TryLoadFile(folder.Write("cut.bin", std::span(whole).first(cut)), GameVersion, section);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->truncated) << error->message;
        EXPECT_TRUE(database.table().empty());
    }
    // Had any cut left its section, this load would attach to a partial table.
    REL::IDDatabase database;
    ASSERT_FALSE(database.TryLoadFile(folder.Write("whole.bin", whole), GameVersion, section));
    EXPECT_FALSE(database.attached());
    EXPECT_TRUE(RelTest::SameTable(database.table(), RelTest::AllCodesTable()));
}

TEST_F(RELLoad, ARefusedRecordLeavesNoTableBehind) {
    Bytes file = RelTest::Header({.count = 3});
    // Two good records come before the refused 0x18, so the failure happens partway through the
    // records and not at the first.
    file.U8(0x11).U8(0x11).U8(0x18);
    REL::IDDatabase refused;
    auto error = refused.TryLoadFile(folder.Write("bad.bin", file.data), GameVersion, section);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "unhandled type");
    EXPECT_TRUE(refused.table().empty());

    REL::IDDatabase database;
    ASSERT_FALSE(
        database.TryLoadFile(folder.Write("good.bin", RelTest::AllCodes().data), GameVersion, section));
    // The refused object is still in scope here, so its section must have been given up when the
    // load failed, not when the object is destroyed.
    EXPECT_FALSE(database.attached());
}

} // namespace

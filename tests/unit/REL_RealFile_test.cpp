// The published address library for 1.14.74.0 on Steam decodes to the facts decoded independently.
#include "Game/REL.h"
#include "REL_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using REL::database::mapping_t;

const std::filesystem::path Fixture = ZEPHYRUN_SHARED_DIR "/fixtures/versionlib-1-14-74-0.bin";

TEST(RELRealFile, HeaderAndRecordsEndTogether) {
    // A missing fixture skips the test, so a run without the file still passes.
    if (!std::filesystem::exists(Fixture)) {
        GTEST_SKIP() << Fixture << " is absent";
    }
    REL::database::istream_t reader(Fixture);
    ASSERT_TRUE(reader.is_open());
    REL::database::header_t header;
    // read returns an error or nothing, so false means success. It leaves the reader at the first
    // record, where unpack goes on.
    ASSERT_FALSE(REL::database::header_t::read(reader, header));
    EXPECT_EQ(header.format, 2u);
    EXPECT_EQ(header.version, REL::Version(1, 14, 74, 0));
    EXPECT_EQ(header.name, "Starfield.exe");
    EXPECT_EQ(header.pointer_size, 8u);
    ASSERT_EQ(header.address_count, 904'501u);
    std::vector<mapping_t> table(header.address_count);
    ASSERT_FALSE(REL::database::unpack(reader, header, table));
    // With the counted records decoded, no byte may be left: a record read with a wrong width
    // would shift the ones after it.
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(RELRealFile, LoadsTheKnownOffsets) {
    if (!std::filesystem::exists(Fixture)) {
        GTEST_SKIP() << Fixture << " is absent";
    }
    REL::IDDatabase database;
    // The unique section name makes this load decode the file itself, not attach to a table that
    // another process holds in shared memory.
    auto error = database.TryLoadFile(Fixture, {1, 14, 74, 0}, RelTest::Unique("ZephyrunTest-"));
    ASSERT_FALSE(error) << error->message;
    const auto table = database.table();
    ASSERT_EQ(table.size(), 904'501u);
    EXPECT_EQ(table.front().id, 1u);
    EXPECT_EQ(table.back().id, 2'491'195u);
    // Comparing with >= makes the search stop at two equal IDs as well, so finding nothing proves
    // the IDs strictly ascending.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const mapping_t& a, const mapping_t& b) {
                    return a.id >= b.id;
                }) == table.end());
    // The table is sorted by ID, so its largest offset can stand in any row and has to be searched
    // for.
    EXPECT_EQ(std::max_element(table.begin(), table.end(),
                               [](const mapping_t& a, const mapping_t& b) { return a.offset < b.offset; })
                  ->offset,
              0x8DC5B74u);

    const std::pair<std::uint64_t, std::uint64_t> known[] = {
        {1, 0x1000},         {2, 0x125C},          {33961, 0x58D944},  {33962, 0x58D964},
        {34032, 0x5A39A0},   {36848, 0x79D69C},    {86125, 0x1534CD0}, {166307, 0x2AE2684},
        {198219, 0x344D670}, {36754, 0x79C118},    {86123, 0x1534BF0}, {865059, 0x66C53F8},
        {878339, 0x682A928}, {1870208, 0x316C414}, {34452, 0x5CB5AC},  {36266, 0x789E40},
    };
    for (auto [id, offset] : known) {
        // Starts at 0 in each round, so a failed lookup can't pass with the offset of the round
        // before.
        std::uint64_t found = 0;
        EXPECT_FALSE(REL::database::find(table, id, found)) << id;
        EXPECT_EQ(found, offset) << id;
    }
}

} // namespace

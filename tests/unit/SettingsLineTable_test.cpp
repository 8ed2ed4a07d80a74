// The settings text split into lines once: what each line is to the document, the table it lies
// under, and columns counted in characters as the TOML parser counts them.
#include "Settings/LineTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = Settings::LineTable::Kind;

// Compares each line's text, kind, table and string-opening line with a hand-written list, then
// asks the lookups about the same text.
TEST(SettingsLineTable, EachLineKnowsWhatItIsAndItsTable) {
    const std::string text = "# top\n"
                             "[GeneralMinor]\r\n"
                             "Note = \"\"\"\n"
                             "[Debug]\n"
                             "a = 1 \"\"\"\n"
                             "List = [ # open\n"
                             "  [1], \"]\",\n"
                             "]\n"
                             "\"key = x\" = 'v'\n"
                             "[[Debug]] # an array\n"
                             "\n"
                             "Lit = '''x\n"
                             "'''\n"
                             "last";
    const Settings::LineTable lines(text);
    struct Line {
        std::string text;
        Kind kind;
        std::string table;
        std::uint32_t stringOpenedOn;
    };
    const std::vector<Line> expected = {
        {"# top", Kind::Other, "", 0},
        {"[GeneralMinor]", Kind::Header, "GeneralMinor", 0},
        {"Note = \"\"\"", Kind::Key, "GeneralMinor", 0},
        {"[Debug]", Kind::Inside, "GeneralMinor", 3},
        {"a = 1 \"\"\"", Kind::Inside, "GeneralMinor", 3},
        {"List = [ # open", Kind::Key, "GeneralMinor", 0},
        {"  [1], \"]\",", Kind::Inside, "GeneralMinor", 0},
        {"]", Kind::Inside, "GeneralMinor", 0},
        {"\"key = x\" = 'v'", Kind::Key, "GeneralMinor", 0},
        {"[[Debug]] # an array", Kind::Header, "Debug", 0},
        {"", Kind::Other, "Debug", 0},
        {"Lit = '''x", Kind::Key, "Debug", 0},
        {"'''", Kind::Inside, "Debug", 12},
        {"last", Kind::Other, "Debug", 0},
    };
    // Line numbers start at 1, which leaves 0 free to mean no line.
    ASSERT_TRUE(lines.Has(static_cast<std::uint32_t>(expected.size())));
    EXPECT_FALSE(lines.Has(static_cast<std::uint32_t>(expected.size() + 1)));
    for (std::uint32_t n = 1; n <= expected.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(lines.Line(n), expected[n - 1].text);
        EXPECT_EQ(lines.KindOf(n), expected[n - 1].kind);
        EXPECT_EQ(lines.TableOf(n), expected[n - 1].table);
        EXPECT_EQ(lines.StringOpenedOn(n), expected[n - 1].stringOpenedOn);
    }
    EXPECT_EQ(lines.Line(15), "");
    EXPECT_EQ(lines.StringOpenAtEnd(), 0u);
    EXPECT_EQ(lines.EarlierLine(14, "Debug", {}), 10u);
    EXPECT_EQ(lines.EarlierLine(14, "GeneralMinor", "List"), 6u);
    EXPECT_EQ(lines.EarlierLine(14, "Debug", "List"), 0u);
    EXPECT_EQ(lines.EarlierLine(14, "GeneralMinor", "a"), 0u);
    EXPECT_EQ(lines.HeadersBefore(14), (std::vector<std::string_view>{"GeneralMinor", "Debug"}));
    // Quoted keys keep their quotes.
    EXPECT_EQ(lines.KeysUnder(2), (std::vector<std::string_view>{"Note", "List", "\"key = x\""}));
    EXPECT_EQ(Settings::LineTable("a = \"\"\"\nb\n").StringOpenAtEnd(), 1u);
}

TEST(SettingsLineTable, ColumnsInCharacters) {
    struct Case {
        std::string line;
        std::size_t byte;
        std::uint32_t column;
    };
    // In the third case six characters precede byte 7, as the two-byte é counts once, so the
    // column is 7. A four-byte character also counts once.
    const Case cases[] = {
        {"abc", 0, 1},
        {"abc", 2, 3},
        {"\"T\xc3\xadme\"\xc2\xa0=", 7, 7},
        {"\xe2\x80\x9c\xe2\x80\x9dx", 6, 3},
        {"\xf0\x9f\x98\x80x", 4, 2},
        {"ab", 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Settings::CharacterColumn(c.line, c.byte), c.column);
        // Byte 9 of a two-byte line gives column 3, just past the end, so it cannot be recovered
        // from the column.
        if (c.byte <= c.line.size()) {
            EXPECT_EQ(Settings::ByteOfColumn(c.line, c.column), c.byte);
        }
    }
}

TEST(SettingsLineTable, LineEndingsOfCrAlone) {
    struct Case {
        std::string text;
        bool crOnly;
    };
    // A single LF anywhere makes the answer false, and so does a text without line endings.
    const Case cases[] = {
        {"a\rb\r", true}, {"a\r", true}, {"a\r\nb\r", false}, {"a\nb\rc", false}, {"abc", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::EndsLinesWithCrOnly(c.text), c.crOnly) << c.text;
    }
}

} // namespace

// The web page's edit of one value in a player's settings file: the value changes, no other byte.
#include "FileEdit.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// One edit: the file before, the three arguments, and the whole file expected after. `name` only
// labels a failure.
struct EditCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(WebFileEdit, ChangesTheValueAndKeepsEveryOtherByte) {
    // Together the cases fix the output format. Whether the old value was bare, literal or
    // multi-line, the new one is written in double quotes. An added line takes the file's own line
    // end, and an added table is set off by a blank line unless the file was empty. In the case
    // ending in quotes of its own, five quotes follow the a: two are content and three close the
    // string, so all five must go.
    const EditCase cases[] = {
        {"value with a comment after it", "[GeneralMajor]\nMultiplierUpRate = \"1.05\"   # faster\nOther = \"1\"\n",
         "GeneralMajor", "MultiplierUpRate", "1.2", "[GeneralMajor]\nMultiplierUpRate = \"1.2\"   # faster\nOther = \"1\"\n"},
        {"CRLF line ends and blanks around =", "# top\r\n[Debug]\r\n\tLogLevel\t=  \"1\"\r\n", "Debug", "LogLevel", "3",
         "# top\r\n[Debug]\r\n\tLogLevel\t=  \"3\"\r\n"},
        {"the same key in another table stays", "[A]\nK = \"a\"\n[B]\nK = \"b\"\n", "B", "K", "x", "[A]\nK = \"a\"\n[B]\nK = \"x\"\n"},
        {"a key in a table of the same name later is not reached", "[B]\nJ = \"1\"\n[C]\nK = \"c\"\n", "C", "K", "2",
         "[B]\nJ = \"1\"\n[C]\nK = \"2\"\n"},
        {"an unquoted value becomes a quoted one", "[A]\nK = 5 # five\n", "A", "K", "6", "[A]\nK = \"6\" # five\n"},
        {"a literal string", "[A]\nK = 'C:\\x' # c\n", "A", "K", "v", "[A]\nK = \"v\" # c\n"},
        {"a quoted key", "[A]\n\"K\" = \"1\"\n", "A", "K", "2", "[A]\n\"K\" = \"2\"\n"},
        {"an escaped quote inside the old value", "[A]\nK = \"a\\\"b\" #c\n", "A", "K", "z", "[A]\nK = \"z\" #c\n"},
        {"quotes and backslashes in the new value", "[A]\nK = \"1\"\n", "A", "K", "a\"b\\c", "[A]\nK = \"a\\\"b\\\\c\"\n"},
        {"a multi-line string replaced whole", "[A]\nK = \"\"\"one\ntwo\"\"\" # c\nL = \"1\"\n", "A", "K", "v",
         "[A]\nK = \"v\" # c\nL = \"1\"\n"},
        {"a multi-line string ending in quotes of its own", "[A]\nK = \"\"\"a\"\"\"\"\" # c\n", "A", "K", "v",
         "[A]\nK = \"v\" # c\n"},
        {"a missing key after the last key of its table", "[A]\nK = \"1\"\n\n# about B\n[B]\nM = \"2\"\n", "A", "L", "3",
         "[A]\nK = \"1\"\nL = \"3\"\n\n# about B\n[B]\nM = \"2\"\n"},
        {"a missing key in an empty table, CRLF", "[A]\r\n[B]\r\n", "A", "L", "3", "[A]\r\nL = \"3\"\r\n[B]\r\n"},
        {"a missing table at the end of a file without a last line end", "[A]\nK = \"1\"", "Debug", "LogLevel", "2",
         "[A]\nK = \"1\"\n\n[Debug]\nLogLevel = \"2\"\n"},
        {"an empty file", "", "Debug", "LogLevel", "2", "[Debug]\nLogLevel = \"2\"\n"},
        {"a byte-order mark before the first table", "\xEF\xBB\xBF[A]\nK = \"1\"\n", "A", "K", "2", "\xEF\xBB\xBF[A]\nK = \"2\"\n"},
        {"a header with blanks and a comment", "[ A ]  # the table\nK=\"1\"\n", "A", "K", "2", "[ A ]  # the table\nK=\"2\"\n"},
        {"an array of tables is no table of ours", "[[A]]\nK = \"1\"\n", "A", "K", "2", "[[A]]\nK = \"1\"\n\n[A]\nK = \"2\"\n"},
        {"a commented-out key is left alone, the key goes first in its table", "[A]\n# K = \"1\"\n", "A", "K", "2",
         "[A]\nK = \"2\"\n# K = \"1\"\n"},
    };
    // EXPECT_EQ lets the remaining cases run after a failure.
    for (const EditCase& c : cases) {
        EXPECT_EQ(Web::EditSetting(c.before, c.section, c.key, c.value), c.after) << c.name;
    }
}

// Widens each character to two bytes: A becomes 41 00 in little endian and 00 41 in big endian.
// This holds for ASCII only, as the other byte is fixed at zero.
std::string Utf16(const std::string& ascii, bool little, bool bom) {
    std::string out = bom ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : ascii) {
        // The braces build a two-character string that keeps the zero byte; a plain C string would
        // end at it.
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

// Input and expected output come from the same helper, so the edit must keep both the byte order
// and the presence or absence of the mark. Without a mark, only the position of the zero bytes
// tells the order. The longer value adds one character, which is two bytes.
TEST(WebFileEdit, AUtf16FileStaysUtf16) {
    for (const bool little : {true, false}) {
        for (const bool bom : {true, false}) {
            const std::string before = Utf16("[A]\r\nK = \"1\" # c\r\n", little, bom);
            EXPECT_EQ(Web::EditSetting(before, "A", "K", "22"), Utf16("[A]\r\nK = \"22\" # c\r\n", little, bom))
                << (little ? "little" : "big") << " endian, " << (bom ? "with" : "without") << " a mark";
        }
    }
    // Text outside ASCII goes through as its UTF-16 units.
    const std::string accent = std::string("\xFF\xFE") + "[\0A\0]\0\n\0#\0\xE9\0\n\0"s;
    // The new value arrives as UTF-8, C3 A9, and must be stored as the single unit E9 00. K is
    // missing, so its line also goes in ahead of the comment, whose own E9 00 must survive. The s
    // suffix keeps the zero bytes in these literals.
    EXPECT_EQ(Web::EditSetting(accent, "A", "K", "\xC3\xA9"),
              std::string("\xFF\xFE") + "[\0A\0]\0\n\0K\0 \0=\0 \0\"\0\xE9\0\"\0\n\0#\0\xE9\0\n\0"s);
}

} // namespace

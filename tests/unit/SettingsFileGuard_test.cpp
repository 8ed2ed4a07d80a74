// The guard in front of the TOML parser: the trees the parser would build are never deeper than its
// scan says, and the shapes that cost the parser more than their size are bounded.
#include "GameFolder.h"
#include "Settings/FileGuard.h"
#include "TomlShapes.h"
#include "Settings/Settings.h"
#include "Settings/Store.h"
#include "Settings/Toml.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TomlShapes::Dotted;
using TomlShapes::Nested;

// Nothing is put between the pieces, so `line`, called with 0 up to count - 1, brings its own line
// end. The cost cases also use this to make the entries of a single inline table, which have no
// line ends at all.
std::string Lines(std::size_t count, const std::function<std::string(std::size_t)>& line) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += line(i);
    }
    return text;
}

// `lineEnd` is whatever follows the closing bracket, so a case can put a comment there or end the
// line with CR LF.
std::string Header(std::size_t parts, const std::string& lineEnd = "\n") {
    return "[" + Dotted(parts, "h") + "]" + lineEnd;
}

// "[[a]]", "[[a.a]]" and so on: the last header's table is `levels` arrays of tables deep, two
// levels each.
std::string ArraysOfTables(std::size_t levels) {
    // The order from short to long matters: `[[a.a]]` adds to the newest element of `[[a]]`, so
    // each header nests inside the one before it.
    return Lines(levels, [](std::size_t i) { return "[[" + Dotted(i + 1) + "]]\n"; });
}

// The nodes on the longest path below this one.
std::size_t Below(const toml::node& node) {
    // A plain value and an empty table or array have nothing below them and give 0. The node asked
    // about is not counted itself: from the root, `x = 1` gives 1 and `x = [1]` gives 2.
    std::size_t deepest = 0;
    if (const auto* table = node.as_table()) {
        for (const auto& entry : *table) {
            deepest = std::max(deepest, 1 + Below(entry.second));
        }
    } else if (const auto* array = node.as_array()) {
        for (const toml::node& element : *array) {
            deepest = std::max(deepest, 1 + Below(element));
        }
    }
    return deepest;
}

// Compared in full with what the guard returns, so the wording and the number here must change
// together with the guard's.
const std::string tooDeep = "Tables, arrays and dotted keys are nested more than 128 levels deep";
const std::string bom = "\xEF\xBB\xBF";

// Rows that share a name are the same shape at different sizes, usually one on each side of the
// bound.
struct DepthCase {
    std::string name;
    std::string text;
    std::size_t depth; // of the tree the parser builds
    // The guard's decision, which follows its scan and not `depth` alone: a tree 128 levels deep
    // is accepted as a header and a key, and refused as nested arrays.
    bool accepted;
};

// Valid files, most of them next to the bound: the scan counts every array and inline table one level
// below the key it belongs to, and so puts a value inside one a level deeper than the parser does.
std::vector<DepthCase> DepthCases() {
    // A header of 64 parts and a key of 64 parts reach the bound of 128 exactly. The 63-part key
    // leaves one level for an array or for the extra level of an array of tables.
    const std::string k64 = Dotted(64, "k");
    const std::string k63 = Dotted(63, "k");
    // How the scan's count parts from the tree's: 63 nested inline tables cost two levels each
    // below `x`, so 1 + 2 * 63 = 127 is accepted, though the tree has 64 levels; one more table
    // gives 129 and is refused at a tree of 65. For `[{a = ` each round costs three levels: 42
    // rounds give 127, 43 give 130. Three inline tables with 41-part keys give 1 + 3 * 42 = 127,
    // and with 42-part keys 130. When a row changes, work out both numbers, since `depth` is
    // checked exactly.
    return {
        {"a header and a key", Header(64) + k64 + " = 1\n", 128, true},
        {"a header and a key holding an array", Header(64) + k63 + " = [1]\n", 128, false},
        {"dotted keys alone", k64 + " = 1\n" + Dotted(64, "j") + " = 2\n", 64, true},
        {"keys in inline tables", "x = " + Nested(3, "{" + Dotted(41) + " = ", "}") + "\n", 124, true},
        {"keys in inline tables", "x = " + Nested(3, "{" + Dotted(42) + " = ", "}") + "\n", 127, false},
        {"inline tables", "x = " + Nested(63, "{a = ", "}") + "\n", 64, true},
        {"inline tables", "x = " + Nested(64, "{a = ", "}") + "\n", 65, false},
        {"arrays", "x = " + Nested(126, "[", "]") + "\n", 127, true},
        {"arrays", "x = " + Nested(127, "[", "]") + "\n", 128, false},
        {"arrays over lines, with comments", "x = [ # [[\n" + Nested(125, "[ # {\n", "\n] # ]") + "\n]\n",
         127, true},
        {"arrays over lines, with comments", "x = [ # [[\n" + Nested(126, "[ # {\n", "\n] # ]") + "\n]\n",
         128, false},
        {"tables in arrays", "x = " + Nested(42, "[{a = ", "}]") + "\n", 85, true},
        {"tables in arrays", "x = " + Nested(43, "[{a = ", "}]") + "\n", 87, false},
        {"arrays of tables", ArraysOfTables(32) + k64 + " = 1\n", 128, true},
        {"arrays of tables", ArraysOfTables(33) + k63 + " = 1\n", 129, false},
        {"arrays of tables, one header deep", ArraysOfTables(64) + "x = 1\n", 129, false},
        {"arrays of tables under a 61-part key", ArraysOfTables(64) + Dotted(61, "k") + " = 1\n", 189, false},
        {"a table under arrays of tables",
         ArraysOfTables(32) + "[" + Dotted(20) + ".t]\n" + k64 + " = " + Nested(22, "[", "]") + "\n", 127,
         true},
        {"a table under arrays of tables",
         ArraysOfTables(32) + "[" + Dotted(20) + ".t]\n" + k64 + " = " + Nested(23, "[", "]") + "\n", 128,
         false},
        {"an array of tables at the end of a header", "[[" + Dotted(64, "t") + "]]\n" + k63 + " = 1\n", 128,
         true},
        {"an array of tables at the end of a header", "[[" + Dotted(64, "t") + "]]\n" + k64 + " = 1\n", 129,
         false},
        {"arrays of tables and tables in turn",
         Lines(
             42,
             [](std::size_t i) { return (i % 2 ? "[" : "[[") + Dotted(i + 1) + (i % 2 ? "]\n" : "]]\n"); }) +
             Dotted(42, "k") + " = 1\n",
         105, true},
        {"arrays of tables holding arrays",
         ArraysOfTables(20) + Dotted(20, "k") + " = " + Nested(67, "[", "]") + "\n", 127, true},
        {"arrays of tables holding arrays",
         ArraysOfTables(20) + Dotted(20, "k") + " = " + Nested(68, "[", "]") + "\n", 128, false},
        {"a header, a key, inline tables and arrays",
         Header(20) + Dotted(20, "k") + " = [{" + Dotted(20, "d") + " = [{" + Dotted(20, "e") + " = " +
             Nested(43, "[", "]") + "}]}]\n",
         125, true},
        {"a header, a key, inline tables and arrays",
         Header(20) + Dotted(20, "k") + " = [{" + Dotted(20, "d") + " = [{" + Dotted(20, "e") + " = " +
             Nested(44, "[", "]") + "}]}]\n",
         126, false},
        {"a byte-order mark", bom + Header(64) + k64 + " = 1\n", 128, true},
        {"a byte-order mark", bom + Header(64) + k64 + " = [1]\n", 129, false},
        {"a byte-order mark under arrays", bom + Header(64) + k64 + " = " + Nested(61, "[", "]") + "\n", 189,
         false},
        {"a byte-order mark before arrays of tables", bom + ArraysOfTables(33) + k63 + " = 1\n", 129, false},
        {"line ends of CR LF", Header(64, "\r\n") + k64 + " = 1\r\n", 128, true},
        {"line ends of CR LF", "a = 1\r\n" + Header(64, "\r\n") + k64 + " = [1]\r\n", 129, false},
        {"comments", "# [x.y]\n" + Header(64, " # [[a.b]] {\n") + "# [\n" + k64 + " = 1 # {[\n", 128, true},
        {"comments", "# [x.y]\n" + Header(64, " # [[a.b]] {\n") + "# ]\n" + k64 + " = [1] # }]\n", 129,
         false},
        {"an indented header", " \t" + Header(64) + k64 + " = 1\n", 128, true},
        {"an indented header", "a = 1\n \t" + Header(64) + k64 + " = [1]\n", 129, false},
        {"quoted and spaced parts",
         "[ " + Dotted(32, "\"h.h\"", " . ") + " . " + Dotted(32, "'h]'", "\t.\t") + " ]\n" + k64 + " = 1\n",
         128, true},
        {"quoted and spaced parts",
         "[ " + Dotted(32, "\"h.h\"", " . ") + " . " + Dotted(32, "'h]'", "\t.\t") + " ]\n" + k64 +
             " = [1]\n",
         129, false},
        {"a header after a multi-line string",
         "s = \"\"\"\n[a.b]\n\\\"\"\"\"\"\nt = '''\n[[c]]\n'''\n" + Header(64) + k64 + " = 1\n", 128, true},
        {"a header after a multi-line string",
         "s = \"\"\"\n[a.b]\n\\\"\"\"\"\"\nt = '''\n[[c]]\n'''\n" + Header(64) + k64 + " = [1]\n", 129,
         false},
        {"a header after a multi-line array",
         "x = [\n  1,\n  [2],\n  {a = 3},\n]\n" + Header(64) + k64 + " = 1\n", 128, true},
        {"a header after a multi-line array",
         "x = [\n  1,\n  [2],\n  {a = 3},\n]\n" + Header(64) + k64 + " = [1]\n", 129, false},
    };
}

TEST(SettingsFileGuard, NoTreeIsDeeperThanTheScanSays) {
    for (const DepthCase& c : DepthCases()) {
        // The suffix tells rows of the same name apart in a failure message.
        SCOPED_TRACE(c.name + (c.accepted ? " (within the bound)" : " (past the bound)"));
        std::size_t depth = 0;
        try {
            depth = Below(toml::parse(c.text));
        } catch (const toml::parse_error& error) {
            // A text the parser rejects has no tree to measure, so this is a mistake in the row
            // and says nothing about the guard.
            ADD_FAILURE() << "not valid TOML: " << error.description();
            continue;
        }
        // Holds the row to its own number first, so that a text which does not build the intended
        // shape is noticed even when the guard's answer happens to fit.
        EXPECT_EQ(depth, c.depth);
        // The scan may count too many levels but never too few: an undercount would let a tree
        // past the bound reach the parser.
        EXPECT_GE(Settings::ScannedDepth(c.text), depth);
        EXPECT_EQ(Settings::GuardRefusal(c.text), c.accepted ? std::nullopt : std::optional(tooDeep));
    }
}

// The parser searches lists of the tables dotted keys and headers made, of the arrays of tables,
// from their start, and reads each float through a string stream of its own.
const std::string tooManyParts = "Keys and table headers hold more than 4096 parts joined by dots in all";
// Headers are counted, not distinct arrays: 1025 times `[[a]]` is refused just like 1025 different
// names.
const std::string tooManyArrays = "Arrays of tables have more than 1024 headers in all";
// Signs, underscores and either case of the exponent letter make no difference to the count.
// Fractions of seconds, quoted numbers, hexadecimal digits such as 0xbeef, inf and nan are not
// counted, as the `plain` text below checks.
const std::string tooManyFloats = "The file holds more than 1024 numbers with a fraction or an exponent";

struct CostCase {
    std::string name;
    std::string text;
    // The exact message expected, or nothing where the text must pass the guard and also parse.
    std::optional<std::string> refusal;
};

std::vector<CostCase> CostCases() {
    using namespace std::string_literals;
    // The number keeps the keys distinct, since TOML refuses a key defined twice. The strings are
    // captured by copy, so the returned function does not depend on the caller's temporaries.
    const auto numbered = [](const std::string& head, const std::string& tail) {
        return [=](std::size_t i) { return head + std::to_string(i) + tail; };
    };
    // 4032 parts in 63 keys that each make 63 tables.
    const std::string walks = Lines(63, numbered("k", "." + Dotted(63) + " = 1\n"));
    // Exactly as many floats as the bound allows, so it can be reused in the row that reaches
    // every bound.
    const std::string floats = "f = [" + Dotted(1024, "1.5", ", ") + "]\n";
    // Counted by none of the bounds.
    const std::string plain =
        Lines(1500, numbered("p", " = 1\n")) + Lines(300, numbered("[t", "]\n")) +
        Lines(100,
              numbered("v",
                       " = [\"a.b\", 'c.d', 1979-05-27T07:32:00.999, 07:32:00.5, [[1]], {a = 2}] # e.f\n")) +
        Lines(100,
              numbered(
                  "n",
                  " = [0xbeef, 0o7, -1_000, inf, -nan, \"1.5\", 1979-05-27, 1979-05-27T07:32:00.5-07:00]\n"));
    // The sums behind the part rows: `walks` has 4032 parts, `x.` with 61 more adds 62 and `y.z`
    // adds 2, which makes 4096; with 63 in place of 61 it is 4098. Likewise 2048 two-part keys
    // make 4096 and 2049 make 4098. A name without a dot adds nothing, or the `x` and `z` around
    // the 2048 inline keys would pass the bound. For floats, 205 lines of five make 1025, and 204
    // lines plus four make 1024. The last row reaches all three bounds at once, so they must be
    // counted separately.
    return {
        {"parts up to the bound", walks + "x." + Dotted(61) + " = 1\ny.z = 1\n", std::nullopt},
        {"parts past the bound", walks + "x." + Dotted(63) + " = 1\ny.z = 1\n", tooManyParts},
        {"two-part keys", Lines(2048, numbered("s.k", " = 1\n")), std::nullopt},
        {"two-part keys", Lines(2049, numbered("s.k", " = 1\n")), tooManyParts},
        {"two-part keys spaced", Lines(2049, numbered("s . k", " = 1\n")), tooManyParts},
        {"two-part quoted keys", Lines(2049, numbered("\"s.t\".'k", "' = 1\n")), tooManyParts},
        {"two-part headers", Lines(2048, numbered("[s.t", "]\n")), std::nullopt},
        {"two-part headers", Lines(2049, numbered("[s.t", "]\n")), tooManyParts},
        {"keys in an inline table", "x = {" + Lines(2048, numbered("a.k", " = 1, ")) + "z = 1}\n",
         std::nullopt},
        {"keys in an inline table", "x = {" + Lines(2049, numbered("a.k", " = 1, ")) + "z = 1}\n",
         tooManyParts},
        {"headers of arrays of tables", Lines(1024, numbered("[[a", "]]\n")), std::nullopt},
        {"headers of arrays of tables", Lines(1025, numbered("[[a", "]]\n")), tooManyArrays},
        {"headers of one array of tables", Lines(1025, [](std::size_t) { return "  [[a]]\nb = 1\n"s; }),
         tooManyArrays},
        {"headers of arrays of tables, two parts each", Lines(1025, numbered("[[a.b", "]]\n")),
         tooManyArrays},
        {"floats", floats, std::nullopt},
        {"floats", "f = [" + Dotted(1025, "1.5", ", ") + "]\n", tooManyFloats},
        {"floats of every form", Lines(205, numbered("f", " = [1e5, -1.5, +1.5, 1_000.5e-3, 1E+5]\n")),
         tooManyFloats},
        {"floats of every form",
         Lines(204, numbered("f", " = [1e5, -1.5, +1.5, 1_000.5e-3, 1E+5]\n")) +
             "g = [0.5e1, 2.0, 3e3, 4.5]\n",
         std::nullopt},
        {"every bound reached, and what no bound counts",
         plain + walks + "x." + Dotted(61) + " = 1\ny.z = 1\n" + floats +
             Lines(1024, numbered("[[a", "]]\n")),
         std::nullopt},
    };
}

TEST(SettingsFileGuard, ShapesThatCostMoreThanTheirSizeAreBounded) {
    for (const CostCase& c : CostCases()) {
        SCOPED_TRACE(c.name + (c.refusal ? " (past the bound)" : " (up to the bound)"));
        // Keeps each text within the size limit for a settings file, so that a row tests its shape
        // and not its length.
        ASSERT_LE(c.text.size(), Settings::maxFileBytes);
        EXPECT_EQ(Settings::GuardRefusal(c.text), c.refusal);
        if (!c.refusal) {
            // Only accepted texts go to the parser. This shows that a row was let through as a
            // valid file, and the cast drops a result that is not needed.
            EXPECT_NO_THROW(static_cast<void>(toml::parse(c.text))) << "not a valid file";
        }
    }
}

// Refused like a file that is not valid TOML: the reason on the log's exception line, the notice
// after it, and nothing of the file in force.
TEST(SettingsFileGuard, ARefusedFileIsLoggedAndLeftUnused) {
    // Logged in one entry with the reason, after a line break, so the search below compares the
    // whole entry.
    const std::string notice =
        "There is an error in editing Zephyrun.ini. _ Loading of ini file has been stopped and the contents "
        "of this file will not be reflected. _ Please correct ini file according to the error message. _ If "
        "you are unsure, please re-download the file for this mod or otherwise restore it to its original "
        "state.";
    CapturedLog log("guard test");
    // Valid settings placed before each refused text. Their 40 differs from the 30 loaded first,
    // so a loader that applied the part before the trouble would show it.
    const std::string head = "[Debug]\nLogLevel = \"1\"\n[GeneralMinor]\nTimePerFrame = \"40\"\n";
    for (const CostCase& c : CostCases()) {
        if (!c.refusal) {
            continue;
        }
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so the 30 checked at the end does not rest on what an
        // earlier case left.
        Settings::LoadFromText("[Debug]\nLogLevel = \"1\"\n[GeneralMinor]\nTimePerFrame = \"30\"\n");
        // Taken here so that `lines` tells of the refused text and not of the load just above.
        log.Take();
        Settings::LoadFromText(head + c.text);
        const std::vector<std::string> lines = log.Take();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Zephyrun: Exception: " + *c.refusal + "\n" + notice),
                  lines.end());
        // Still the value of the earlier load: a refusal neither applies the new 40 nor falls back
        // to the default.
        EXPECT_EQ(Settings::GetInt("GeneralMinor", "TimePerFrame"), 30);
    }
    // The settings and the log level outlive this test, so both are put back for tests that run
    // later in the same process. The checks above are EXPECTs, which do not end the test early, so
    // a failed one still gets here.
    Settings::ResetToDefaults();
    logLevel = 0;
}

} // namespace

// The plugin's verdict on a settings file: each mistake players make, said in plain words at its
// line and column, with advice right for the setting's type; and the notice the game is told, safe
// as console text whatever the file holds.
#include "VerdictLines.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Adds nothing to its base: it gives these tests a suite name of their own, while VerdictOf,
// LinesOf and lines_ reach them through VerdictLines.
class SettingsVerdict : public VerdictLines {};

// One row of the two big tables below: a label for the failure trace, the bytes of a settings
// file, and the text expected for it.
struct Case {
    const char* what;
    // A std::string rather than a C string, because it carries its length: the UTF-16 row holds 18
    // bytes, a two-byte mark and then eight characters of two bytes each, and a C string would end
    // at the first NUL among them.
    std::string file;
    std::string line; // the one verdict line the file gets
};

// The texts are compared whole, the TOML parser's own words included, so a parser that words its
// errors differently fails here even if the plugin's advice is unchanged. Each row holds a single
// mistake; how several are ordered and counted is tested further down.
TEST_F(SettingsVerdict, EachCommonMistakeInPlainWords) {
    // Closes the line of a file the parser rejects. Rows without it are valid TOML that the plugin
    // itself finds fault with, such as an unknown key or a value out of range, where there is no
    // parser error to quote.
    const std::string parser = " (the TOML parser says: ";
    // Columns count from 1. In TimePerFrame = "50 the name takes 1 to 12 and the opening quote is
    // 16, so the missing quote is told at 19, where the line ends. A refused value is told at its
    // opening quote (16 for "fast"), an unknown key at column 1, an unread table at column 2, past
    // its bracket. Where the parser stopped decides the rest: an unquoted T is told at 20, but t
    // at 21, since the parser had read on to the line break.
    const Case cases[] = {
        {"a closing quote missing", "[GeneralMinor]\nTimePerFrame = \"50\n",
         "Zephyrun.ini:2:19: a closing quote is missing: write TimePerFrame = \"50\"" + parser +
             "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited)"},
        {"curly quotes", "[GeneralMinor]\nFxWwiseEffectID = \xe2\x80\x9cUIMenuOK\xe2\x80\x9d\n",
         "Zephyrun.ini:2:19: the value is written with curly quotes (U+201C and U+201D): write straight quotes: "
         "FxWwiseEffectID = \"UIMenuOK\"" +
             parser + "Error while parsing value: could not determine value type)"},
        {"a key letter without quotes", "[GeneralMajor]\nSpeedManagerKey1 = T\n",
         "Zephyrun.ini:2:20: the value T of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"T\"" + parser +
             "Error while parsing boolean: expected 'true', saw 'T')"},
        {"a lower-case key letter: the letter is meant, not F5", "[GeneralMajor]\nSpeedManagerKey1 = t\n",
         "Zephyrun.ini:2:21: the value t of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"T\"" + parser +
             "Error while parsing boolean: expected 'true', saw 't\\x0a')"},
        {"True for a switch", "[GeneralMajor]\nEffectShaderForSpeedupOn = True\n",
         "Zephyrun.ini:2:28: the value True of EffectShaderForSpeedupOn is not in quotes: write EffectShaderForSpeedupOn = "
         "\"true\"" + parser + "Error while parsing boolean: expected 'true', saw 'T')"},
        {"None for the button", "[GeneralMajor]\nControllerButton = None\n",
         "Zephyrun.ini:2:20: the value None of ControllerButton is not in quotes: write ControllerButton = \"None\"" + parser +
             "Error while parsing floating-point: expected 'nan', saw 'N')"},
        {"a lower-case button", "[GeneralMajor]\nControllerButton = rb\n",
         "Zephyrun.ini:2:20: the value rb of ControllerButton is not in quotes: write ControllerButton = \"RB\"" + parser +
             "Error while parsing value: could not determine value type)"},
        {"F5 for the key", "[GeneralMajor]\nSpeedManagerKey1 = F5\n",
         "Zephyrun.ini:2:20: the value F5 of SpeedManagerKey1 is not in quotes: for the F5 key write "
         "SpeedManagerKey1 = \"t\"; for the F key write SpeedManagerKey1 = \"F\"" + parser +
             "Error while parsing boolean: expected 'false', saw 'F')"},
        {"a number with its unit", "[GeneralMinor]\nTimePerFrame = 50ms\n",
         "Zephyrun.ini:2:18: the value 50ms of TimePerFrame is not in quotes: write TimePerFrame = \"50ms\"" + parser +
             "Error while parsing decimal integer: expected digit, saw 'm')"},
        {"a form ID without quotes", "[GeneralMajor]\nEffectShaderFormIDForSpeedUp = 000ef400\n",
         "Zephyrun.ini:2:33: the value 000ef400 of EffectShaderFormIDForSpeedUp is not in quotes: write "
         "EffectShaderFormIDForSpeedUp = \"000ef400\"" + parser + "Error while parsing floating-point: leading zeroes are prohibited)"},
        {"1 for a switch is valid TOML, ignored: \"true\" is meant, not \"1\"", "[GeneralMajor]\nEffectShaderForSpeedupOn = 1\n",
         "Zephyrun.ini:2:28: the value 1 of EffectShaderForSpeedupOn is not in quotes: the plugin ignores it and keeps the "
         "earlier value. Write EffectShaderForSpeedupOn = \"true\""},
        {"0 for a switch", "[GeneralMajor]\nEffectShaderForSpeedupOn = 0\n",
         "Zephyrun.ini:2:28: the value 0 of EffectShaderForSpeedupOn is not in quotes: the plugin ignores it and keeps the "
         "earlier value. Write EffectShaderForSpeedupOn = \"false\""},
        {"a ; comment", "; my settings\n[GeneralMinor]\n",
         "Zephyrun.ini:1:1: a comment begins with a semicolon here: comments begin with # in this file (it is TOML, whatever its name "
         "says)" + parser + "Error while parsing root table: expected keys, tables, whitespace or comments, saw ';')"},
        {"a key given twice", "[GeneralMinor]\nTimePerFrame = \"50\"\n\nTimePerFrame = \"60\"\n",
         "Zephyrun.ini:4:16: TimePerFrame is given twice (first on line 2): keep one of them" + parser +
             "Error while parsing key-value pair: cannot redefine existing string 'TimePerFrame')"},
        {"a table given twice", "[GeneralMinor]\nTimePerFrame = \"50\"\n[Debug]\n[GeneralMinor]\n",
         "Zephyrun.ini:4:1: the table [GeneralMinor] is given twice (first on line 1): move the settings below this line "
         "up under the first [GeneralMinor] and delete this line" + parser + "Error while parsing table header: cannot redefine existing table 'GeneralMinor')"},
        {"a no-break space", "[GeneralMinor]\nTimePerFrame\xc2\xa0= \"50\"\n",
         "Zephyrun.ini:2:13: a no-break space (U+00A0) stands on the line: delete it, or retype the line" + parser +
             "Error while parsing key: expected space or tab, saw '\\\\u00A0')"},
        {"a tab inside a name", "[GeneralMinor]\nTime\tPerFrame = \"50\"\n",
         "Zephyrun.ini:2:5: a tab stands inside the name: delete it, or retype the line" + parser +
             "Error while parsing key-value pair: expected '=', saw 'P')"},
        {"a control character", "[GeneralMinor]\nTimePerFrame = \"50\"\x01\n",
         "Zephyrun.ini:2:20: an invisible control character (U+0001) stands on the line: delete it, or retype the line" +
             parser + "Error while parsing key-value pair: expected a comment or whitespace, saw '\\\\u0001')"},
        {"no value", "[GeneralMinor]\nTimePerFrame =\n",
         "Zephyrun.ini:2:15: TimePerFrame has no value: write TimePerFrame = \"50\"" + parser +
             "Error while parsing key-value pair: expected value, saw '\\\\n')"},
        {"a header not closed", "[GeneralMinor\nTimePerFrame = \"50\"\n",
         "Zephyrun.ini:1:14: the table header is not closed: write [GeneralMinor]" + parser +
             "Error while parsing table header: expected ']', saw '\\\\n')"},
        {"no =", "[GeneralMinor]\nTimePerFrame \"50\"\n",
         "Zephyrun.ini:2:14: the = between the name and the value is missing: write TimePerFrame = \"50\"" + parser +
             "Error while parsing key-value pair: expected '=', saw '\"')"},
        {"UTF-16", std::string("\xff\xfe[\0D\0e\0b\0u\0g\0]\0\n\0", 18),
         "Zephyrun.ini: the file is saved as UTF-16 (what Notepad calls Unicode): save it as UTF-8 (in Notepad: Save as, "
         "Encoding UTF-8)" + parser + "Encountered invalid utf-8 sequence)"},
        {"a byte of the ANSI code page", "[GeneralMinor]\n# caf\xe9\nTimePerFrame = \"40\"\n",
         "Zephyrun.ini:2:6: the byte 0xE9 is not UTF-8: the file was saved in another encoding (the ANSI code page, for an "
         "accented letter): save it as UTF-8" + parser + "Encountered invalid utf-8 sequence)"},
        {"a number out of its range", "[GeneralMajor]\nMultiplierDownRate = \"2\"\n",
         "Zephyrun.ini:2:22: MultiplierDownRate '2' is refused: it must be from 0 to 0.98; the earlier value stays"},
        {"a form ID with 0x", "[GeneralMajor]\nEffectShaderFormIDForSpeedUp = \"0x000ef400\"\n",
         "Zephyrun.ini:2:32: EffectShaderFormIDForSpeedUp '0x000ef400' is refused: it must be 1 to 8 hexadecimal digits; "
         "the earlier value stays"},
        {"no number", "[GeneralMinor]\nTimePerFrame = \"fast\"\n",
         "Zephyrun.ini:2:16: TimePerFrame 'fast' is not a number: write a whole number, at most 1000; the earlier value "
         "stays"},
        {"a table in another case", "[generalmajor]\nSpeedManagerKey1 = \"G\"\n",
         "Zephyrun.ini:1:2: the table [generalmajor] is not read: table names are case-sensitive: write [GeneralMajor]"},
        {"a misspelt key", "[GeneralMajor]\nSpeedManagerKy1 = \"G\"\n",
         "Zephyrun.ini:2:1: SpeedManagerKy1 is no setting of Zephyrun: the plugin ignores it. Did you mean "
         "SpeedManagerKey1?"},
        // Equally near two names: the one the default file lists first.
        {"a key equally near two", "[GeneralMajor]\nSpeedManagerKey = \"G\"\n",
         "Zephyrun.ini:2:1: SpeedManagerKey is no setting of Zephyrun: the plugin ignores it. Did you mean "
         "SpeedManagerKey1?"},
        {"a float equally near two", "[GeneralMajor]\nMultiplierMThreshold = \"1\"\n",
         "Zephyrun.ini:2:1: MultiplierMThreshold is no setting of Zephyrun: the plugin ignores it. Did you mean "
         "MultiplierMinThreshold?"},
        {"a key in another case", "[GeneralMajor]\nspeedmanagerkey1 = \"G\"\n",
         "Zephyrun.ini:2:1: speedmanagerkey1 is not read: setting names are case-sensitive: write SpeedManagerKey1"},
        {"a key under another table", "[GeneralMajor]\nTimePerFrame = \"40\"\n",
         "Zephyrun.ini:2:1: TimePerFrame belongs under [GeneralMinor]: under [GeneralMajor] the plugin ignores it"},
        {"a key outside any table", "TimePerFrame = \"40\"\n[GeneralMinor]\n",
         "Zephyrun.ini:1:1: TimePerFrame stands above the first table: the plugin does not look there: put it under "
         "[GeneralMinor]"},
        {"a table of no use", "[Colors]\nRed = \"1\"\n",
         "Zephyrun.ini:1:2: the table [Colors] is no table of Zephyrun: the plugin ignores it and its settings (its tables "
         "are [GeneralMajor], [GeneralMinor] and [Debug])"},
        {"a section that is no table", "GeneralMinor = \"x\"\n",
         "Zephyrun.ini:1:1: GeneralMinor is not a table: write [GeneralMinor] on a line of its own, with its settings below"},
        {"an empty text", "[GeneralMinor]\nTimePerFrame = \"\"\n",
         "Zephyrun.ini:2:16: TimePerFrame is empty: the plugin keeps the earlier value"},
        {"a whole number that does not fit", "[GeneralMajor]\nSlidingBonusCount = \"99999999999\"\n",
         "Zephyrun.ini:2:21: SlidingBonusCount '99999999999' is a number that does not fit: whole numbers here go from "
         "-2147483648 to 2147483647: write one; the earlier value stays"},
        {"a float too near 0 to be held", "[GeneralMajor]\nMultiplierUpRate = \"1e-50\"\n",
         "Zephyrun.ini:2:20: MultiplierUpRate '1e-50' is a number that does not fit: numbers here are held in single "
         "precision, 0 or from 1.2e-38 to 3.4e38 in size: write one, 0 to 10; the earlier value stays"},
        {"a zero-width joiner", "[GeneralMinor]\nTimePerFrame\xe2\x80\x8d = \"50\"\n",
         "Zephyrun.ini:2:13: a zero-width joiner (U+200D) stands on the line: delete it, or retype the line" + parser +
             "Error while parsing key-value pair: expected '=', saw '\\xe2\\x80\\x8d')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected list has one entry, so a second line about the same mistake fails as surely
        // as a wrong one. The closing line with the load's counts, which later tests read from
        // lines_, must not be among what VerdictOf returns.
        EXPECT_EQ(VerdictOf(c.file), std::vector<std::string>{c.line});
    }
}

// Where the verdict points: columns in characters as the parser counts them, "first on line N" the
// first real definition (not a line inside a multi-line string or array, nor one under another
// table), and the CR of a Notepad line no character of the line.
TEST_F(SettingsVerdict, PositionsAsTheParserCountsThem) {
    const std::string parser = " (the TOML parser says: ";
    const Case cases[] = {
        {"a no-break space after an accented key", "[GeneralMinor]\n\"T\xc3\xadme\"\xc2\xa0= \"1\"\n",
         "Zephyrun.ini:2:7: a no-break space (U+00A0) stands on the line: delete it, or retype the line" + parser +
             "Error while parsing key: expected space or tab, saw '\\\\u00A0')"},
        {"a byte not UTF-8 after an accented letter", "# caf\xc3\xa9 \xe9\n",
         "Zephyrun.ini:1:8: the byte 0xE9 is not UTF-8: the file was saved in another encoding (the ANSI code page, for an "
         "accented letter): save it as UTF-8" + parser + "Encountered invalid utf-8 sequence)"},
        {"a curly quote after accented letters", "[GeneralMinor]\nFxWwiseEffectID = \"\xc3\xa9\xc3\xa9\xe2\x80\x9d\n",
         "Zephyrun.ini:2:22: the value is written with a curly quote (U+201D): write straight quotes: FxWwiseEffectID = "
         "\"\\xc3\\xa9\\xc3\\xa9\"" + parser +
             "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited)"},
        {"a key given twice after a multi-line text holding it",
         "[GeneralMinor]\nNote = \"\"\"\nTimePerFrame = \"1\"\n[Debug]\n\"\"\"\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n",
         "Zephyrun.ini:7:16: TimePerFrame is given twice (first on line 6): keep one of them" + parser +
             "Error while parsing key-value pair: cannot redefine existing string 'TimePerFrame')"},
        {"a key given twice after a multi-line text holding it alone",
         "[GeneralMinor]\nNote = \"\"\"\nTimePerFrame = \"1\"\n\"\"\"\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n",
         "Zephyrun.ini:6:16: TimePerFrame is given twice (first on line 5): keep one of them" + parser +
             "Error while parsing key-value pair: cannot redefine existing string 'TimePerFrame')"},
        {"a table given twice after a multi-line text holding its header",
         "[GeneralMinor]\nNote = \"\"\"\n[Debug]\n\"\"\"\n[Debug]\n[Debug]\n",
         "Zephyrun.ini:6:1: the table [Debug] is given twice (first on line 5): move the settings below this line up under "
         "the first [Debug] and delete this line" + parser +
             "Error while parsing table header: cannot redefine existing table 'Debug')"},
        {"a table given twice after an array holding its name",
         "[GeneralMinor]\nList = [\n[\"[Debug]\"],\n]\n[Debug]\n[Debug]\n",
         "Zephyrun.ini:6:1: the table [Debug] is given twice (first on line 5): move the settings below this line up under "
         "the first [Debug] and delete this line" + parser +
             "Error while parsing table header: cannot redefine existing table 'Debug')"},
        {"a key given twice: the earlier one of its own table",
         "[GeneralMajor]\nTimePerFrame = \"1\"\n[GeneralMinor]\nTimePerFrame = \"50\"\nTimePerFrame = \"60\"\n",
         "Zephyrun.ini:5:16: TimePerFrame is given twice (first on line 4): keep one of them" + parser +
             "Error while parsing key-value pair: cannot redefine existing string 'TimePerFrame')"},
        {"a mistake on a CRLF line", "[GeneralMinor]\r\nTimePerFrame = \"50\r\n",
         "Zephyrun.ini:2:19: a closing quote is missing: write TimePerFrame = \"50\"" + parser +
             "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The CRLF row expects column 19 and the advice "50", the same as the LF row of the test
        // above: a CR counted into the value would show up in the suggested text.
        EXPECT_EQ(VerdictOf(c.file), std::vector<std::string>{c.line});
    }
}

// Past the bound, problems are counted but not worded: a file of many unknown keys is told in a
// bounded number of lines, each ignored key still counted.
TEST_F(SettingsVerdict, ProblemsPastTheBoundAreCountedNotWorded) {
    std::string text = "[GeneralMajor]\n";
    // Ten more than the bound, so that the number of worded lines and the number of ignored keys
    // must differ; with no more keys than the bound the two would agree and the test would show
    // nothing.
    const std::size_t keys = Settings::maxWordedProblems + 10;
    for (std::size_t i = 0; i < keys; ++i) {
        // The index makes each name different. A repeated name would be a TOML error, and the file
        // would be rejected whole instead of loading with ignored keys.
        text += "SpeedManagerKy" + std::to_string(i) + " = \"1\"\n";
    }
    std::size_t worded = 0;
    for (const std::string& line : VerdictOf(text)) {
        // Looks for the phrase alone, not the whole line, since the name and any suggestion after
        // it vary from key to key, and a line of another kind must not be counted.
        worded += line.find("is no setting of Zephyrun") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(worded, Settings::maxWordedProblems);
    // VerdictOf has left the load's log lines in lines_, and the last one holds the counts. It
    // must say the bound plus 10: a count taken from the worded lines would fall ten short.
    EXPECT_EQ(lines_.back(), "Zephyrun.ini: loaded: 0 values changed, 0 refused, " + std::to_string(keys) + " ignored");
}

// Problems in the order of their lines, the closing line counting what the load did.
TEST_F(SettingsVerdict, ProblemsInLineOrderThenWhatTheLoadDid) {
    // The file has seven lines: a good value on 2, an unknown key on 3, a value out of range on 5,
    // a number without quotes on 6 and another unknown key on 7. The problems come from different
    // checks, so a verdict that listed them check by check would break the line order.
    LinesOf("[GeneralMinor]\nTimePerFrame = \"40\"\nOops = \"1\"\n[GeneralMajor]\nMultiplierDownRate = "
            "\"2\"\nCrouchPowerRatio = 3\nCrouchPowerRatio2 = \"1\"\n",
            0);
    std::vector<std::string> verdict;
    for (const std::string& line : lines_) {
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test; it drops log lines that do not begin with the file's name and a colon.
        if (line.rfind("Zephyrun.ini:", 0) == 0) {
            // Keeps the position and cuts the words. The prefix is 13 characters long, so the
            // search for a space starts right behind it: "Zephyrun.ini:3:1: ..." has its first
            // space at index 17 and leaves "Zephyrun.ini:3:1:", while the closing line has one at
            // index 13 and leaves the bare "Zephyrun.ini:".
            verdict.push_back(line.substr(0, line.find(' ', 13)));
        }
    }
    EXPECT_EQ(verdict, (std::vector<std::string>{"Zephyrun.ini:3:1:", "Zephyrun.ini:5:22:", "Zephyrun.ini:6:20:",
                                                 "Zephyrun.ini:7:1:", "Zephyrun.ini:"}));
    EXPECT_EQ(lines_.back(), "Zephyrun.ini: loaded: 1 value changed, 1 refused, 3 ignored");
}

// NoticeText is tested on verdicts filled in by hand, so no file is read and no log is needed: the
// flags of each row stand for what the load would have found. The verdicts build on one another by
// copying, so a change to broken also reaches refused and many.
TEST(SettingsNotice, WhatTheGameIsTold) {
    Settings::Verdict broken;
    // Three problems, of which the notice words the first and counts the other two as "2 more".
    // Only its line and its first text are told; the column 17, the advice and the parser's words
    // must not appear. fileUsed stays unset, which is why the notice ends by saying whether the
    // defaults or the earlier settings are in force.
    broken.problems = {{12, 17, "a closing quote is missing", "write ...", "parser"}, {14, 1, "x", "", ""},
                       {15, 1, "y", "", ""}};
    Settings::Verdict refused = broken;
    // The same problems in a file that was put to use all the same: the notice then ends with the
    // number of settings changed, not with which settings stay.
    refused.fileUsed = true;
    refused.changed = 3;
    Settings::Verdict changed;
    changed.fileUsed = true;
    changed.changed = 1;
    Settings::Verdict later = changed;
    later.changed = 2;
    // Each name listed here is told with "after the next loading screen", behind the count of
    // changes.
    later.actLater = {"SlidingBonusCount", "EsmNotLoadCheckOn"};
    Settings::Verdict whole;
    whole.problems = {{0, 0, "the file is in use by another program", "", ""}};
    Settings::Verdict many = broken;
    // Added to the two worded problems behind the first, these make "42 more". The notice leaves
    // out "in the log" here, because the log does not word these 40.
    many.unworded = 40;
    // The briefs quote the file's texts as the log shows them: each character outside printable
    // ASCII one ? (its bytes \xNN), a backslash written \\; the plugin's own words pass unchanged.
    Settings::Verdict escaped;
    escaped.fileUsed = true;
    // These are raw literals, so \xc3 is four typed characters, as in the log, not one byte.
    // Traced: the double quote becomes a single one, the semicolon a comma, the doubled backslash
    // a slash, and \x0a a question mark. The two escapes of é fold into one question mark, and the
    // seven escapes of the emoji and the line separator into two, one for each character. The
    // angle bracket and the ampersand become question marks as well.
    escaped.problems = {{2, 1,
                         R"(x";quit\\\x0a is no setting, nor \xc3\xa9t\xc3\xa9 or a\xc2\xa030 or )"
                         R"(\xf0\x9f\x98\x80\xe2\x80\xa8 or a\\b or <b&)",
                         "", ""}};
    // One call of NoticeText and its answer. reload is false at game start and true at a pause;
    // sameAsLast says the problems are those of the load before; logged says whether the log could
    // be written.
    struct Told {
        const char* what;
        // A reference, so each verdict must outlive the array. The named ones are locals declared
        // earlier, and the temporary in the last row lives as long as the array because brace
        // initialisation of an aggregate extends it.
        const Settings::Verdict& verdict;
        bool reload, sameAsLast, logged;
        // Empty when the player is to be told nothing.
        std::optional<std::string> notice;
    };
    // The rows differ in one flag where they can, to show what it decides. Repeated problems are
    // silent at a pause but told again at game start. Changes are told at a pause, even with
    // sameAsLast set, but not at game start. Without a written log, "2 more in the log" shrinks to
    // "2 more", so that the player is not sent to a log that lacks them.
    const Told cases[] = {
        {"a broken file at game start", broken, false, false, true,
         "Zephyrun.ini line 12: a closing quote is missing (2 more in the log). The defaults apply."},
        {"the same problems at game start again", broken, false, true, true,
         "Zephyrun.ini line 12: a closing quote is missing (2 more in the log). The defaults apply."},
        {"a broken file at a pause", broken, true, false, true,
         "Zephyrun.ini line 12: a closing quote is missing (2 more in the log). Your earlier settings stay."},
        {"more problems than the log lists", many, true, false, true,
         "Zephyrun.ini line 12: a closing quote is missing (42 more). Your earlier settings stay."},
        {"a file's text as the log shows it", escaped, true, false, true,
         "Zephyrun.ini line 2: x',quit/? is no setting, nor ?t? or a?30 or ?? or a/b or ?b?."},
        {"the same problems at a pause", broken, true, true, true, std::nullopt},
        {"the log not written", broken, true, false, false,
         "Zephyrun.ini line 12: a closing quote is missing (2 more). Your earlier settings stay."},
        {"problems of a file in use", refused, true, false, true,
         "Zephyrun.ini line 12: a closing quote is missing (2 more in the log). 3 settings changed."},
        {"the whole file", whole, false, false, true,
         "Zephyrun.ini: the file is in use by another program. The defaults apply."},
        {"one change at a pause", changed, true, false, true, "Zephyrun: 1 setting changed"},
        {"changes at game start are no news", changed, false, false, true, std::nullopt},
        {"changes acting later", later, true, true, true,
         "Zephyrun: 2 settings changed, SlidingBonusCount after the next loading screen, EsmNotLoadCheckOn after the next "
         "loading screen"},
        {"an unchanged pause", Settings::Verdict{}, true, true, true, std::nullopt},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.what);
        // The optionals are compared as a whole: a row that expects silence fails on an empty text
        // too, since an optional holding "" is not equal to an empty one.
        EXPECT_EQ(Settings::NoticeText(c.verdict, c.reload, c.sameAsLast, c.logged), c.notice);
    }
}

// Nothing a file holds can end the quoted argument or add a command: a quote, a semicolon, a
// backslash (an escape to the console), a line break, a byte beyond ASCII; and it stays short.
TEST(SettingsNotice, ConsoleTextCannotEndOrExtendTheCommand) {
    struct Case {
        // Holds its own length, which lets the last row carry a NUL in the middle of its five
        // bytes.
        std::string text;
        std::string safe;
    };
    // Raw bytes are replaced one for one, unlike the log's escapes in the test above: Ü is two
    // bytes here and gives two question marks, the line separator gives three. Its literal is
    // split before "ber" because a hex escape takes in each hex digit that follows, and b and e
    // are such digits.
    const Case cases[] = {
        {"plain words, (parens) and 1.5%", "plain words, (parens) and 1.5%"},
        {"a\"; player.kill \"b", "a', player.kill 'b"},
        {"back\\slash", "back/slash"},
        {"line\nbreak\rand\ttab\x7f", "line?break?and?tab?"},
        {"<b>bold</b> & <font color='red'>", "?b?bold?/b? ? ?font color='red'?"},
        {"\xc3\x9c" "ber \xe2\x80\xa8 sep", "??ber ??? sep"},
        {std::string("nul\0x", 5), "nul?x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::ConsoleText(c.text), c.safe);
    }
    // Both sides of the limit: a text of exactly maxNoticeBytes passes whole, and one byte more is
    // cut to the limit less 3 with three dots added, so the result is again exactly at the limit,
    // dots included.
    EXPECT_EQ(Settings::ConsoleText(std::string(Settings::maxNoticeBytes, 'a')), std::string(Settings::maxNoticeBytes, 'a'));
    EXPECT_EQ(Settings::ConsoleText(std::string(Settings::maxNoticeBytes + 1, 'a')),
              std::string(Settings::maxNoticeBytes - 3, 'a') + "...");
    // A text made of nothing but replaced characters is held to the same limit. Since a quote is
    // swapped for one byte and not escaped with two, the replacement cannot push the result over
    // it.
    const std::string safe = Settings::ConsoleText(std::string(1000, '"'));
    EXPECT_EQ(safe.size(), Settings::maxNoticeBytes);
    EXPECT_EQ(safe, std::string(Settings::maxNoticeBytes - 3, '\'') + "...");
    // Tries each possible byte by itself, beyond the samples above. The counter is an int because
    // an 8-bit one would wrap round before 256 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one = Settings::ConsoleText(std::string(1, static_cast<char>(byte)));
        // An assertion that stops the test, since one[0] below means nothing unless exactly one
        // byte came back.
        ASSERT_EQ(one.size(), 1u);
        // The two bounds work whether char is signed or not: a byte from 0x80 up is negative and
        // fails the lower bound, or is above 0x7e and fails the upper. The single quote is
        // allowed, being what a double quote turns into.
        EXPECT_TRUE(one[0] >= 0x20 && one[0] < 0x7f && one[0] != '"' && one[0] != ';' && one[0] != '\\' &&
                    one[0] != '<' && one[0] != '>' && one[0] != '&')
            << byte;
    }
}

// The load posts, the worker takes, once; a newer load's notice replaces one not yet taken.
TEST(SettingsNotice, PostedOnceTakenOnce) {
    // Empties the slot first: the notice is kept outside any test, so one posted by an earlier
    // test could still be waiting. The check on the next line then shows that an empty slot yields
    // nothing.
    Settings::TakeNotice();
    EXPECT_FALSE(Settings::TakeNotice());
    Settings::PostNotice("first");
    // Posted before anyone took the first, it replaces it: there is one slot and no queue, so the
    // take after it yields "second", and the one after that finds nothing, not "first".
    Settings::PostNotice("second");
    EXPECT_EQ(Settings::TakeNotice(), "second");
    EXPECT_FALSE(Settings::TakeNotice());
}

} // namespace

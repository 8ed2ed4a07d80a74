// Advice that is right when followed: for each mistake the verdict names a text to write for, the
// text is written into the file as the advice says, the file is loaded again, and the value the
// player meant is in force with no problem left. Where following it takes more than writing a
// text (moving lines, deleting one, saving with other line endings), the case gives the file as a
// player following the words would leave it.
#include "Settings/Table.h"
#include "VerdictLines.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Adds nothing to VerdictLines; it gives these tests a suite name of their own.
class SettingsAdvice : public VerdictLines {};

// The value in force, as a text of the form the file writes.
std::string InForce(std::string_view section, std::string_view key) {
    // A misspelt section or key in a case gets a text that matches no meant value, so the
    // comparison fails with the reason in it.
    const Settings::Setting* row = Settings::FindSetting(section, key);
    if (!row) {
        return "no such setting";
    }
    // The table of settings, not the case, decides which getter is asked, so a case states its
    // value as text whatever the type.
    switch (row->type) {
    case Settings::Type::Bool:
        return Settings::GetBool(section, key) ? "true" : "false";
    case Settings::Type::String:
        return Settings::GetString(section, key);
    case Settings::Type::Int:
        // Prints the parsed number, not the stored text: "40ms" in the file reads back as 40.
        return std::to_string(Settings::GetInt(section, key));
    case Settings::Type::Float:
        // std::to_string prints six decimals, so 1.5 has to be listed as "1.500000" in the cases.
        return std::to_string(Settings::GetFloat(section, key));
    }
    // Reached just for a type outside the four. The switch has no default, so a compiler can warn
    // when a type is added without a case.
    return {};
}

// Splits at LF alone, so a CR stays at the end of its line and goes back into the file in
// Followed. A final newline adds no empty line, and a last line without one, such as the cut
// "[Gener", still counts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The file with the advice's text written where it says: a whole line (`Key = "value"`, a header)
// in place of the line of the problem, a setting's name in place of the name on that line.
std::string Followed(const std::string& file, std::uint32_t line, const std::string& written) {
    std::vector<std::string> lines = Lines(file);
    std::string& at = lines.at(line - 1);
    // A text with = is a whole setting and one that begins with [ a whole header; what is left is
    // a bare name. front() needs a text that is not empty, which the pattern in AdvisedTexts
    // guarantees by asking for at least one character.
    if (written.find('=') != std::string::npos || written.front() == '[') {
        // The old line goes entirely, with its comment and its CR: TimePerFrame = 40 # ms becomes
        // TimePerFrame = "40". In the Notepad case the other lines keep their CR, so the file
        // loaded next has mixed line endings.
        at = written;
    } else {
        // Keeps the line from the first blank or = on: speedmanagerkey1 = "G" becomes
        // SpeedManagerKey1 = "G". The name has to start at the first column; with neither a blank
        // nor a = on the line, substr would throw.
        at = written + at.substr(at.find_first_of(" \t="));
    }
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    return text;
}

// Each text a diagnostic line tells to write, in its order: after "write", "write straight
// quotes:" or "Did you mean", up to the end of the advice, a "; " or the words that follow it.
std::vector<std::string> AdvisedTexts(const std::string& diagnostic) {
    // The text is matched lazily, so it ends at the first place where one of the stops follows.
    // Without the " for the " stop, the F16 advice would give the setting plus "for the F key (the
    // F16 key has no letter to write)"; " on a line" cuts the advice for the GeneralMinor header
    // in the same way. The blank after "write" keeps the final "write)" from counting as advice.
    static const std::regex advised(
        R"((?:[Ww]rite (?:straight quotes: )?|Did you mean )(.+?)(?=; |\?| for the | on a line|$))");
    std::vector<std::string> texts;
    // The search starts behind the first digit of the line number, since "Zephyrun.ini:" takes
    // indexes 0 to 12. In "Zephyrun.ini:2:19: a closing" the colon after 2 has no blank behind it,
    // so the match is at 17 and the advice begins at 19. A diagnostic without a line number would
    // be cut at a later colon, so such a case needs its followed file given.
    const std::string advice = diagnostic.substr(diagnostic.find(": ", 14) + 2);
    // The iterator keeps positions in advice and a pointer to the pattern, so both have to outlive
    // the loop; a temporary string here would dangle. A default-made iterator marks the end.
    for (std::sregex_iterator it(advice.begin(), advice.end(), advised), end; it != end; ++it) {
        texts.push_back((*it)[1]);
    }
    return texts;
}

// One mistake and its way back. The file must give just this diagnostic, and the repaired file or
// files must give none. meant needs one entry for each repaired file: two for F5, where the advice
// offers two texts, and one for a file given in followed.
struct Advice {
    const char* what;
    std::string file;
    std::string diagnostic;    // the problem's line, without the parser's words
    std::string followed;      // empty: the file with each advised text written in turn
    // A case without a key checks the diagnostics alone, as for GeneralMinor = "x", which names a
    // table and no setting. Its meant list still needs one entry, since the counts are compared.
    std::string section, key;  // the setting the player meant to set (none when empty)
    std::vector<std::string> meant; // the value in force after each advised text (or the followed file)
};

TEST_F(SettingsAdvice, EachAdviceFollowedGivesTheMeantValueAndNoProblem) {
    const std::string minor = "GeneralMinor", major = "GeneralMajor";
    // A key setting takes the first byte of its text as the key code, which explains the function
    // keys: F5 is Windows virtual key 0x74, the letter t, F12 is 0x7B, the character {, and F16 is
    // 0x7F, a control character. The column in a diagnostic need not be the first of the value:
    // 40ms is reported at 18, its m, but the bare 40, valid TOML, at 16. The cut [Gener fits both
    // GeneralMajor and GeneralMinor, and the expected advice is the one the file has not opened
    // yet.
    const Advice cases[] = {
        {"a closing quote missing", "[GeneralMinor]\nTimePerFrame = \"40\n",
         "Zephyrun.ini:2:19: a closing quote is missing: write TimePerFrame = \"40\"", "", minor, "TimePerFrame", {"40"}},
        {"a closing quote missing, opened with '", "[GeneralMinor]\nTimePerFrame = '40\n",
         "Zephyrun.ini:2:19: a closing quote is missing: write TimePerFrame = '40'", "", minor, "TimePerFrame", {"40"}},
        {"curly quotes around the value", "[GeneralMinor]\nFxWwiseEffectID = \xe2\x80\x9cUIMenuOK\xe2\x80\x9d\n",
         "Zephyrun.ini:2:19: the value is written with curly quotes (U+201C and U+201D): write straight quotes: "
         "FxWwiseEffectID = \"UIMenuOK\"",
         "", minor, "FxWwiseEffectID", {"UIMenuOK"}},
        {"a curly closing quote after a straight one", "[GeneralMinor]\nFxWwiseEffectID = \"UIMenuOK\xe2\x80\x9d\n",
         "Zephyrun.ini:2:28: the value is written with a curly quote (U+201D): write straight quotes: FxWwiseEffectID = "
         "\"UIMenuOK\"",
         "", minor, "FxWwiseEffectID", {"UIMenuOK"}},
        {"the same curly quote on both sides", "[GeneralMinor]\nFxWwiseEffectID = \xe2\x80\x9dUIMenuOK\xe2\x80\x9d # s\n",
         "Zephyrun.ini:2:19: the value is written with a curly quote (U+201D): write straight quotes: FxWwiseEffectID = "
         "\"UIMenuOK\"",
         "", minor, "FxWwiseEffectID", {"UIMenuOK"}},
        {"single curly quotes", "[GeneralMajor]\nSpeedManagerKey1 = \xe2\x80\x98G\xe2\x80\x99\n",
         "Zephyrun.ini:2:20: the value is written with curly quotes (U+2018 and U+2019): write straight quotes: "
         "SpeedManagerKey1 = \"G\"",
         "", major, "SpeedManagerKey1", {"G"}},
        {"guillemets", "[GeneralMajor]\nControllerButton = \xc2\xab" "LB\xc2\xbb\n",
         "Zephyrun.ini:2:20: the value is written with curly quotes (U+00AB and U+00BB): write straight quotes: "
         "ControllerButton = \"LB\"",
         "", major, "ControllerButton", {"LB"}},
        {"a key letter without quotes", "[GeneralMajor]\nSpeedManagerKey1 = G\n",
         "Zephyrun.ini:2:20: the value G of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"G\"", "", major,
         "SpeedManagerKey1", {"G"}},
        {"a lower-case key letter: the letter", "[GeneralMajor]\nSpeedManagerKey1 = g\n",
         "Zephyrun.ini:2:20: the value g of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"G\"", "", major,
         "SpeedManagerKey1", {"G"}},
        {"a function key: the function key's letter, or the letter", "[GeneralMajor]\nSpeedManagerKey1 = F5\n",
         "Zephyrun.ini:2:20: the value F5 of SpeedManagerKey1 is not in quotes: for the F5 key write SpeedManagerKey1 = "
         "\"t\"; for the F key write SpeedManagerKey1 = \"F\"",
         "", major, "SpeedManagerKey1", {"t", "F"}},
        {"F12 is a character too", "[GeneralMajor]\nSpeedManagerKey1 = f12\n",
         "Zephyrun.ini:2:21: the value f12 of SpeedManagerKey1 is not in quotes: for the F12 key write SpeedManagerKey1 = "
         "\"{\"; for the F key write SpeedManagerKey1 = \"F\"",
         "", major, "SpeedManagerKey1", {"{", "F"}},
        {"F16 has no character to write", "[GeneralMajor]\nSpeedManagerKey1 = F16\n",
         "Zephyrun.ini:2:20: the value F16 of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"F\" for the F "
         "key (the F16 key has no letter to write)",
         "", major, "SpeedManagerKey1", {"F"}},
        {"none unbinds the key", "[GeneralMajor]\nSpeedManagerKey1 = none\n",
         "Zephyrun.ini:2:21: the value none of SpeedManagerKey1 is not in quotes: write SpeedManagerKey1 = \"None\"", "",
         major, "SpeedManagerKey1", {"None"}},
        {"None unbinds the button", "[GeneralMajor]\nControllerButton = None\n",
         "Zephyrun.ini:2:20: the value None of ControllerButton is not in quotes: write ControllerButton = \"None\"", "",
         major, "ControllerButton", {"None"}},
        {"a lower-case button", "[GeneralMajor]\nControllerButton = lb\n",
         "Zephyrun.ini:2:20: the value lb of ControllerButton is not in quotes: write ControllerButton = \"LB\"", "", major,
         "ControllerButton", {"LB"}},
        {"a lower-case modifier", "[GeneralMajor]\nSpeedManagerKey2 = ctrl\n",
         "Zephyrun.ini:2:20: the value ctrl of SpeedManagerKey2 is not in quotes: write SpeedManagerKey2 = \"CTRL\"", "",
         major, "SpeedManagerKey2", {"CTRL"}},
        {"False for a switch", "[GeneralMajor]\nEffectShaderForSpeedupOn = False\n",
         "Zephyrun.ini:2:28: the value False of EffectShaderForSpeedupOn is not in quotes: write EffectShaderForSpeedupOn = "
         "\"false\"",
         "", major, "EffectShaderForSpeedupOn", {"false"}},
        {"yes for a switch", "[GeneralMajor]\nEsmNotLoadCheckOn = yes\n",
         "Zephyrun.ini:2:21: the value yes of EsmNotLoadCheckOn is not in quotes: write EsmNotLoadCheckOn = \"true\"", "",
         major, "EsmNotLoadCheckOn", {"true"}},
        {"1 for a switch, valid TOML", "[GeneralMajor]\nEsmNotLoadCheckOn = 1\n",
         "Zephyrun.ini:2:21: the value 1 of EsmNotLoadCheckOn is not in quotes: the plugin ignores it and keeps the "
         "earlier value. Write EsmNotLoadCheckOn = \"true\"",
         "", major, "EsmNotLoadCheckOn", {"true"}},
        {"0 for a switch, valid TOML", "[GeneralMajor]\nEffectShaderForSpeedupOn = 0\n",
         "Zephyrun.ini:2:28: the value 0 of EffectShaderForSpeedupOn is not in quotes: the plugin ignores it and keeps the "
         "earlier value. Write EffectShaderForSpeedupOn = \"false\"",
         "", major, "EffectShaderForSpeedupOn", {"false"}},
        {"a number with its unit", "[GeneralMinor]\nTimePerFrame = 40ms\n",
         "Zephyrun.ini:2:18: the value 40ms of TimePerFrame is not in quotes: write TimePerFrame = \"40ms\"", "", minor,
         "TimePerFrame", {"40"}},
        {"a comment after a bare number", "[GeneralMinor]\nTimePerFrame = 40 # ms\n",
         "Zephyrun.ini:2:16: the value 40 of TimePerFrame is not in quotes: the plugin ignores it and keeps the earlier "
         "value. Write TimePerFrame = \"40\"",
         "", minor, "TimePerFrame", {"40"}},
        {"a bare float", "[GeneralMajor]\nMultiplierUpRate = 1.5\n",
         "Zephyrun.ini:2:20: the value 1.5 of MultiplierUpRate is not in quotes: the plugin ignores it and keeps the "
         "earlier value. Write MultiplierUpRate = \"1.5\"",
         "", major, "MultiplierUpRate", {"1.500000"}},
        {"a form ID without quotes", "[GeneralMajor]\nEffectShaderFormIDForSpeedUp = 000ef401\n",
         "Zephyrun.ini:2:33: the value 000ef401 of EffectShaderFormIDForSpeedUp is not in quotes: write "
         "EffectShaderFormIDForSpeedUp = \"000ef401\"",
         "", major, "EffectShaderFormIDForSpeedUp", {"000ef401"}},
        {"a form ID with 0x, valid TOML", "[GeneralMajor]\nEffectShaderFormIDForSpeedUp = 0x000ef401\n",
         "Zephyrun.ini:2:32: the value 0x000ef401 of EffectShaderFormIDForSpeedUp is not in quotes: the plugin ignores it "
         "and keeps the earlier value. Write EffectShaderFormIDForSpeedUp = \"000ef401\"",
         "", major, "EffectShaderFormIDForSpeedUp", {"000ef401"}},
        {"a Notepad file: the CR of each line is no character of it",
         "[GeneralMinor]\r\nTimePerFrame = 40ms\r\nFxWwiseEffectOn = \"true\"\r\n",
         "Zephyrun.ini:2:18: the value 40ms of TimePerFrame is not in quotes: write TimePerFrame = \"40ms\"", "", minor,
         "TimePerFrame", {"40"}},
        {"no value", "[GeneralMinor]\nTimePerFrame =\n",
         "Zephyrun.ini:2:15: TimePerFrame has no value: write TimePerFrame = \"50\"", "", minor, "TimePerFrame", {"50"}},
        {"a header not closed", "[GeneralMinor\nTimePerFrame = \"40\"\n",
         "Zephyrun.ini:1:14: the table header is not closed: write [GeneralMinor]", "", minor, "TimePerFrame", {"40"}},
        {"a file cut inside a header: the table it was meant to be",
         "[GeneralMajor]\nSpeedManagerKey1 = \"G\"\n[Gener",
         "Zephyrun.ini:3:7: the table header is not closed: write [GeneralMinor]", "", major, "SpeedManagerKey1", {"G"}},
        {"no =", "[GeneralMinor]\nTimePerFrame \"40\"\n",
         "Zephyrun.ini:2:14: the = between the name and the value is missing: write TimePerFrame = \"40\"", "", minor,
         "TimePerFrame", {"40"}},
        {"a key in another case", "[GeneralMajor]\nspeedmanagerkey1 = \"G\"\n",
         "Zephyrun.ini:2:1: speedmanagerkey1 is not read: setting names are case-sensitive: write SpeedManagerKey1", "",
         major, "SpeedManagerKey1", {"G"}},
        {"a misspelt key", "[GeneralMajor]\nSpeedManagerKy1 = \"G\"\n",
         "Zephyrun.ini:2:1: SpeedManagerKy1 is no setting of Zephyrun: the plugin ignores it. Did you mean "
         "SpeedManagerKey1?",
         "", major, "SpeedManagerKey1", {"G"}},
        {"a misspelt key in another case", "[GeneralMajor]\nspeedmanagerky1 = \"G\"\n",
         "Zephyrun.ini:2:1: speedmanagerky1 is no setting of Zephyrun: the plugin ignores it. Did you mean "
         "SpeedManagerKey1?",
         "", major, "SpeedManagerKey1", {"G"}},
        {"a table in another case", "[generalmajor]\nSpeedManagerKey1 = \"G\"\n",
         "Zephyrun.ini:1:2: the table [generalmajor] is not read: table names are case-sensitive: write [GeneralMajor]", "",
         major, "SpeedManagerKey1", {"G"}},
        {"a section that is no table", "GeneralMinor = \"x\"\n",
         "Zephyrun.ini:1:1: GeneralMinor is not a table: write [GeneralMinor] on a line of its own, with its settings below",
         "", "", "", {""}},
        // Followed by hand: words, not a text.
        {"a key above the first table", "TimePerFrame = \"40\"\n[GeneralMinor]\nFxWwiseEffectOn = \"false\"\n",
         "Zephyrun.ini:1:1: TimePerFrame stands above the first table: the plugin does not look there: put it under "
         "[GeneralMinor]",
         "[GeneralMinor]\nTimePerFrame = \"40\"\nFxWwiseEffectOn = \"false\"\n", minor, "TimePerFrame", {"40"}},
        {"a key above the first table that its table gives too",
         "TimePerFrame = \"40\"\n[GeneralMinor]\nTimePerFrame = \"30\"\n",
         "Zephyrun.ini:1:1: TimePerFrame stands above the first table: the plugin does not look there, and [GeneralMinor] "
         "gives TimePerFrame on line 3: delete this line",
         "[GeneralMinor]\nTimePerFrame = \"30\"\n", minor, "TimePerFrame", {"30"}},
        {"a table given twice", "[GeneralMinor]\nTimePerFrame = \"40\"\n[Debug]\nLogLevel = \"2\"\n[GeneralMinor]\nFxWwiseEffectOn = \"false\"\n",
         "Zephyrun.ini:5:1: the table [GeneralMinor] is given twice (first on line 1): move the settings below this line up "
         "under the first [GeneralMinor] and delete this line",
         "[GeneralMinor]\nTimePerFrame = \"40\"\nFxWwiseEffectOn = \"false\"\n[Debug]\nLogLevel = \"2\"\n", minor,
         "FxWwiseEffectOn", {"false"}},
        {"a table given twice with a setting under both",
         "[GeneralMinor]\nTimePerFrame = \"40\"\n[Debug]\n[GeneralMinor]\nTimePerFrame = \"30\"\n",
         "Zephyrun.ini:4:1: the table [GeneralMinor] is given twice (first on line 1): move the settings below this line up "
         "under the first [GeneralMinor] and delete this line; TimePerFrame is under both: keep the one you want",
         "[GeneralMinor]\nTimePerFrame = \"30\"\n[Debug]\n", minor, "TimePerFrame", {"30"}},
        {"a key given twice", "[GeneralMinor]\nTimePerFrame = \"40\"\nTimePerFrame = \"30\"\n",
         "Zephyrun.ini:3:16: TimePerFrame is given twice (first on line 2): keep one of them",
         "[GeneralMinor]\nTimePerFrame = \"30\"\n", minor, "TimePerFrame", {"30"}},
        {"a no-break space", "[GeneralMinor]\nTimePerFrame\xc2\xa0= \"40\"\n",
         "Zephyrun.ini:2:13: a no-break space (U+00A0) stands on the line: delete it, or retype the line",
         "[GeneralMinor]\nTimePerFrame = \"40\"\n", minor, "TimePerFrame", {"40"}},
        {"old Mac line endings", "[GeneralMinor]\rTimePerFrame = \"40\"\r",
         "Zephyrun.ini: the lines end with CR only (old Mac line endings): save the file with Windows (CRLF) or Unix (LF) "
         "line endings",
         "[GeneralMinor]\r\nTimePerFrame = \"40\"\r\n", minor, "TimePerFrame", {"40"}},
        {"a multi-line text never closed", "[GeneralMinor]\nFxWwiseEffectID = \"\"\"UIMenuOK\nTimePerFrame = \"40\"\n",
         "Zephyrun.ini:2:19: the text in triple quotes that begins here is never closed: end it with \"\"\"",
         "[GeneralMinor]\nFxWwiseEffectID = \"\"\"UIMenuOK\"\"\"\nTimePerFrame = \"40\"\n", minor, "FxWwiseEffectID",
         {"UIMenuOK"}},
        {"a ; comment", "; my settings\n[GeneralMinor]\nTimePerFrame = \"40\"\n",
         "Zephyrun.ini:1:1: a comment begins with a semicolon here: comments begin with # in this file (it is TOML, whatever its name "
         "says)",
         "# my settings\n[GeneralMinor]\nTimePerFrame = \"40\"\n", minor, "TimePerFrame", {"40"}},
        {"words after the value", "[GeneralMinor]\nTimePerFrame = \"40\" ms\n",
         "Zephyrun.ini:2:21: something stands after the value: a comment after a value begins with #",
         "[GeneralMinor]\nTimePerFrame = \"40\" # ms\n", minor, "TimePerFrame", {"40"}},
    };
    for (const Advice& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> verdict = VerdictOf(c.file, false);
        // The whole list is compared, so a second complaint about the same mistake fails the case
        // as well.
        EXPECT_EQ(verdict, std::vector<std::string>{c.diagnostic});
        // Goes on with the next case after a mismatch, where an ASSERT would end the test at the
        // first one.
        if (verdict != std::vector<std::string>{c.diagnostic}) {
            continue;
        }
        std::vector<std::string> followed;
        if (!c.followed.empty()) {
            followed.push_back(c.followed);
        } else {
            // The line number starts at index 13, right after "Zephyrun.ini:", and stoul stops at
            // the next colon: "3:7: the table" gives 3. For the old Mac diagnostic, which has no
            // line, it would throw, but that case gives its followed file.
            const std::uint32_t line = static_cast<std::uint32_t>(std::stoul(c.diagnostic.substr(13)));
            for (const std::string& text : AdvisedTexts(c.diagnostic)) {
                // Each text goes into the original file, not into the result of the one before,
                // because several texts are alternatives: F5 gives one file with "t" and one with
                // "F".
                followed.push_back(Followed(c.file, line, text));
            }
        }
        EXPECT_EQ(followed.size(), c.meant.size());
        // Equal counts keep meant[i] in range. They also catch a wording that AdvisedTexts does
        // not recognise, which would otherwise leave nothing to check and pass.
        if (followed.size() != c.meant.size()) {
            continue;
        }
        for (std::size_t i = 0; i < followed.size(); ++i) {
            SCOPED_TRACE(followed[i]);
            // Following the advice may not bring up another problem, such as a quoted value that
            // is then refused.
            EXPECT_EQ(VerdictOf(followed[i], false), std::vector<std::string>{});
            if (!c.key.empty()) {
                // Reads the settings that the VerdictOf call just above put in force, so the order
                // of the two matters.
                EXPECT_EQ(InForce(c.section, c.key), c.meant[i]);
            }
        }
    }
}

} // namespace

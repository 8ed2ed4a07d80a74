#pragma once
// The mistakes players make in the settings file, said in their words: a text the TOML parser
// refused, and what a valid document holds that the plugin does not read.

#include "Settings/Table.h"
#include "Settings/Toml.h"
#include "Settings/Verdict.h"

#include <string>
#include <string_view>

namespace Settings {

// A file saved as UTF-16, or holding a byte that is not UTF-8 (at its line and column); nothing
// for UTF-8 text.
std::optional<Problem> EncodingProblem(std::string_view text);

// Why the parser refused the text: the common mistakes said plainly, with the parser's own words.
Problem NotTomlProblem(std::string_view text, const toml::parse_error& error);

// Tables and keys the plugin does not know (with the nearest name), keys outside any table, values
// that are not quoted texts or are empty: each is a problem, counted as ignored.
void DocumentProblems(const toml::table& document, std::string_view text, Verdict& verdict);

// The text to write in quotes for a value written without them, right for the setting's type
// (`1` for a switch is "true", `rb` for the button is "RB"); `row` may be null.
std::string QuotedAdvice(const Setting* row, std::string_view written);

// The setting of that key in that section, else in any section; null when there is none.
const Setting* SettingOfKey(std::string_view section, std::string_view key);

} // namespace Settings

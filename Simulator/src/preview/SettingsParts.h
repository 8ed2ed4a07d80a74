#pragma once
// The pieces of what the preview says of the settings file shared by its rooms: the file as text
// (FileText.cpp) and the traps of the values the plugin took (Traps.cpp); SettingsView.cpp puts the
// report's view of the file together.

#include "Preview.h"

#include <string>
#include <vector>

namespace Sim::Preview {

// A text as it stands in the file, control characters made visible; and the same in quotes.
std::string Shown(const std::string& text);
std::string Quoted(const std::string& text);
// Without the blanks and tabs around it.
std::string Trim(const std::string& text);
// The file's lines as bytes, without their line ends.
std::vector<std::string> Lines(const std::string& bytes);
// The file as UTF-8 text to show, whatever its encoding.
std::string ListingText(const std::string& bytes);

// The traps and notes of the values the plugin took from a file it loaded, into the view.
void TellTakenValues(const std::string& path, const std::string& bytes, const LegRun& run, SettingsView& view);

} // namespace Sim::Preview

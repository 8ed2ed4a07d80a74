#pragma once
// How a text from the settings file stands in a log line: a file anyone can write must not break a
// line of the log, nor flood it.

#include <cstddef>
#include <string>
#include <string_view>

namespace Settings {

// Printable ASCII as it is, the backslash and every other byte (line breaks, Unicode line
// separators and direction marks, look-alikes) escaped, so that one message stays one line; a long
// text is cut to a bounded prefix followed by its length.
std::string LogText(std::string_view text);
inline constexpr std::size_t maxShownBytes = 256;

} // namespace Settings

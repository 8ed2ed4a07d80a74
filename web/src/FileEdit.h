#pragma once
// One value of a settings file changed in the file's own text, every other byte kept: the player's
// comments, layout and line ends stay as they wrote them.

#include <string>
#include <string_view>

namespace Web {

// The bytes with [section] key set to the TOML basic string of `value`. A key that is missing is
// added after the last key of its table (the first such table), a missing table at the end of the
// file; the line end added is the file's own (CRLF if its first line ends so). A file in UTF-16 (by
// its byte-order mark, or NUL bytes in the places an ASCII text in UTF-16 has them) is edited as
// its text and written back in its encoding.
std::string EditSetting(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value);

} // namespace Web

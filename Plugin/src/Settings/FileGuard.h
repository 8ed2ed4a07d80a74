#pragma once
// What the settings file must pass before the TOML parser sees it: it stands between a file anyone
// can write and the game's threads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Settings {

// No settings file needs more than a few kilobytes (the default file holds under 7 KB). The parser
// slows down quadratically on some shapes (many arrays of tables, implicit tables), and a reload
// runs on the game's thread: a larger file is refused before it is read whole.
inline constexpr std::size_t maxFileBytes = 64 * 1024;

// The refusal of a file larger than that, read or not (the platform's read takes at most one byte
// over the bound, and none of a file that reports more).
std::string LargerThanTheBound();

// toml++ 3.3 follows a dotted key or table header with one recursive call per part.
inline constexpr std::size_t maxKeyParts = 64;

// Every table a dotted key or header makes on its way goes into a list, which the parser searches
// from its start for each part that walks through a table already made: 200 keys making 63 tables
// each, then 300 walking the last of them, parse in 57 ms. The parts of all keys and headers of
// two or more parts, summed; a settings file needs under 30. At this bound and the two below, the
// slowest file found under the size bound parses in 4 ms (8 under wine, most of which any 64 KiB
// of nested arrays costs there).
inline constexpr std::size_t maxDottedParts = 4096;

// The same for arrays of tables: each "[[" header may make one, and every part of a header that
// walks through one searches the list of them all.
inline constexpr std::size_t maxArrayHeaders = 1024;

// toml++ reads each float through a string stream of its own, about half a microsecond each:
// 16,000 of them, the most the size bound leaves room for, take 8 ms (18 under wine).
inline constexpr std::size_t maxFloats = 1024;

// The parser builds and destroys its tree recursively, a table inside a table costing stack at
// each level: the deepest tree a file may build, counting the parts of headers and keys (two for a
// part that may name an array of tables) and the arrays and inline tables around a value, all
// together. A settings file needs 2; a 64-part key under a header or inside an inline table stays
// within it.
inline constexpr std::size_t maxNesting = 128;

// Why the parser must not see this text, in the words of the log's exception line; nothing when it
// may. Over-counts rather than under-counts: every tree the parser can build from the text is at
// most as deep as this scan says.
std::optional<std::string> GuardRefusal(std::string_view text);

// The depth that scan gives the whole text, read to its end whatever bound it breaks; the guard
// refuses a text past maxNesting.
std::size_t ScannedDepth(std::string_view text);

} // namespace Settings

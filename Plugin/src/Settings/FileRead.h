#pragma once
// The read of the settings file: whether a read saw the file whole and holding still, so that its
// text may be put in force, and what to say of a read that did not.

#include "Platform/Platform.h"
#include "Settings/Verdict.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Settings {

// How long the file must have held still before a read of it is put in force. An editor saving in
// place truncates the file and writes it in one or more writes; a read that falls between two of
// them sees a valid beginning of the file. The writes of one save lie well under 1 ms apart as a
// rule, at worst 62 ms on a loaded machine (measured for savers of 3.6 and 47 KB, natively and
// under wine); file times lag the clock by up to one tick of it (16 ms on Windows). A file saved
// that recently is read again on the worker's next passes.
inline constexpr std::uint64_t settleMilliseconds = 250;

enum class ReadKind {
    Whole,      // put in force
    Changing,   // the looks before and after the read differ: saved during the read
    Settling,   // modified within the settle time: perhaps a save not yet done
    SizeUntrue, // held still, yet it reads another length than the system reports (a kernel file)
    NotRead,    // anything but a read
};
ReadKind KindOfRead(const Platform::FileRead& read);

inline bool ReadWhole(const Platform::FileRead& read) {
    return KindOfRead(read) == ReadKind::Whole;
}

// Whether a failed read is worth trying again on the worker's next passes.
bool Passing(const Platform::FileRead& read);

// One read of the file at the path, at most one byte past the bound. There is no reading again at
// once: a file that changed during a read was modified within the settle time, so only a later
// pass reads it whole.
Platform::FileRead ReadSettingsFile(const std::filesystem::path& path);

// A file time on the file system's clock that reads as holding still now: the time the default
// file bears, which arrives whole by a link, never written in place.
std::uint64_t HeldStillTime();

// Why the file was not put in force, for a read that is not whole.
Problem ReadProblem(const Platform::FileRead& read, std::string_view pathText);

} // namespace Settings

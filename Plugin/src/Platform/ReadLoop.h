#pragma once
// The read loop of a small file, shared by both platforms: they differ only in their read call.

#include "Platform/Platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

// Reads on past the reported size, up to one byte over the bound: a file that grew is seen whole
// or seen too large, and a reported 0 (the kernel's own files) does not mean empty. `readSome`
// reads into (data, room) and returns the bytes read, 0 at the end, negative on failure. With
// `shortReadEnds` (a regular file, whose read gives less than it was asked for only at its end), a
// read that stops short having reached the reported size ends it without one more read to see the
// end: a file that grew meanwhile shows it in the look after the read.
template <class ReadSome>
bool ReadUpTo(std::string& text, std::uint64_t reported, std::size_t maxBytes, ReadSome readSome,
              bool shortReadEnds = false) {
    const std::size_t room = maxBytes + 1;
    text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(room, reported + 1)));
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (got == room) {
                break;
            }
            text.resize(std::min(room, got * 2 + 64));
        }
        const std::size_t asked = text.size() - got;
        const long long n = readSome(text.data() + got, asked);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        if (shortReadEnds && reported > 0 && got >= reported && static_cast<std::size_t>(n) < asked) {
            break;
        }
    }
    text.resize(got);
    return true;
}

// The rest of a read once the file is open as a regular file with its stamp `before` taken: a file
// too large is not read; otherwise its text and the stamp after the read. `stamp` fills a stamp and
// answers whether it could; `failure` makes the result of the system's last error; `betweenLooks`
// runs after the text is read, before the look after it.
template <class ReadSome, class Stamp, class Failure>
FileRead ReadStamped(FileRead result, std::size_t maxBytes, ReadSome readSome, Stamp stamp, Failure failure,
                     const std::function<void()>& betweenLooks) {
    if (result.before.size > maxBytes) {
        result.status = FileReadStatus::TooLarge;
        return result;
    }
    if (!ReadUpTo(result.text, result.before.size, maxBytes, readSome, true)) {
        return failure();
    }
    if (betweenLooks) {
        betweenLooks();
    }
    if (!stamp(result.after)) {
        return failure();
    }
    result.status = FileReadStatus::Read;
    return result;
}

} // namespace Platform

#pragma once
// The read of a module's whole file name, shared by both platforms: they differ only in the call
// that fills the buffer (GetModuleFileNameW, readlink of /proc/self/exe), which tests stand in for.

#include <cstddef>
#include <string>

namespace Platform {

// Past the longest path either system holds (32,767 UTF-16 units on Windows, one 4096-byte page
// for /proc/self/exe): a name that does not fit even this buffer is no path.
inline constexpr std::size_t maxModuleNameRoom = 0x10000;

// `call(buffer, room)` writes the name into the room characters of buffer and answers its length,
// room when it was cut, 0 on failure. The buffer doubles from `firstBuffer` until the name fits;
// empty on failure.
template <class Char, class Call> std::basic_string<Char> ReadModuleName(std::size_t firstBuffer, Call call) {
    std::basic_string<Char> buffer(firstBuffer > 0 ? firstBuffer : 1, Char{});
    for (;;) {
        const std::size_t length = call(buffer.data(), buffer.size());
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= maxModuleNameRoom) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Platform

#pragma once
// The only door to the operating system. Windows.cpp calls the real Windows functions through the
// import table; Posix.cpp gives the nearest POSIX meaning (and defers to a hosting simulator where
// it defines the Windows-named input and sleep functions).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// Threads and time.
using ThreadRoutine = std::uint32_t (*)(void*);
// Starts a detached thread at once; the outcome is deliberately not reported.
void StartThread(ThreadRoutine routine);
void SleepMilliseconds(std::uint32_t milliseconds);

// Input. KeyState follows GetKeyState: the high bit (0x8000) is set while the key is down.
std::int16_t KeyState(int virtualKey);

struct GamepadState {
    std::uint32_t packetNumber = 0;
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    std::int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};
static_assert(sizeof(GamepadState) == 16, "laid out as XINPUT_STATE");
// Follows XInputGetState: 0 on success, a non-zero error code when the pad is not connected.
std::uint32_t GamepadGetState(std::uint32_t userIndex, GamepadState* state);

// One read of a small file, whole, with what the system said of it before and after the read.
// Never blocks: anything but a regular file (a folder, a pipe, a device) is refused by a look at the
// path, without opening it for reading, and the open itself does not wait.
enum class FileReadStatus {
    Read,     // the text holds the file's bytes (at most maxBytes + 1 of them)
    Missing,  // nothing at the path
    NotAFile, // something else than a regular file; `detail` says what
    InUse,    // another program holds it without letting others read it
    Denied,   // the user may not read it
    TooLarge, // it reports more than maxBytes: not read
    Failed,   // anything else; `detail` has the system's words
};
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t modified = 0; // on the file system's clock (FileSystemNow)
    std::uint64_t changed = 0;  // metadata change (POSIX) or creation (Windows)
    std::uint64_t identity = 0; // inode (POSIX); 0 on Windows, where the open handle's file cannot change
    bool operator==(const FileStamp&) const = default;
};
struct FileRead {
    FileReadStatus status = FileReadStatus::Failed;
    std::string text;
    std::string detail;
    FileStamp before; // of the open file, before and after the read
    FileStamp after;
    std::uint64_t readAt = 0; // the file system's clock just before the look before
};
FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes);
// The same with `betweenLooks` called after the text is read and before the look after it (tests
// change the file there).
FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, const std::function<void()>& betweenLooks);

// The clock file times are kept on (wall-clock time, which may step), and its units in a second.
std::uint64_t FileSystemNow();
std::uint64_t FileTimeUnitsPerSecond();

// Creates a file where nothing is, whole or not at all: the bytes go to a new file beside the path
// (under the first free name of a series, so that a file planted at one name does not stop it),
// which is then linked there by a call that never replaces what stands at the path (a file, a
// folder, a link, a link to nothing, or the file of another process that won the same race). The
// file beside is gone after. Every status but Written and Exists means nothing was written.
// `modified`, when not 0, is the time the file bears (on the FileSystemNow clock): a file that
// arrives whole may say it has held still since before its write.
enum class FileWriteStatus {
    Written,      // the path holds the bytes
    Exists,       // something already stood at the path: left as it was
    Denied,       // the user may not make a file in the folder
    ReadOnlyDisk, // the folder is on a disk that takes no writes
    DiskFull,
    NoFolder,     // the folder does not exist
    Failed,       // anything else; `detail` has the system's words
};
struct FileWrite {
    FileWriteStatus status = FileWriteStatus::Failed;
    std::string detail;
};
FileWrite WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::uint64_t modified = 0);
// How many names beside the path a write tries (path.<process>-<n>.new, n from 0).
inline constexpr unsigned besideNames = 64;

// The user's Documents folder; empty when it cannot be found.
std::filesystem::path DocumentsFolder();

// The process's main module (the game executable). Paths stay in the system's own form (UTF-16 on
// Windows), whole however long, so that no folder name loses a character on the way.
std::filesystem::path MainModulePath();                       // empty on failure
// The same, read into a first buffer of `firstBuffer` characters that grows until the path fits
// (MainModulePath starts at the system's usual path length; tests start small to see it grow).
std::filesystem::path MainModulePath(std::size_t firstBuffer);
std::uintptr_t ModuleBase(const std::filesystem::path& path); // 0 when no such module is loaded
// By base name without extension, e.g. L"steam_api64".
bool IsModuleLoaded(const wchar_t* name);
// Where the code and data of the module loaded at `base` lie, as offsets from its base: past its
// headers, up to its image size. Nothing when its headers cannot be read.
struct ImageExtent {
    std::uint64_t headersEnd = 0;
    std::uint64_t size = 0;
};
std::optional<ImageExtent> ModuleImage(std::uintptr_t base);
// The executable's product version text ("1.14.74.0"), or nothing when it cannot be read.
std::optional<std::string> ProductVersion(const std::filesystem::path& modulePath);

// A named shared-memory section that every module of the process can find by name.
struct Section {
    void* handle = nullptr;
    void* view = nullptr;
};
bool OpenSection(const std::wstring& name, Section& section);                       // an existing one
bool CreateSection(const std::wstring& name, std::uint64_t size, Section& section); // paging-file backed
bool MapSection(Section& section, std::uint64_t size);                              // read-write view
void CloseSection(Section& section);                                                // unmap and close
// Takes the name away so that no later open finds the section; views already mapped stay valid.
// Windows does this itself when the last handle closes; a POSIX shared-memory object outlives it.
void RemoveSection(const std::wstring& name);

// Text conversions (UTF-8 <-> UTF-16 on Windows, UTF-32 on POSIX); nothing when the input is invalid.
std::optional<std::wstring> Utf8ToWide(std::string_view text);
std::optional<std::string> WideToUtf8(std::wstring_view text);

// The plugin library's own file name without its folder.
std::wstring OwnFileName();

// Shows the message (no owner window, OK only) and then ends the process with exit code 1.
[[noreturn]] void FatalMessageAndExit(const std::wstring& title, const std::wstring& text);

} // namespace Platform

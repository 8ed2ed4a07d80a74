/*
 * Serves the platform layer's calls through Linux system calls, the dynamic linker and /proc.
 * Sleeping, key state and gamepad state go to functions of the hosting program where it defines
 * them and otherwise fall back to local behaviour. Small files are read between two stamps of the
 * same open descriptor, and new files are written whole under a temporary name and then linked
 * into place. Sections keep a heap-allocated PosixSection behind their handle, so they are created
 * or opened first, then mapped, then closed. Names cross between wide strings and UTF-8 through
 * the two strict converters near the end.
 */
#include "Platform/Platform.h"
#include "Platform/ModuleName.h"
#include "Platform/ReadLoop.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <vector>

// A hosting program (the simulator) may define these Windows-named functions in its executable;
// they then stand in for the Windows calls, so that the host runs the plugin in lockstep.
extern "C" {
// A weak function that nobody defines has a null address instead of failing to link, so the
// callers below compare the address with nullptr before they call.
__attribute__((weak)) void Sleep(std::uint32_t milliseconds);
__attribute__((weak)) std::int16_t GetKeyState(int virtualKey);
__attribute__((weak)) std::uint32_t XInputGetState(std::uint32_t userIndex, void* state);
}

namespace Platform {

namespace {
constexpr std::uint32_t ErrorDeviceNotConnected = 1167;

// Fits a ThreadRoutine to the signature pthread_create wants. The routine's own address travels as
// the parameter, so nothing is allocated that would have to outlive StartThread.
void* ThreadEntry(void* parameter) {
    auto routine = reinterpret_cast<ThreadRoutine>(parameter);
    routine(nullptr);
    return nullptr;
}

// "/usr/lib/libfoo.so" gives "libfoo.so"; a path without a slash comes back unchanged.
std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Field 22 of /proc/self/stat (the process's start time in clock ticks since boot); 0 when it
// cannot be read.
unsigned long long ReadStartTime() {
    unsigned long long startTime = 0;
    if (std::FILE* stat = std::fopen("/proc/self/stat", "r")) {
        char buffer[1024] = {};
        std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, stat);
        std::fclose(stat);
        std::string text(buffer, length);
        // The command name stands in parentheses and may itself hold spaces or ')', so fields can
        // be counted reliably only after the last ')'.
        auto close = text.rfind(')');
        if (close != std::string::npos) {
            // Field 22 (starttime) is the 20th field after the command name.
            std::size_t position = close + 2;
            // The position starts at field 3, just past ") ". Each pass steps over one space, so
            // the 19 passes for fields 3 to 21 end at the first digit of field 22.
            for (int field = 3; field < 22 && position < text.size(); ++field) {
                position = text.find(' ', position);
                if (position == std::string::npos) {
                    break;
                }
                ++position;
            }
            if (position != std::string::npos && position < text.size()) {
                startTime = std::strtoull(text.c_str() + position, nullptr, 10);
            }
        }
    }
    return startTime;
}

// Sections are per process here: a POSIX shared-memory object outlives its process, so the name
// carries the process ID and its start time, and a section left by an earlier process never
// stands in for this one's file. Both are read once per process; a forked child, whose ID
// differs, reads its own.
std::string PosixSectionName(const std::wstring& name) {
    // With process ID 1234 and start time 5678, the name "Foo" becomes "/Foo.1234.5678". Create,
    // open and remove all build the name here, so they agree on it within one process.
    struct Identity {
        pid_t pid;
        std::string suffix;
    };
    static std::mutex lock;
    // No process sees 0 as its own ID, so the first call fills this in.
    static Identity identity{0, {}};
    std::string suffix;
    {
        std::lock_guard guard(lock);
        const pid_t pid = ::getpid();
        if (identity.pid != pid) {
            identity = {pid, "." + std::to_string(pid) + "." + std::to_string(ReadStartTime())};
        }
        // Copied while the lock is held, so the name can be put together after it is released.
        suffix = identity.suffix;
    }
    return "/" + WideToUtf8(name).value_or("section") + suffix;
}

// Sections this process made are removed when it exits: unlike a Windows section, a POSIX one
// would otherwise outlive the process and fill /dev/shm.
void RemoveAtExit(const std::string& posixName) {
    static std::mutex lock;
    // The list is allocated once and never deleted, so it is still there when the exit handler
    // walks it, whatever the order in which static objects are destroyed.
    static std::vector<std::string>* names = nullptr;
    std::lock_guard guard(lock);
    if (!names) {
        names = new std::vector<std::string>();
        // Registered only with the first name; later names just join the list the handler reads.
        std::atexit([] {
            std::lock_guard inner(lock);
            for (const auto& name : *names) {
                ::shm_unlink(name.c_str());
            }
        });
    }
    names->push_back(posixName);
}

// Owned by Section::handle and freed in CloseSection. The size is that of the whole object until
// MapSection replaces it with the mapped length, which munmap needs later.
struct PosixSection {
    int fd = -1;
    std::uint64_t size = 0;
};
} // namespace

void StartThread(ThreadRoutine routine) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, ThreadEntry, reinterpret_cast<void*>(routine)) == 0) {
        // Nobody joins the thread, so it is detached to let the system free its resources when the
        // routine returns. The handle is valid only after a successful create.
        pthread_detach(thread);
    }
}

void SleepMilliseconds(std::uint32_t milliseconds) {
    if (&::Sleep != nullptr) {
        ::Sleep(milliseconds);
        return;
    }
    // A zero wait gives up the processor once instead of sleeping.
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time left into the request, so the
    // next pass waits only for the remainder.
    while (nanosleep(&request, &request) == -1 && errno == EINTR) {
    }
}

std::int16_t KeyState(int virtualKey) {
    // Without a host there is no keyboard to read: every key is up.
    return &::GetKeyState != nullptr ? ::GetKeyState(virtualKey) : 0;
}

// The host's function receives the state as raw memory, so GamepadState must have the layout that
// function fills in. Without a host the state is left unwritten and only the return value tells.
std::uint32_t GamepadGetState(std::uint32_t userIndex, GamepadState* state) {
    return &::XInputGetState != nullptr ? ::XInputGetState(userIndex, state) : ErrorDeviceNotConnected;
}

namespace {
// Times become nanoseconds since 1970: 5 s and 7 ns give 5000000007. The change time is kept
// beside the modification time because a program can set the latter back, while the former still
// moves.
FileStamp StampOf(const struct stat& info) {
    const auto nanoseconds = [](const timespec& t) {
        return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
    };
    return {static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
            static_cast<std::uint64_t>(info.st_ino)};
}

// Expects a mode already known not to be a regular file: whatever is not a folder, pipe or socket
// is called a device.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a device";
}

FileRead Failure(FileReadStatus status, int error) {
    FileRead result;
    result.status = status;
    result.detail = std::strerror(error);
    return result;
}

// A path that runs through something that is not a folder (ENOTDIR) counts as missing, like one
// whose last part is absent. The caller passes errno before another call can change it.
FileRead FailureOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Failure(FileReadStatus::Missing, error);
    case EACCES:
    case EPERM:
        return Failure(FileReadStatus::Denied, error);
    default:
        return Failure(FileReadStatus::Failed, error);
    }
}
} // namespace

// Uses the same unit and epoch as StampOf, so the result can be compared with a file's times.
std::uint64_t FileSystemNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t FileTimeUnitsPerSecond() {
    return 1'000'000'000;
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // The empty function means no callback; ReadStamped tests it before calling.
    return ReadSmallFile(path, maxBytes, {});
}

FileRead ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes, const std::function<void()>& betweenLooks) {
    struct stat info {};
    // A link to nothing is still something at the path. Anything else the second look finds came
    // there after the first (another game start writing the default file): looked at again.
    for (int look = 1; ::stat(path.c_str(), &info) != 0; ++look) {
        // Saved because the lstat below may overwrite errno, and the result should report what
        // stat said.
        const int error = errno;
        // lstat runs only after ENOENT. If it finds something other than a link, the file appeared
        // between the two calls and stat is tried again; on the third such look the loop gives up
        // and reports Missing.
        if (error != ENOENT || ::lstat(path.c_str(), &info) != 0 || (!S_ISLNK(info.st_mode) && look == 3)) {
            return FailureOfErrno(error);
        }
        // At this point the information comes from lstat, so it describes the link itself and not
        // its target.
        if (S_ISLNK(info.st_mode)) {
            FileRead dangling = Failure(FileReadStatus::Failed, error);
            dangling.detail = "a link to a file that does not exist";
            return dangling;
        }
    }
    FileRead result;
    // Tested before opening, since opening a device can already have an effect on it. The test is
    // repeated on the open descriptor below, because the path may lead to something else by then.
    if (!S_ISREG(info.st_mode)) {
        result.status = FileReadStatus::NotAFile;
        result.detail = KindOf(info.st_mode);
        return result;
    }
    // Not blocking even if a pipe took the file's place since the look above.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return FailureOfErrno(errno);
    }
    // Closes the descriptor on every return below. A returned result is built before this
    // destructor runs, so an errno read in the return statement is still that of the failed call.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The clock is read before the stamp and the bytes, so this is the time at which the read
    // began.
    result.readAt = FileSystemNow();
    if (::fstat(fd, &info) != 0) {
        return FailureOfErrno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = FileReadStatus::NotAFile;
        result.detail = KindOf(info.st_mode);
        return result;
    }
    // The nearest a POSIX program comes to holding a file without sharing it: a write lock on it,
    // which a reader that asks respects.
    struct flock probe {};
    // F_OFD_GETLK takes no lock; it asks whether a read lock on the whole file (length 0 runs to
    // the end) would conflict, and sets the type to F_UNLCK if not. Only a write lock conflicts,
    // so other readers do not count. The zeroed l_pid is required for this command. If the query
    // itself fails, the read goes on.
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
        result.status = FileReadStatus::InUse;
        return result;
    }
    // Taken from fstat on the descriptor, so it describes the file actually opened and not
    // whatever stat saw at the path earlier.
    result.before = StampOf(info);
    // Restarts a read that a signal interrupted; other failures pass on as a negative count and
    // the end of the file as 0.
    const auto readSome = [&](char* data, std::size_t room) {
        for (;;) {
            const ssize_t n = ::read(fd, data, room);
            if (n >= 0 || errno != EINTR) {
                return static_cast<long long>(n);
            }
        }
    };
    const auto stamp = [&](FileStamp& after) {
        if (::fstat(fd, &info) != 0) {
            return false;
        }
        after = StampOf(info);
        return true;
    };
    // For a file reported as 100 bytes the buffer starts at 101, so a read that returns 100 came
    // up short and ends the loop without a second call. The failure function reads errno when it
    // is called, directly after the read or fstat that failed.
    return ReadStamped(std::move(result), maxBytes, readSome, stamp, [] { return FailureOfErrno(errno); }, betweenLooks);
}

namespace {
// Only the default case carries the system's text; for the others the status alone names the
// cause.
FileWrite WriteFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return {FileWriteStatus::Denied, {}};
    case EROFS:
        return {FileWriteStatus::ReadOnlyDisk, {}};
    case ENOSPC:
    case EDQUOT:
        return {FileWriteStatus::DiskFull, {}};
    case ENOENT:
    case ENOTDIR:
        return {FileWriteStatus::NoFolder, {}};
    default:
        return {FileWriteStatus::Failed, std::strerror(error)};
    }
}

// write may take only part of the bytes, so the written prefix is dropped and the rest tried
// again. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write that returns 0 sets no errno. This gives the caller a definite one,
                // which WriteFailure turns into DiskFull.
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
} // namespace

FileWrite WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::uint64_t modified) {
    // The first free name of a series: unique among the processes and threads racing for the path,
    // since each name is made only where none stands.
    std::filesystem::path beside;
    int fd = -1;
    // Only a name already taken moves on to the next serial; any other error would meet the next
    // name as well and ends the search.
    for (unsigned serial = 0; serial < besideNames && fd < 0; ++serial) {
        beside = path;
        // For "x.ini" in process 1234 the first name is "x.ini.1234-0.new". It stays in the
        // target's folder because a hard link cannot cross file systems.
        beside += "." + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".new";
        fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        return error == EEXIST ? FileWrite{FileWriteStatus::Failed, "every name beside the file is taken"}
                               : WriteFailure(error);
    }
    // The access time is left alone and the modification time is split into seconds and
    // nanoseconds: 5000000007 becomes 5 s and 7 ns. A modified value of 0 skips the call and keeps
    // the time of writing.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(modified / 1000000000u), static_cast<long>(modified % 1000000000u)}};
    // The order matters: writing moves the modification time, so it is set afterwards, and fsync
    // comes last to cover both bytes and time before the file gets its real name. The chain stops
    // at the first failure, which leaves that step's errno.
    const bool whole = WriteAll(fd, bytes) && (modified == 0 || ::futimens(fd, times) == 0) && ::fsync(fd) == 0;
    const int writeError = errno;
    // close comes first in the condition so that it runs in either case. Its result counts because
    // some file systems report a failed write only there.
    if (::close(fd) != 0 || !whole) {
        const int error = whole ? errno : writeError;
        ::unlink(beside.c_str());
        return WriteFailure(error);
    }
    // A link fails where anything stands at the path, a dangling link included, and never replaces it.
    const int linked = ::link(beside.c_str(), path.c_str());
    // Saved before unlink can change it. The temporary name goes in both cases; after a successful
    // link the file lives on under the real path.
    const int error = errno;
    ::unlink(beside.c_str());
    if (linked != 0) {
        return error == EEXIST ? FileWrite{FileWriteStatus::Exists, {}} : WriteFailure(error);
    }
    return {FileWriteStatus::Written, {}};
}

std::filesystem::path DocumentsFolder() {
    // A variable that is set but empty counts as unset. With neither variable usable the result is
    // an empty path, which the caller has to expect.
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents) {
        return documents;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / "Documents";
    }
    return {};
}

std::filesystem::path MainModulePath() {
    return MainModulePath(256);
}

std::filesystem::path MainModulePath(std::size_t firstBuffer) {
    // The kernel gives the link's target only while it fits in one page (4096 bytes): a longer
    // path cannot be read at all.
    return ReadModuleName<char>(firstBuffer, [](char* buffer, std::size_t room) -> std::size_t {
        // readlink adds no terminator and silently cuts a target that does not fit, so a length
        // equal to the room may mean a truncated path. Failure is reported as 0.
        const ssize_t length = ::readlink("/proc/self/exe", buffer, room);
        return length > 0 ? static_cast<std::size_t>(length) : 0;
    });
}

// Walks the loaded objects until one matches and returns its load address, or 0 when none does.
// Names are compared as exact strings, so a different spelling of the same path does not match.
std::uintptr_t ModuleBase(const std::filesystem::path& path) {
    struct Search {
        std::string path;
        bool first = true;
        std::uintptr_t base = 0;
    } search{path.string()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The main program is reported first, and glibc gives it an empty name, so it is
            // recognised by its position in the walk.
            bool isMain = s->first;
            s->first = false;
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if ((isMain && (name.empty() || name == s->path)) || (!name.empty() && name == s->path)) {
                // A position-independent executable has its load address here; never report 0
                // for a loaded module (a fixed-address one starts at its first segment).
                std::uintptr_t base = info->dlpi_addr;
                if (base == 0) {
                    for (int i = 0; i < info->dlpi_phnum; ++i) {
                        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                            // Rounded down to a 4096-byte page: a first segment at 0x400040 gives
                            // 0x400000.
                            base = info->dlpi_phdr[i].p_vaddr & ~static_cast<std::uintptr_t>(0xFFF);
                            break;
                        }
                    }
                }
                s->base = base;
                // A non-zero return ends the walk; 0 goes on to the next object.
                return 1;
            }
            return 0;
        },
        &search);
    return search.base;
}

// Expects the exact value ModuleBase returns; an address somewhere inside the module finds
// nothing.
std::optional<ImageExtent> ModuleImage(std::uintptr_t base) {
    struct Search {
        std::uintptr_t base;
        std::optional<ImageExtent> extent;
    } search{base, std::nullopt};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The module's load address as ModuleBase gives it, and the end of its last segment.
            std::uintptr_t start = info->dlpi_addr;
            std::uintptr_t end = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) {
                    continue;
                }
                // For a fixed-address program the first loadable segment sets the start; once it
                // is non-zero, later segments leave it alone.
                if (info->dlpi_addr == 0 && start == 0) {
                    start = segment.p_vaddr & ~static_cast<std::uintptr_t>(0xFFF);
                }
                // The size in memory is used, not the size in the file, so zero-initialised data
                // counts too. A last segment at 0x3000 with 0x500 bytes puts the end 0x3500 past
                // the load address.
                end = std::max<std::uintptr_t>(end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
            }
            if (start != s->base || end <= start) {
                return 0;
            }
            // The ELF header and the program headers come first.
            const std::uint64_t headers =
                sizeof(ElfW(Ehdr)) + static_cast<std::uint64_t>(info->dlpi_phnum) * sizeof(ElfW(Phdr));
            // In a 64-bit process the headers take 64 bytes plus 56 for each program header, so 11
            // of them give 680.
            s->extent = ImageExtent{headers, end - start};
            return 1;
        },
        &search);
    return search.extent;
}

// The name is given without "lib" prefix or suffix, and case matters: "foo" matches "libfoo.so"
// and "foo.so.1".
bool IsModuleLoaded(const wchar_t* name) {
    struct Search {
        std::string name;
        bool found = false;
    } search{WideToUtf8(name).value_or("")};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            std::string base = BaseName(info->dlpi_name ? info->dlpi_name : "");
            if (base.rfind("lib", 0) == 0) {
                base = base.substr(3);
            }
            // The dot must follow the name directly, so "foo" does not match "foobar.so".
            if (base.size() > s->name.size() && base.compare(0, s->name.size(), s->name) == 0 &&
                base[s->name.size()] == '.') {
                s->found = true;
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

std::optional<std::string> ProductVersion(const std::filesystem::path& modulePath) {
    // An ELF executable has no version resource: its product version stands in the first line of
    // a text file beside it, named after it with ".version" appended.
    std::ifstream file(modulePath.string() + ".version");
    std::string line;
    // A file that cannot be opened or is empty gives no version, while a blank first line gives an
    // empty one.
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    // Strips trailing blanks and the '\r' that Windows line endings leave behind; leading blanks
    // stay.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// Finds only sections made under this process's own ID and start time, since those are part of the
// name. On success the handle owns the descriptor until CloseSection.
bool OpenSection(const std::wstring& name, Section& section) {
    int fd = ::shm_open(PosixSectionName(name).c_str(), O_RDWR, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    ::fstat(fd, &info);
    section.handle = new PosixSection{fd, static_cast<std::uint64_t>(info.st_size)};
    return true;
}

bool CreateSection(const std::wstring& name, std::uint64_t size, Section& section) {
    auto posixName = PosixSectionName(name);
    // O_EXCL makes creation fail when the name exists, so a section is never quietly shared with
    // an earlier creator.
    int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return false;
    }
    // A new object has length 0 and must be given its size before it can be used; the added bytes
    // read as zero. On failure the name is removed again so that a later attempt can succeed.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        ::shm_unlink(posixName.c_str());
        return false;
    }
    section.handle = new PosixSection{fd, size};
    RemoveAtExit(posixName);
    return true;
}

bool MapSection(Section& section, std::uint64_t size) {
    auto* posix = static_cast<PosixSection*>(section.handle);
    // A view larger than the object would fault when pages past its end are touched, and mmap
    // refuses a length of 0.
    if (!posix || size > posix->size || size == 0) {
        return false;
    }
    void* view =
        ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, posix->fd, 0);
    if (view == MAP_FAILED) {
        return false;
    }
    section.view = view;
    // From here on the size is the mapped length: mapping 1000 bytes of a 4096-byte section leaves
    // 1000, which CloseSection hands to munmap.
    posix->size = size;
    return true;
}

// Releases the view, the descriptor and the PosixSection, in that order because munmap still needs
// its size and close its descriptor. The section's name stays until RemoveSection or process exit.
void CloseSection(Section& section) {
    auto* posix = static_cast<PosixSection*>(section.handle);
    if (posix) {
        if (section.view) {
            ::munmap(section.view, static_cast<std::size_t>(posix->size));
        }
        ::close(posix->fd);
        delete posix;
    }
    // Drops the pointers to the freed handle and the unmapped view, so they cannot be used again
    // through this section.
    section = {};
}

// Removes only the name; descriptors and views already open keep working until they are closed.
void RemoveSection(const std::wstring& name) {
    ::shm_unlink(PosixSectionName(name).c_str());
}

// Decodes strictly: one malformed sequence rejects the whole text. On Linux wchar_t has 32 bits,
// so each code point takes one element and no surrogate pairs are made.
std::optional<std::wstring> Utf8ToWide(std::string_view text) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        if (byte < 0x80) {
            code = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            code = byte & 0x1F;
            extra = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            code = byte & 0x0F;
            extra = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            code = byte & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // The last continuation byte must lie inside the text: a three-byte lead with only one
        // byte after it is rejected before anything past the end is read.
        if (i + extra >= text.size() && extra > 0) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by the number of continuation bytes, this holds the smallest code that needs
        // that length. C0 AF decodes to 0x2F, below 0x80, and is rejected as overlong.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        result.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    return result;
}

// The inverse of Utf8ToWide, with the same limits: a surrogate or a value above 0x10FFFF gives no
// result at all, and callers put in their own fallback.
std::optional<std::string> WideToUtf8(std::wstring_view text) {
    std::string result;
    for (wchar_t wide : text) {
        // The cast turns a negative wchar_t into a huge value, which the range test below then
        // rejects.
        auto code = static_cast<std::uint32_t>(wide);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        if (code < 0x80) {
            result.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // 0x1F600 becomes F0 9F 98 80: three bits in the lead byte, then six in each of the
            // others.
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return result;
}

std::wstring OwnFileName() {
    Dl_info info{};
    // Looking up this function's own address finds the binary that contains this code, which need
    // not be the main executable.
    if (::dladdr(reinterpret_cast<void*>(&OwnFileName), &info) && info.dli_fname) {
        return Utf8ToWide(BaseName(info.dli_fname)).value_or(L"");
    }
    return L"";
}

void FatalMessageAndExit(const std::wstring& title, const std::wstring& text) {
    // No message box here: the box's title and text go to the standard error stream.
    std::cerr << WideToUtf8(title).value_or("?") << ": "
              << WideToUtf8(text).value_or("<character encoding error>") << std::endl;
    // Ends the process at once with status 1, without static destructors or atexit handlers, the
    // one from RemoveAtExit included.
    std::_Exit(1);
}

} // namespace Platform

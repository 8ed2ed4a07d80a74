// The simulator on Linux: fork/exec, POSIX shared memory.

#include "Os.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace Sim::Os {

// Gives the simulator its files, locks, shared-memory sections and child processes through plain
// POSIX calls. Section names end in one suffix made of this process's ID and start time, so
// creating and releasing a section agree on its name without storing it. Between calls only the
// descriptor of the held file is remembered here. Sections stay mapped until the process ends, and
// their names last until someone unlinks them.
std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

namespace {
// -1 while no file is held. HoldFile and ReleaseFile keep to that, so a second release does
// nothing.
int heldFile = -1;
}

// No sharing modes here: the nearest is a write lock on the whole file, which a reader that asks
// sees. An open file description's lock, so that the plugin in this same process sees it too.
bool HoldFile(const std::string& path) {
    ReleaseFile();
    // Open for writing too, because a write lock needs a writable descriptor. A missing file is
    // not created and gives false. O_CLOEXEC keeps a started program from inheriting the
    // descriptor, which would keep the lock alive after ReleaseFile.
    heldFile = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (heldFile < 0) {
        return false;
    }
    // Zeroed on purpose: start 0 and length 0 cover the whole file however it grows, and this kind
    // of lock demands l_pid 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Does not wait: a conflicting lock fails at once, and the file is closed again.
    if (::fcntl(heldFile, F_OFD_SETLK, &lock) != 0) {
        ReleaseFile();
        return false;
    }
    return true;
}

void ReleaseFile() {
    if (heldFile >= 0) {
        ::close(heldFile);
        heldFile = -1;
    }
}

bool MakePipe(const std::string& path) {
    // A path that exists already also gives false.
    return ::mkfifo(path.c_str(), 0600) == 0;
}

std::string NarrowEncoding() {
    return "UTF-8 (file names are bytes)";
}

std::string SectionSuffix() {
    // As the plugin names its sections: process ID and start time (field 22 of /proc/self/stat).
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::string start = "0";
    // The program name in field 2 stands in parentheses and may itself hold spaces or parentheses,
    // so fields are counted from the last one.
    auto close = text.rfind(')');
    if (close != std::string::npos) {
        // Skips ") " and lands on field 3. The loop then steps over 19 spaces to field 22; if the
        // text ends sooner, the start time stays "0". Process 4711 started at 98765 gives
        // ".4711.98765".
        std::size_t position = close + 2;
        for (int field = 3; field < 22 && position != std::string::npos; ++field) {
            position = text.find(' ', position);
            if (position != std::string::npos) {
                ++position;
            }
        }
        if (position != std::string::npos) {
            start = text.substr(position, text.find(' ', position) - position);
        }
    }
    return "." + std::to_string(::getpid()) + "." + start;
}

std::string RunSectionName(const std::string& sectionName) {
    return "/" + sectionName + SectionSuffix();
}

bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error) {
    std::string name = RunSectionName(sectionName);
    // O_EXCL makes an existing section of this name an error instead of overwriting it.
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    // A new section has size zero and must get its length before the copy, or writing to the view
    // would raise SIGBUS.
    if (::ftruncate(fd, static_cast<off_t>(table.size())) != 0) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    // An empty table ends here with an error, since mmap refuses length zero.
    void* view = ::mmap(nullptr, table.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        *error = name + ": " + std::strerror(errno);
        return false;
    }
    std::memcpy(view, table.data(), table.size());
    return true; // the descriptor and the view stay open for the rest of the run
}

std::vector<std::string> OutsideSectionNames(const std::string& sectionName) {
    return {"/" + sectionName, RunSectionName(sectionName)};
}

bool HoldOutsideSection(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                        std::string* error) {
    // The name is this process's own, so no earlier or parallel process can hold it.
    return CreateSharedTable(sectionName, table, error);
}

void ReleaseOutsideSection(const std::string& sectionName) {
    ::shm_unlink(RunSectionName(sectionName).c_str());
}

std::optional<std::vector<std::uint8_t>> ReadOutsideSection(const std::string& osName) {
    // No section gives nothing, while one that is empty or cannot be mapped gives an empty vector.
    int fd = ::shm_open(osName.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        auto size = static_cast<std::size_t>(info.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            const auto* first = static_cast<const std::uint8_t*>(view);
            bytes.assign(first, first + size);
            ::munmap(view, size);
        }
    }
    ::close(fd);
    return bytes;
}

std::string ExecutablePath() {
    char buffer[4096] = {};
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminator, so its returned length bounds the text.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

const char* BuildName() {
    return "native";
}

std::string HostPath(const std::string& path) {
    return path;
}

void EndProcess(int code) {
    ::_exit(code);
}

ChildResult RunChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& stdoutPath,
                     const std::string& stderrPath, double timeoutSeconds) {
    // Starts as NotStarted, so a failed fork or waitpid returns that with only the detail filled
    // in.
    ChildResult result;
    std::string exe = executable.empty() ? ExecutablePath() : executable;
    // Holds pointers into `exe` and `copies`, which must stay unchanged until execv. Building it
    // before the fork spares the child any memory allocation.
    std::vector<char*> argv;
    argv.push_back(exe.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) {
        result.detail = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // Opened before chdir, so relative output paths count from the parent's directory. Exit
        // code 125 means this preparation failed and 126 that execv did; the parent reports both
        // as Exited.
        int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) {
            ::_exit(125);
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(126);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        // Polls rather than blocks, so that the deadline can be checked between tries; 0 means the
        // child still runs.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            result.detail = std::string("waitpid: ") + std::strerror(errno);
            return result;
        }
        // The second waitpid collects the killed child, which would otherwise remain as a zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.how = ChildResult::How::TimedOut;
            result.detail = "killed after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) {
        result.how = ChildResult::How::Exited;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child ended by signal 11 gives Crashed with code 11.
        result.how = ChildResult::How::Crashed;
        result.code = WTERMSIG(status);
        result.detail =
            std::string("signal ") + std::to_string(result.code) + " (" + ::strsignal(WTERMSIG(status)) + ")";
    }
    return result;
}

void RemoveSections(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        ::shm_unlink(name.c_str());
    }
}

void OpenInBrowser(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A grandchild does the work, so that nothing is left to wait for.
        if (::fork() == 0) {
            ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(0);
    }
    // Waits only for the short-lived first child, so the browser's running time does not hold up
    // the caller.
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
}

} // namespace Sim::Os

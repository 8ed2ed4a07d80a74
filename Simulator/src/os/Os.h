#pragma once
// What the simulator needs of the operating system (files, processes, named sections, the command
// line); OsPosix.cpp and OsWindows.cpp.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Sim::Os {

// The command line as UTF-8 text (on Windows read wide, so that no character outside the ANSI code
// page is lost).
std::vector<std::string> Arguments(int argc, char** argv);

// std::fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Holds the file open the way a program does that lets no one else open it (Windows: no sharing);
// false where the system has no such thing (POSIX) or the file cannot be opened. Released by
// ReleaseFile, at most one file at a time.
bool HoldFile(const std::string& path);
void ReleaseFile();

// A named pipe at the path (POSIX); false where the system makes none there.
bool MakePipe(const std::string& path);

// The narrow text encoding of the process (Windows: its ANSI code page), for the transcript.
std::string NarrowEncoding();

// The name the section the plugin calls `sectionName` really has in this run: POSIX, as the
// plugin itself names it (with the process ID and start time); Windows, in the run's namespace the
// hooks give the plugin (the same prefix for every module of the run).
std::string RunSectionName(const std::string& sectionName);
// Creates this run's section `sectionName` (as the plugin reaches it) holding `table` (K entries
// of 16 bytes); kept open until the process ends.
bool CreateSharedTable(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                       std::string* error);
// POSIX names carry the process ID and start time; empty on Windows.
std::string SectionSuffix();

// Sections outside any run, as another process standing for the running game makes them.
// The names a process reaches a section `sectionName` by without a run's namespace: Windows the
// session-wide name itself; POSIX that name bare and as a plugin of this process names it (last:
// the one HoldOutsideSection makes).
std::vector<std::string> OutsideSectionNames(const std::string& sectionName);
// Makes the section a plugin of this process would make, holding `table`, until the process ends
// or ReleaseOutsideSection. One that exists already is shared when it holds the same bytes.
bool HoldOutsideSection(const std::string& sectionName, const std::vector<std::uint8_t>& table,
                        std::string* error);
void ReleaseOutsideSection(const std::string& sectionName);
// The bytes of the section of the OS name `osName` (from OutsideSectionNames); none when there is
// no such section. A view's size is rounded up to whole pages on Windows.
std::optional<std::vector<std::uint8_t>> ReadOutsideSection(const std::string& osName);

std::string ExecutablePath();
// The build this simulator belongs to: "windows" or "native" (a scenario may name the ones it runs on).
const char* BuildName();
// A path the hosted side can open (wine: "Z:" before an absolute Unix path).
std::string HostPath(const std::string& path);

[[noreturn]] void EndProcess(int code);

// Opens the file in the user's browser (or the program the system gives its type), without waiting.
void OpenInBrowser(const std::string& path);

struct ChildResult {
    enum class How { Exited, Crashed, TimedOut, NotStarted } how = How::NotStarted;
    std::int64_t code = 0; // exit code, or signal / exception number
    std::string detail;
};
// Runs `executable` (empty: this executable again) with `arguments`, in `directory`, its output
// going to the two files; kills it after `timeoutSeconds`.
ChildResult RunChild(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::string& directory, const std::string& stdoutPath,
                     const std::string& stderrPath, double timeoutSeconds);

// Removes shared-memory objects a finished child may have left (POSIX only).
void RemoveSections(const std::vector<std::string>& names);

} // namespace Sim::Os

#pragma once
// The running game (REL::Module) and the address library (REL::IDDatabase): every game function and
// variable is found as the executable's base address plus the offset its ID has in the library.

#include "Game/AddressLibrary.h"
#include "Platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace REL {

// Where a fatal report was raised. std::source_location is not available to every compiler we
// build with (clang 14 with libstdc++ 12), so the compilers' own builtins fill it in.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept {
        return SourceLocation{file, line, function};
    }
    constexpr const char* file_name() const noexcept { return file; }
    constexpr std::uint_least32_t line() const noexcept {
        return static_cast<std::uint_least32_t>(lineNumber);
    }
    constexpr const char* function_name() const noexcept { return function; }

    const char* file;
    int lineNumber;
    const char* function;
};

// Ends the process through the fatal report: critical log line, message box, exit code 1.
[[noreturn]] void Fatal(const std::string& message, const SourceLocation& where = SourceLocation::current());

// The box text of the fatal report: "file(line): message", the file cut to the part after its
// include or src folder.
std::string FatalText(std::string_view file, std::uint_least32_t line, std::string_view message);

// The game executable: the process's main module. Made on first use and kept.
class Module {
  public:
    static const Module& get();

    std::uintptr_t base() const noexcept { return base_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    const Version& version() const noexcept { return version_; }

  private:
    Module();

    std::filesystem::path path_;
    std::uintptr_t base_ = 0;
    Version version_;
};

// Steam when its client library is loaded in the process, else the Microsoft Store.
GamePlatform CurrentPlatform();

class IDDatabase {
  public:
    IDDatabase() = default;
    IDDatabase(const IDDatabase&) = delete;
    IDDatabase& operator=(const IDDatabase&) = delete;
    // Gives up this instance's view; a section it made goes with it.
    ~IDDatabase();

    // The process's database: loaded by the first lookup, kept for the life of the process.
    static IDDatabase& get();

    // The absolute address of an address-library ID: the executable's base plus the ID's offset.
    // The first call loads the database; a failure ends the process.
    static std::uintptr_t id2offset(std::uint64_t id);

    // The library file for the running game under the current directory.
    static std::wstring addresslib_filename();

    // Reads the file and fills or attaches to the shared table of the running platform; any
    // failure ends the process through the fatal report.
    bool load_file(const std::filesystem::path& path, const Version& version);

    // The same load into the named section, answering with the fault instead of ending the
    // process. On failure nothing is kept: no table, and no section this instance made. Ours, not
    // the kit's, so named as our own functions are.
    std::optional<database::Error> TryLoadFile(const std::filesystem::path& path, const Version& version,
                                               const std::string& sectionName);

    // Decodes the records into the mapped table.
    std::optional<database::Error> unpack_file(database::istream_t& reader, const database::header_t& header);

    std::span<const database::mapping_t> table() const noexcept { return table_; }
    // True when the table was found already decoded by another module.
    bool attached() const noexcept { return attached_; }

  private:
    void load();
    void release() noexcept;

    std::mutex lock_;
    std::atomic<bool> loaded_{false};
    Platform::Section section_;
    std::wstring sectionName_;
    bool created_ = false;
    bool attached_ = false;
    std::span<database::mapping_t> table_;
};

} // namespace REL

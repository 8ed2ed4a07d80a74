#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace DKUtil::Logger {

// The log file for a plugin name: Documents, then My Games/Starfield/SFSE/Logs, then NAME.log.
std::filesystem::path LogFilePath(std::string_view name);

// Sets up "global log" on that file as the default logger and writes the set-up line.
// Never throws: when the file cannot be opened the game goes on without a file log.
void Init(std::string_view name, std::string_view version) noexcept;

// The same on a file named by its path (tests log into folders of their own).
void InitFile(const std::filesystem::path& file, std::string_view version) noexcept;

// The same on a sink of the caller's (a host that keeps the log in memory), with the log's pattern.
void InitSink(std::shared_ptr<spdlog::sinks::sink> sink, std::string_view version) noexcept;

// The line that says the plugin is loaded, once its log is set up.
void Loaded(std::string_view name, std::string_view version) noexcept;

} // namespace DKUtil::Logger

#include "Kit/Logger.h"

#include "Platform/Platform.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace DKUtil::Logger {

std::filesystem::path LogFilePath(std::string_view name) {
    std::filesystem::path path = Platform::DocumentsFolder();
    path /= std::filesystem::path("My Games") / "Starfield" / "SFSE" / "Logs";
    path /= std::string(name) + ".log";
    return path;
}

void Init(std::string_view name, std::string_view version) noexcept {
    try {
        InitFile(LogFilePath(name), version);
    } catch (...) {
        // No Documents folder to name: no file log.
    }
}

void InitFile(const std::filesystem::path& path, std::string_view version) noexcept {
    try {
        // The path in the system's own form: on Windows spdlog is built for wide file names, so a
        // folder name outside the ANSI code page reaches the file open (and the folders it makes) whole.
        const spdlog::filename_t file = path.native();
        InitSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file, true), version);
    } catch (...) {
        // No file log then; the initial console logger stays the default.
    }
}

void InitSink(std::shared_ptr<spdlog::sinks::sink> sink, std::string_view version) noexcept {
    try {
        sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "[%D %T][%l](%s:%#) %v", spdlog::pattern_time_type::local, "\r\n"));
        auto logger = std::make_shared<spdlog::logger>("global log", std::move(sink));
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::trace);
        spdlog::set_default_logger(std::move(logger));
        SPDLOG_INFO("Logger init - {} {}", "Starfield", version);
    } catch (...) {
        // No log then; the initial console logger stays the default.
    }
}

void Loaded(std::string_view name, std::string_view version) noexcept {
    try {
        SPDLOG_INFO("{} v{} loaded", name, version);
    } catch (...) {
    }
}

} // namespace DKUtil::Logger

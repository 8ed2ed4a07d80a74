#pragma once
// The settings file the plugin writes at game start where none is: Zephyrun.ini beside this header,
// built in byte for byte (every setting, its default and its rule's words). The mod's archive carries
// no settings file, so no update of the mod replaces one a player has edited.

#include "Platform/Platform.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Settings {

std::string_view DefaultFileText();

// Why a write made nothing, in the log's plain words.
std::string WriteFailureWords(const Platform::FileWrite& written);

// Writes the default file at the path, whole or not at all and never over anything that stands
// there; one log line tells a file written or a write that failed. Written or Exists: the path may
// now hold a file to read (this one, or one put there meanwhile by someone else).
Platform::FileWriteStatus WriteDefaultFile(const std::filesystem::path& path, std::string_view pathText);

} // namespace Settings

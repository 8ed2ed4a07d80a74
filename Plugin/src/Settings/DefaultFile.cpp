/*
 * Puts the built-in settings text on disk through the platform's write and reports the outcome in
 * at most one log line. WriteDefaultFile picks that line by the write's status, takes the reason
 * of a failure from WriteFailureWords, and hands the status back to its caller.
 */
#include "Settings/DefaultFile.h"

#include "Platform/Platform.h"
#include "PluginInfo.h"
#include "Settings/DefaultFileText.h"
#include "Settings/FileRead.h"
#include "Utility.h"

#include <fmt/format.h>

namespace Settings {

std::string_view DefaultFileText() {
    return defaultFileText;
}

std::string WriteFailureWords(const Platform::FileWrite& written) {
    using Platform::FileWriteStatus;
    switch (written.status) {
    case FileWriteStatus::Denied:
        return "access denied";
    case FileWriteStatus::ReadOnlyDisk:
        return "the folder is on a read-only disk";
    case FileWriteStatus::DiskFull:
        return "the disk is full";
    case FileWriteStatus::NoFolder:
        return "the folder does not exist";
    default:
        return written.detail;
    }
}

Platform::FileWriteStatus WriteDefaultFile(const std::filesystem::path& path, std::string_view pathText) {
    // The file is stamped one settle time (250 ms) in the past, so a read that follows at once
    // finds it settled; stamped with the present time it would count as Settling and be put off.
    const Platform::FileWrite written = Platform::WriteNewFile(path, DefaultFileText(), HeldStillTime());
    switch (written.status) {
    case Platform::FileWriteStatus::Written:
        Utility::LogInfo(fmt::format("{}: no settings file was found: wrote the default one at {}, every setting "
                                     "at its default with its rule",
                                     PluginName, pathText));
        return written.status;
    // No log line: nothing was written, and nothing failed either.
    case Platform::FileWriteStatus::Exists:
        return written.status;
    default:
        break;
    }
    Utility::LogInfo(fmt::format("{}: no settings file was found, and the default one could not be written at {} "
                                 "({}): the defaults apply",
                                 PluginName, pathText, WriteFailureWords(written)));
    return written.status;
}

} // namespace Settings

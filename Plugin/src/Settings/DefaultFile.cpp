#include "Settings/DefaultFile.h"

#include "Platform/Platform.h"
#include "PluginInfo.h"
#include "Settings/DefaultFileText.h"
#include "Utility.h"

#include <fmt/format.h>

namespace Settings {

std::string_view DefaultFileText() {
    return defaultFileText;
}

bool WriteDefaultFile(const std::filesystem::path& path, std::string_view pathText) {
    const Platform::FileWrite written = Platform::WriteNewFile(path, DefaultFileText());
    switch (written.status) {
    case Platform::FileWriteStatus::Written:
        Utility::LogInfo(fmt::format("{}: no settings file was found: wrote the default one at {}, every setting "
                                     "at its default with its rule",
                                     PluginName, pathText));
        return true;
    case Platform::FileWriteStatus::Exists:
        return true;
    case Platform::FileWriteStatus::Failed:
        break;
    }
    Utility::LogInfo(fmt::format("{}: no settings file was found, and the default one could not be written at {} "
                                 "({}): the defaults apply",
                                 PluginName, pathText, written.detail));
    return false;
}

} // namespace Settings

#pragma once
// The settings preview run inside one module (the web build): the plugin's own code and the
// simulator's game, leg after leg, with the plugin's process-wide state reset between legs.

#include <optional>
#include <string>

namespace Web {

// The report page the program writes for a settings file of these bytes at `path` (nothing: no
// file there), but for the line naming the plugin.
std::string ReportPage(const std::string& path, const std::optional<std::string>& bytes);

} // namespace Web

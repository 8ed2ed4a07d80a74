#pragma once
// The plugin's table of settings for the page: each setting with its value in force after a load
// of a file, its default, its rule and the names it accepts, as JSON.

#include <optional>
#include <string>

namespace Web {

// A JSON array in the table's order (web/Api.h says its fields). The values in force are the
// plugin's after loading these bytes (nothing: no file).
std::string SettingsJson(const std::optional<std::string>& bytes);

} // namespace Web

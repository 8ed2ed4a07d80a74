// Reading a scenario file: the parts in the order the format lists them (Simulator/README.md), each
// parsed in its own file (ScenarioParsing.h names them).
#include "Scenario.h"

#include "Paths.h"
#include "ScenarioParsing.h"

#include "Toml.h"

#include <fstream>
#include <sstream>

namespace Sim {

namespace ScenarioParsing {
const std::vector<const char*> headerKeys = {"name",     "description",     "platform",     "ini",
                                             "ini_file", "ini_start",       "frames",       "end_after_stop", "end_not_before", "timeout",
                                             "strict_console", "stress_menu_events", "builds", "address_library",
                                             "host",     "game",            "frame",        "expect",
                                             "settings_cases", "running_game", "folders"};
} // namespace ScenarioParsing

namespace {

using namespace ScenarioParsing;

Scenario Parse(const toml::table& root, const std::string& source) {
    Reader reader(source);
    reader.CheckKeys(root, headerKeys, "the scenario header");
    Scenario scenario;
    scenario.sourcePath = source;
    ParseHeader(reader, root, scenario);
    ParseFolders(reader, root, scenario);
    ParseAddressLibrary(reader, root, scenario);
    ParseHost(reader, root, scenario);
    FrameState initial = ParseGame(reader, root, scenario);
    std::optional<SettingsCases> cases = ParseSettingsCases(reader, root, scenario);
    ParseFrames(reader, root, scenario, std::move(initial), cases ? &*cases : nullptr);
    ParseRunningGame(reader, root, scenario);
    ParseRunExpect(reader, root, scenario.expect);
    return scenario;
}

ScenarioError ParseError(const std::string& source, const toml::parse_error& error) {
    std::ostringstream text;
    text << source << ":" << error.source().begin.line << ": " << error.description();
    return ScenarioError(text.str());
}

} // namespace

Scenario LoadScenarioFile(const std::string& path) {
    try {
        // Read here rather than by toml::parse_file, whose narrow path is taken in the ANSI code page.
        std::ifstream file(PathOf(path), std::ios::binary);
        if (!file) {
            throw ScenarioError(path + ": cannot be read");
        }
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        toml::table root = toml::parse(text, path);
        return Parse(root, path);
    } catch (const toml::parse_error& error) {
        throw ParseError(path, error);
    }
}

Scenario LoadScenarioText(const std::string& text, const std::string& sourceName) {
    try {
        toml::table root = toml::parse(text, sourceName);
        return Parse(root, sourceName);
    } catch (const toml::parse_error& error) {
        throw ParseError(sourceName, error);
    }
}

std::vector<TableKeys> ScenarioKeys() {
    const auto of = [](const std::vector<const char*>& keys) { return std::vector<std::string>(keys.begin(), keys.end()); };
    return {{"the scenario header", of(headerKeys)},
            {"[folders]", of(foldersKeys)},
            {"[address_library]", of(addressLibraryKeys)},
            {"[host]", of(hostKeys)},
            {"[game]", of(gameKeys)},
            {"[running_game]", of(runningGameKeys)},
            {"[[frame]]", of(frameStateKeys)},
            {"[[frame]]", of(FrameExpectKeys())},
            {"a write", of(writeKeys)},
            {"[expect]", of(runExpectKeys)},
            {"[expect]", of(OutputExpectKeys())},
            {"[expect.version_record]", of(versionRecordKeys)},
            {"[settings_cases]", of(settingsCasesKeys)}};
}

} // namespace Sim

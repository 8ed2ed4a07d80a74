/*
 * Compares tables held under the address library's section names outside the run with the one
 * GameTable builds, and reports each as a line of text. GameTable gives the same bytes for a
 * platform in each process, so parent and child can judge a section without passing the table
 * between them. The lines of FindSectionsCommand go to standard output, which LookUpFromNewProcess
 * has sent to a file and then copies into the record. HoldSections has to come before
 * ReleaseSections, which describes each section and then lets it go.
 */
#include "RunningGame.h"

#include "AddressLibrary.h"
#include "Os.h"
#include "Paths.h"
#include "Record.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace Sim::RunningGame {

namespace {

constexpr Platform platforms[] = {Platform::Steam, Platform::MicrosoftStore};

// One page, so that a Windows view of it (rounded up to whole pages) holds exactly the table.
constexpr std::size_t GameEntries = 256;

std::string Describe(const std::string& osName, Platform platform) {
    auto bytes = Os::ReadOutsideSection(osName);
    if (!bytes) {
        return osName + ": none";
    }
    if (*bytes == GameTable(platform)) {
        return osName + ": the running game's table";
    }
    return osName + ": another table (" + std::to_string(bytes->size()) + " bytes)";
}

} // namespace

bool IsGameTable(const std::string& line) {
    // Must stay word for word the ending that Describe writes, since the line's text is all that
    // is compared.
    const std::string tail = ": the running game's table";
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::uint8_t> GameTable(Platform platform) {
    std::vector<std::uint8_t> table(GameEntries * 16);
    for (std::size_t i = 0; i < GameEntries; ++i) {
        // IDs 1..256 lie below every ID of the contract; the offsets tell the platforms apart.
        std::uint64_t id = i + 1;
        // For Steam the offsets run from 0x7000000 to 0x7000FF0 (16 * 255 above the start), for
        // the other platform from 0x7100000 to 0x7100FF0, so no entry is the same in both tables.
        std::uint64_t offset = 0x7000000 + (platform == Platform::Steam ? 0 : 0x100000) + 16 * i;
        std::memcpy(table.data() + 16 * i, &id, 8);
        std::memcpy(table.data() + 16 * i + 8, &offset, 8);
    }
    return table;
}

std::vector<std::string> LookUpRealNames() {
    std::vector<std::string> lines;
    for (Platform platform : platforms) {
        for (const auto& osName : Os::OutsideSectionNames(AddressLibrary::SectionName(platform))) {
            lines.push_back(Describe(osName, platform));
        }
    }
    return lines;
}

bool HoldSections(std::string* error) {
    for (Platform platform : platforms) {
        if (!Os::HoldOutsideSection(AddressLibrary::SectionName(platform), GameTable(platform), error)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> ReleaseSections() {
    std::vector<std::string> lines;
    for (Platform platform : platforms) {
        std::string name = AddressLibrary::SectionName(platform);
        // Described before the release below, while the section is still held.
        lines.push_back(Describe(Os::OutsideSectionNames(name).back(), platform));
        Os::ReleaseOutsideSection(name);
    }
    return lines;
}

void LookUpFromNewProcess(const std::string& runDir, double timeoutSeconds) {
    Recorder& rec = TheRecorder();
    fs::path out = PathOf(runDir) / "find-sections.txt";
    fs::path err = PathOf(runDir) / "find-sections-stderr.txt";
    auto child = Os::RunChild(std::string(), {"find-sections"}, runDir, TextOf(out), TextOf(err), timeoutSeconds);
    if (child.how != Os::ChildResult::How::Exited || child.code != 0) {
        rec.Add(Kind::Problem,
                "the process that looks the real section names up failed: " +
                    (child.detail.empty() ? "exit code " + std::to_string(child.code) : child.detail));
        return;
    }
    std::ifstream file(out, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        // The file is read as bytes, so a line the child ended with CR LF still bears its CR here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        rec.Add(Kind::Host, "real-section", line);
    }
}

std::size_t RealNameCount() {
    std::size_t names = 0;
    for (Platform platform : platforms) {
        // Counts names whether or not anything stands under them, as LookUpRealNames also gives a
        // line for "none".
        names += Os::OutsideSectionNames(AddressLibrary::SectionName(platform)).size();
    }
    return names;
}

} // namespace Sim::RunningGame

namespace Sim {

int FindSectionsCommand() {
    for (const auto& line : RunningGame::LookUpRealNames()) {
        std::cout << line << "\n";
    }
    return 0;
}

} // namespace Sim

#include "InProcessGame.h"

#include "Game/GameHost.h"
#include "Game/REL.h"
#include "Settings/Settings.h"

#include "AddressLibrary.h"
#include "Game.h"
#include "Scenario.h"

#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

int ProcessId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return ::getpid();
#endif
}

namespace {

// Each process's game folders, removed when it ends; the process ID in their names keeps two test
// processes of one binary, run side by side, out of each other's files.
struct Folders {
    std::vector<std::filesystem::path> paths;
    ~Folders() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        for (const auto& path : paths) {
            std::filesystem::remove_all(path, ignored);
        }
    }
};
Folders folders;
} // namespace

std::filesystem::path SetUpInProcessGame(const std::string& name) {
    return SetUpInProcessGame(name, [](std::vector<Sim::AddressLibrary::Entry> entries) { return entries; });
}

std::filesystem::path SetUpInProcessGame(const std::string& name, const EntriesFilter& entries) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(ProcessId()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    folders.paths.push_back(folder);
    fs::create_directories(folder / "Data" / "SFSE" / "Plugins");
    fs::create_directories(folder / "Documents");
#ifndef _WIN32
    // Natively the log's Documents folder comes from the environment; Windows asks the shell.
    ::setenv("XDG_DOCUMENTS_DIR", (folder / "Documents").string().c_str(), 1);
#endif

    const std::uintptr_t base = REL::Module::get().base();
    auto records = Sim::AddressLibrary::BuildRecords(entries(Sim::Game::ContractEntries(base)));
    auto bytes = Sim::AddressLibrary::WriteFile(records, Sim::LibraryFault::None, 0);
    std::ofstream(folder / "Data" / "SFSE" / "Plugins" /
                      Sim::AddressLibrary::FileName(Sim::Platform::MicrosoftStore),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fs::current_path(folder);

    Sim::Game::Create(Sim::Scenario{});
    GameHost::BindAtLoad();
    Settings::EnsureDefaults();
    return folder;
}

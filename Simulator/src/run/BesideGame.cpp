// `beside-game`: a command run while this process stands for a Starfield that runs beside it.
#include "Runner.h"

#include "Os.h"
#include "Paths.h"
#include "RunningGame.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace fs = std::filesystem;

namespace Sim {

// Returns 2 when the sections cannot be held, 1 when they came back changed or the child did not
// exit by itself, and otherwise the child's own exit code.
int BesideGameCommand(const std::vector<std::string>& arguments) {
    std::string error;
    if (!RunningGame::HoldSections(&error)) {
        std::cerr << "beside-game: " << error << "\n";
        return 2;
    }
    std::error_code ignored;
    fs::path temp = fs::temp_directory_path(ignored);
    // The random suffix keeps two of these commands running at once from sharing an output folder.
    fs::path out = temp / ("zephyrun-beside-game-" + std::to_string(std::random_device{}()));
    fs::create_directories(out, ignored);
    auto child = Os::RunChild(std::string(), arguments, TextOf(fs::current_path(ignored)),
                              TextOf(out / "stdout.txt"), TextOf(out / "stderr.txt"), 600);
    for (const char* name : {"stdout.txt", "stderr.txt"}) {
        std::ifstream file(out / name, std::ios::binary);
        (std::string(name) == "stdout.txt" ? std::cout : std::cerr) << file.rdbuf();
    }
    fs::remove_all(out, ignored);
    bool intact = true;
    // Each line is printed even after one has failed; once false, intact stays false, because the
    // && then skips the test.
    for (const auto& line : RunningGame::ReleaseSections()) {
        std::cout << "running game: " << line << "\n";
        intact = intact && RunningGame::IsGameTable(line);
    }
    // Checked before the child's result: a child that exits with 0 still gives 1 here if a section
    // changed.
    if (!intact) {
        std::cout << "beside-game: the run changed the running game's sections\n";
        return 1;
    }
    if (child.how != Os::ChildResult::How::Exited) {
        std::cout << "beside-game: the run did not end by itself: " << child.detail << "\n";
        return 1;
    }
    return static_cast<int>(child.code);
}

} // namespace Sim

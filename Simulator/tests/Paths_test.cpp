// Paths made from UTF-8 text name the folder the text says, in any code page (libstdc++ on Windows
// reads a narrow path byte by byte, so "é" would become two characters).

#include "Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(Paths, Utf8TextNamesTheFolderItSays) {
    const std::set<std::string> names = {"José Jörg", "Игры 漢字", "OneDrive Документы"};
    const fs::path root = fs::path(testing::TempDir()) / "zephyrun-paths-test";
    fs::remove_all(root);
    for (const auto& name : names) {
        fs::create_directories(root / Sim::PathOf(name));
    }
    // The names as the file system lists them, turned into UTF-8 by the standard library itself.
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(root)) {
        auto text = entry.path().filename().u8string();
        listed.insert(std::string(text.begin(), text.end()));
    }
    EXPECT_EQ(listed, names);
    for (const auto& name : names) {
        EXPECT_EQ(Sim::TextOf(Sim::PathOf(name)), name);
    }
    fs::remove_all(root);
}

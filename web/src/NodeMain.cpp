// The web build as a command under node, for tests and scripts:
//   node zephyrun-preview.cjs --ini FILE --report PAGE
// writes the report the program writes for that file (a path with nothing there: the defaults).
#include "WebCourse.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    std::string ini;
    std::string report = "zephyrun-preview.html";
    bool haveIni = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--ini") == 0) {
            ini = argv[i + 1];
            haveIni = true;
        } else if (std::strcmp(argv[i], "--report") == 0) {
            report = argv[i + 1];
        } else {
            haveIni = false;
            break;
        }
    }
    if (!haveIni || argc % 2 == 0) {
        std::cerr << "usage: node zephyrun-preview.cjs --ini FILE [--report PAGE]\n";
        return 2;
    }
    // As the program reads the path: a file's bytes, or nothing there; anything else is refused.
    std::optional<std::string> bytes;
    std::error_code error;
    if (std::filesystem::is_regular_file(ini, error)) {
        std::ifstream file(ini, std::ios::binary);
        if (!file) {
            std::cerr << "cannot read the settings file " << ini << "\n";
            return 2;
        }
        bytes = std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    } else if (std::filesystem::exists(ini, error)) {
        std::cerr << ini << " is not a file\n";
        return 2;
    }
    const std::string page = Web::ReportPage(ini, bytes);
    std::ofstream out(report, std::ios::binary | std::ios::trunc);
    out << page;
    if (!out.flush()) {
        std::cerr << "cannot write the report " << report << "\n";
        return 2;
    }
    std::cout << "Report written to " << report << "\n";
    return 0;
}

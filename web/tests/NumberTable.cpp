// Reads every number text of a table as the settings reader does and prints each answer exactly
// (the float's bits, the whole number, whether a refused text does not fit, and the library
// conversion of doubles the defaults go through), one line a text: the native and the web build
// print the same lines or one of them reads a number otherwise.
//   zephyrun-number-table TABLE  (a text a line; \t, \n, \r, \\ and \xNN stand for their bytes)
#include "Settings/Charconv.h"
#include "Settings/NumberText.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string Unescape(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            text += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'x' && i + 2 < line.size()) {
            text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
    }
    return text;
}

std::string Answers(const std::string& text) {
    char line[256];
    std::string out;
    if (const auto value = Settings::ParseFloatText(text)) {
        std::snprintf(line, sizeof line, "float %08x", Settings::Charconv::BitCast<std::uint32_t>(*value));
    } else {
        std::snprintf(line, sizeof line, "float none%s", Settings::FloatTextDoesNotFit(text) ? " (does not fit)" : "");
    }
    out += line;
    if (const auto value = Settings::ParseIntText(text)) {
        std::snprintf(line, sizeof line, " | int %ld", static_cast<long>(*value));
    } else {
        std::snprintf(line, sizeof line, " | int none%s", Settings::IntTextDoesNotFit(text) ? " (does not fit)" : "");
    }
    out += line;
    const auto errorName = [](std::errc error) {
        return error == std::errc{} ? "ok" : error == std::errc::invalid_argument ? "invalid" : error == std::errc::result_out_of_range ? "out of range" : "other";
    };
    for (const auto format : {Settings::Charconv::Format::General, Settings::Charconv::Format::Hex}) {
        const char* name = format == Settings::Charconv::Format::Hex ? "hex" : "general";
        double wide = -1.0;
        const auto readWide = Settings::Charconv::FromChars(text.data(), text.data() + text.size(), wide, format);
        float narrow = -1.0f;
        const auto readNarrow = Settings::Charconv::FromChars(text.data(), text.data() + text.size(), narrow, format);
        std::snprintf(line, sizeof line, " | %s double %016llx took %ld %s, float %08x took %ld %s", name,
                      static_cast<unsigned long long>(Settings::Charconv::BitCast<std::uint64_t>(wide)),
                      static_cast<long>(readWide.ptr - text.data()), errorName(readWide.ec),
                      Settings::Charconv::BitCast<std::uint32_t>(narrow), static_cast<long>(readNarrow.ptr - text.data()),
                      errorName(readNarrow.ec));
        out += line;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zephyrun-number-table TABLE\n";
        return 2;
    }
    std::ifstream table(argv[1], std::ios::binary);
    if (!table) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    std::string line;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::cout << line << "\t" << Answers(Unescape(line)) << "\n";
    }
    return 0;
}

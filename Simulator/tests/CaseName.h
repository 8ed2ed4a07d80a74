#pragma once
#include <cctype>
#include <string>

// Readable test names from a case's description.
inline std::string CaseName(std::string text) {
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return text;
}

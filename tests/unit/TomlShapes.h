#pragma once
// Texts of the shapes the settings guard bounds, for the tests of the guard and of the loader.

#include <cstddef>
#include <string>

namespace TomlShapes {

// A key of that many parts joined by `joint`.
inline std::string Dotted(std::size_t parts, const std::string& part = "a", const std::string& joint = ".") {
    std::string key = part;
    for (std::size_t i = 1; i < parts; ++i) {
        key += joint + part;
    }
    return key;
}

// A value `1` inside that many of the brackets given.
inline std::string Nested(std::size_t levels, const std::string& open, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += open;
    }
    text += "1";
    for (std::size_t i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

} // namespace TomlShapes

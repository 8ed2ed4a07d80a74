/*
 * Turns nodes of a parsed TOML file into typed C++ values and stops at the first one that does not
 * fit. Fail throws a ScenarioError and never returns, which is why the functions that return a
 * value can end in a call to it. The Read template in the header picks one of these conversions
 * from the field's type, and ParseKeys builds on Strings.
 */
#include "ScenarioParsing.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Sim::ScenarioParsing {

std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper is undefined for a negative value other than EOF, so the char goes through
        // unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

void Reader::Fail(const toml::node& node, const std::string& message) const {
    std::ostringstream text;
    text << source_ << ":" << node.source().begin.line << ": " << message;
    throw ScenarioError(text.str());
}

void Reader::CheckKeys(const toml::table& table, std::initializer_list<const char*> allowed,
                       const std::string& where) const {
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // one again.
    CheckKeys(table, std::vector<const char*>(allowed), where);
}

void Reader::CheckKeys(const toml::table& table, const std::vector<const char*>& allowed,
                       const std::string& where) const {
    for (auto&& [key, node] : table) {
        std::string_view name = key.str();
        // `name` is a string_view, so this compares the text, not the pointers.
        bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; });
        if (!known) {
            Fail(node, "unknown key `" + std::string(name) + "` in " + where);
        }
    }
}

const toml::table& Reader::Table(const toml::node& node, const std::string& failure) const {
    const toml::table* table = node.as_table();
    if (!table) {
        Fail(node, failure);
    }
    return *table;
}

std::string Reader::String(const toml::node& node, const char* what) const {
    if (auto value = node.value<std::string>()) {
        return *value;
    }
    Fail(node, std::string(what) + " must be a string");
}

std::vector<std::string> Reader::Strings(const toml::node& node, const char* what) const {
    std::vector<std::string> result;
    // A lone string counts as a list of one: `"a"` and `["a"]` give the same result.
    if (node.is_string()) {
        result.push_back(*node.value<std::string>());
        return result;
    }
    const toml::array* array = node.as_array();
    if (!array) {
        Fail(node, std::string(what) + " must be a string or an array of strings");
    }
    for (auto&& item : *array) {
        result.push_back(String(item, what));
    }
    return result;
}

std::int64_t Reader::Integer(const toml::node& node, const char* what) const {
    // value_exact refuses a float, so 2.0 is an error here and does not become 2.
    if (auto value = node.value_exact<std::int64_t>()) {
        return *value;
    }
    Fail(node, std::string(what) + " must be an integer");
}

double Reader::Number(const toml::node& node, const char* what) const {
    if (auto value = node.value_exact<double>()) {
        return *value;
    }
    if (auto value = node.value_exact<std::int64_t>()) {
        return static_cast<double>(*value);
    }
    // TOML's own nan is a float and was returned above; this takes the quoted word in any case,
    // such as "NaN".
    if (auto text = node.value_exact<std::string>()) {
        if (Upper(*text) == "NAN") {
            return std::nan("");
        }
    }
    Fail(node, std::string(what) + " must be a number");
}

bool Reader::Bool(const toml::node& node, const char* what) const {
    if (auto value = node.value_exact<bool>()) {
        return *value;
    }
    Fail(node, std::string(what) + " must be true or false");
}

std::vector<std::uint32_t> Reader::Unsigneds(const toml::node& node, const char* what) const {
    std::vector<std::uint32_t> result;
    const toml::array* array = node.as_array();
    if (!array) {
        Fail(node, std::string(what) + " must be an array of integers");
    }
    for (auto&& item : *array) {
        result.push_back(static_cast<std::uint32_t>(Integer(item, what)));
    }
    return result;
}

std::set<int> ParseKeys(const Reader& reader, const toml::node& node, const char* what) {
    std::set<int> keys;
    for (const auto& name : reader.Strings(node, what)) {
        auto code = VirtualKeyFromName(name);
        if (!code) {
            // Strings hands back plain text without nodes, so the error gives the line where the
            // whole value begins, even for a name further down the array.
            reader.Fail(node, "unknown key name `" + name + "`");
        }
        keys.insert(*code);
    }
    return keys;
}

} // namespace Sim::ScenarioParsing

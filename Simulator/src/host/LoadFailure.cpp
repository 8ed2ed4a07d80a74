// Why the plugin library did not load, in a player's words: the preview's report and its launcher
// show these, and "error 193" tells a player nothing.

#include "Loader.h"

#include <utility>

namespace Sim::Loader {

// The number is appended whether or not the table knows it, so an unlisted code still reaches the
// report: 87 gives "Windows cannot load it (Windows error 87)".
std::string WindowsLoadFailure(std::uint32_t error) {
    // Searched from the top, and the first match ends the search, so a code should appear once.
    // The texts continue a sentence that already names the file, hence "it" and no full stop.
    static const std::pair<std::uint32_t, const char*> words[] = {
        {193, "it is not a 64-bit Windows DLL (a damaged or cut-off download, a 32-bit DLL, or another kind of "
              "file under its name)"},
        {216, "it is a DLL for another kind of processor, not a 64-bit Windows one"},
        {126, "it, or a DLL it needs, is missing"},
        {2, "there is no such file"},
        {3, "its folder does not exist"},
        {5, "Windows denies access to it (its permissions, or a virus scanner holding it)"},
        {32, "another program holds it open"},
        {225, "Windows blocks it as a virus or unwanted program"},
        {226, "Windows blocks it as a virus or unwanted program"},
        {1260, "Windows blocks it by a policy of this computer"},
        {4551, "Windows' application control (Smart App Control or a policy of this computer) blocks it"},
        {577, "Windows refuses its digital signature"},
        {127, "a function it needs is missing from this Windows"},
        {1114, "it failed while it started (its initialisation ended with an error)"},
        {8, "Windows had not enough memory to load it"},
        {14, "Windows had not enough memory to load it"},
    };
    std::string why = "Windows cannot load it";
    for (const auto& [code, text] : words) {
        if (code == error) {
            why = text;
            break;
        }
    }
    return why + " (Windows error " + std::to_string(error) + ")";
}

// dlopen gives text instead of a code, so the cause is found by case-sensitive search for known
// phrases. Text with none of them, as in a translated message, gets the general reason, and the
// original text follows in either case.
std::string DlopenFailure(const std::string& text) {
    const auto says = [&](const char* part) { return text.find(part) != std::string::npos; };
    // The first phrase found decides. "cannot open shared object file: No such file or directory"
    // fails the first three tests and becomes "it, or a library it needs, is missing".
    const char* why = says("file too short") || says("invalid ELF header") || says("not in ELF format")
                          ? "it is not a shared library for this system"
                      : says("wrong ELF class") ? "it is a library for another word size (32-bit)"
                      : says("Permission denied") ? "access to it is denied"
                      : says("No such file") ? "it, or a library it needs, is missing"
                                             : "the system cannot load it";
    return std::string(why) + " (dlopen: " + text + ")";
}

} // namespace Sim::Loader

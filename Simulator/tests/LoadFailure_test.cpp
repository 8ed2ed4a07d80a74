// Why the plugin library did not load, as the preview's report and its launcher say it: in words a
// player can act on, with the system's own code after them for whoever helps.
#include "Loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case fixes two parts of the message: the words it opens with and the code it carries in
// parentheses. The last case, 99999, expects the general words.
TEST(LoadFailure, WindowsErrorsInPlainWords) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {193, "it is not a 64-bit Windows DLL"},
        {126, "it, or a DLL it needs, is missing"},
        {5, "Windows denies access to it"},
        {225, "Windows blocks it as a virus"},
        {1260, "Windows blocks it by a policy of this computer"},
        {4551, "Windows' application control"},
        {216, "it is a DLL for another kind of processor"},
        {2, "there is no such file"},
        {99999, "Windows cannot load it"},
    };
    for (const auto& [code, words] : cases) {
        const std::string said = Sim::Loader::WindowsLoadFailure(code);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The table may therefore leave out how a message goes on, as it does for 4551.
        EXPECT_EQ(said.rfind(words, 0), 0u) << code << ": " << said;
        EXPECT_NE(said.find("(Windows error " + std::to_string(code) + ")"), std::string::npos) << said;
    }
}

TEST(LoadFailure, DlopenTextsInPlainWords) {
    // Two of these texts share "cannot open shared object file", so the reason after it has to
    // decide between denied access and a missing file.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Zephyrun.so: file too short", "it is not a shared library for this system"},
        {"/p/Zephyrun.so: invalid ELF header", "it is not a shared library for this system"},
        {"/p/Zephyrun.so: wrong ELF class: ELFCLASS32", "it is a library for another word size"},
        {"/p/Zephyrun.so: cannot open shared object file: Permission denied", "access to it is denied"},
        {"libfoo.so: cannot open shared object file: No such file or directory", "it, or a library it needs, is missing"},
        {"something else", "the system cannot load it"},
    };
    for (const auto& [text, words] : cases) {
        const std::string said = Sim::Loader::DlopenFailure(text);
        EXPECT_EQ(said.rfind(words, 0), 0u) << text << ": " << said;
        // The system's text must come through whole, even when only the general words fit:
        // "(dlopen: something else)".
        EXPECT_NE(said.find(std::string("(dlopen: ") + text + ")"), std::string::npos) << said;
    }
}

} // namespace

#pragma once
// toml++ as the settings code uses it. The library checks some expectations of its parser with
// assert(), and one of them fails on a table header without a key ("[" alone, "[.]", "[!]"): a debug
// build would abort inside the game on such a file. Past that check the parser reports the fault as
// a parse error, as it does in release builds, so the checks are left out here as there.
#ifndef TOML_ASSERT
#define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#include <toml++/toml.h>

#pragma once
// toml++ as the simulator uses it. The parser checks one expectation with assert() that a table
// header without a key ("[" alone, "[.]") breaks; past the check it reports the file as invalid, as
// release builds do. A player's settings file in the preview, or a broken scenario, gets that report
// in debug builds too, instead of ending the program.
#ifndef TOML_ASSERT
#define TOML_ASSERT(expr) static_cast<void>(0)
#endif
#include <toml++/toml.h>

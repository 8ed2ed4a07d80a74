#pragma once
// Marks the plugin's entry symbols for export from the library.
#ifdef _WIN32
#define ZEPHYRUN_EXPORT __declspec(dllexport)
#else
#define ZEPHYRUN_EXPORT __attribute__((visibility("default")))
#endif

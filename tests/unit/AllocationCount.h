#pragma once
// Counts the heap allocations this thread makes through operator new, for tests that hold work to
// what it must allocate. The unit tests' executable replaces the global operator new for it.
#include <cstddef>

namespace AllocationCount {
std::size_t ThisThread();
} // namespace AllocationCount

#pragma once
// Counts the heap allocations this thread makes through operator new, for tests that hold work to
// what it must allocate. The unit tests' executable replaces the global operator new for it.
#include <cstddef>

// The thread sanitizer's runtime defines operator new itself, so there nothing is counted.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEPHYRUN_ALLOCATIONS_UNCOUNTED 1
#endif
#endif

namespace AllocationCount {
constexpr bool Counted() {
#ifdef ZEPHYRUN_ALLOCATIONS_UNCOUNTED
    return false;
#else
    return true;
#endif
}
std::size_t ThisThread();

// While one is alive, this thread's allocations are not counted: for work that belongs to someone
// else, such as the game's side of a call.
class Uncounted {
  public:
    Uncounted();
    ~Uncounted();
    Uncounted(const Uncounted&) = delete;
    Uncounted& operator=(const Uncounted&) = delete;
};
} // namespace AllocationCount

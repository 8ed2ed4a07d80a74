/*
 * Replaces the global operator new and delete with malloc and free, counting each request on the
 * thread that makes it. Counting pauses while that thread holds an Uncounted. The count is never
 * reset, so a measurement is the difference between two readings of ThisThread.
 */
#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t allocations = 0;
// A depth, not a flag, so nested Uncounted objects resume counting only when the last one ends.
thread_local int paused = 0;

#ifndef ZEPHYRUN_ALLOCATIONS_UNCOUNTED
void Count() {
    if (paused == 0) {
        ++allocations;
    }
}

void* Allocate(std::size_t size) {
    Count();
    // malloc may return null for zero bytes, which would look like a failure here.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}
#endif
} // namespace

std::size_t AllocationCount::ThisThread() {
    return allocations;
}

AllocationCount::Uncounted::Uncounted() {
    ++paused;
}
AllocationCount::Uncounted::~Uncounted() {
    --paused;
}

#ifndef ZEPHYRUN_ALLOCATIONS_UNCOUNTED

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

#pragma once
// Inside the settings subsystem only: how the values in force are held and replaced.

#include "Settings/Store.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Settings {

// The published values behind a spin guard. Each holder keeps it for a pointer copy or swap only,
// a few instructions, so a waiter spins instead of sleeping: a futex sleep and wake-up alone would
// cost the worker more than the whole critical section.
class SnapshotSlot {
  public:
    explicit SnapshotSlot(std::shared_ptr<const Values> initial) : current_(std::move(initial)) {}

    std::shared_ptr<const Values> Get() const {
        Acquire();
        std::shared_ptr<const Values> copy = current_;
        busy_.clear(std::memory_order_release);
        return copy;
    }

    // Returns the previous values, so the caller frees them outside the guard.
    std::shared_ptr<const Values> Exchange(std::shared_ptr<const Values> next) {
        Acquire();
        current_.swap(next);
        busy_.clear(std::memory_order_release);
        return next;
    }

  private:
    void Acquire() const {
        for (unsigned spins = 0; busy_.test_and_set(std::memory_order_acquire);) {
            while (busy_.test(std::memory_order_relaxed)) {
                // The holder was preempted inside its few instructions: let it run.
                if (++spins > 4096) {
                    std::this_thread::yield();
                }
            }
        }
    }

    mutable std::atomic_flag busy_;
    std::shared_ptr<const Values> current_;
};

// Held by a load from its start to the setting of logLevel: two loads never run at once.
std::mutex& LoadMutex();

// The values in force, for a loader holding the load mutex: read without passing the guard, which
// leaves the guard to the readers but for the one swap of each load.
const Values& Published();

// Puts a complete new set of values in force. Only under the load mutex.
void Publish(std::shared_ptr<Values> values);

} // namespace Settings

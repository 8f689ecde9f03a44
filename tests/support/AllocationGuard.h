#pragma once

#include <cstddef>

/** Counts heap allocations and mutex locks made on this thread while it is alive.

    The test binaries replace the global operator new/delete and pthread_mutex_lock with counting versions,
    so a test can prove that an audio-thread path allocates nothing and takes no lock.
*/
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    /** Allocations seen on this thread since construction. */
    std::size_t allocations() const noexcept;

    /** Mutex locks taken on this thread since construction. */
    std::size_t locks() const noexcept;

private:
    std::size_t allocationsAtStart;
    std::size_t locksAtStart;
    bool wasActive;
};

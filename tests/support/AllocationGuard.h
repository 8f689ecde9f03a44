#pragma once

#include <cstddef>

/** Counts heap allocations, frees and mutex locks made on this thread while it is alive.

    In normal builds the test binaries replace the C allocation functions (malloc, calloc, realloc, the aligned
    family, free) with counting versions that hand on to glibc's own allocator; operator new and JUCE's containers
    all end up there. Under AddressSanitizer or ThreadSanitizer, whose runtimes replace the allocator themselves,
    the counts come from the sanitizer's allocation hooks instead (ThreadSanitizer reports no aligned allocations
    there). Mutex locks are counted only in builds without
    either sanitizer, since both intercept the mutex functions.
*/
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    /** Allocations (and reallocations) seen on this thread since construction. */
    std::size_t allocations() const noexcept;

    /** Frees of a non-null pointer seen on this thread since construction. */
    std::size_t deallocations() const noexcept;

    /** Bytes asked for by the largest single allocation seen on this thread since construction. */
    std::size_t largestAllocation() const noexcept;

    /** Mutex locks taken on this thread since construction. */
    std::size_t locks() const noexcept;

    /** True where this build counts allocations (every build, unless a sanitizer refused the hooks). */
    static bool countsAllocations() noexcept;

    /** True where this build counts mutex locks (builds without AddressSanitizer or ThreadSanitizer). */
    static bool countsLocks() noexcept;

private:
    std::size_t allocationsAtStart;
    std::size_t deallocationsAtStart;
    std::size_t locksAtStart;
    std::size_t largestBeforeStart;
    bool wasActive;
};

/*
 * Counts heap allocations, frees and mutex locks per thread for AllocationGuard. Under
 * AddressSanitizer or ThreadSanitizer it installs the runtime's malloc and free hooks. Otherwise
 * it defines the C allocation functions and the two mutex-lock functions, which count and then
 * call glibc's own entry points. A guard snapshots the thread's counters and turns counting on;
 * its accessors return the growth since then, and its destructor restores the previous state, so
 * guards can nest.
 */
#include "AllocationGuard.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define KELVANE_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC signals the sanitizers through these predefined macros, and Clang through __has_feature
// above.
#define KELVANE_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define KELVANE_TSAN 1
#endif
#if defined(KELVANE_ASAN) || defined(KELVANE_TSAN)
// The sanitizer owns malloc, operator new and the mutex functions: replacing them would clash with its runtime.
#define KELVANE_SANITIZER_ALLOCATOR 1
// The sanitizer runtime's own allocation hooks (declared here: GCC does not ship the header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
#endif

namespace
{
// Plain thread_local integers in the executable: reading them allocates nothing, so the counting functions
// below may run inside the allocator without recursing.
thread_local bool guardActive = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t deallocationCount = 0;
thread_local std::size_t lockCount = 0;
thread_local std::size_t largestSize = 0;

inline void countAllocation (std::size_t size) noexcept
{
    if (guardActive)
    {
        ++allocationCount;
        // Keeps a running maximum of requested sizes.
        largestSize = size > largestSize ? size : largestSize;
    }
}

inline void countDeallocation (const volatile void* p) noexcept
{
    // Frees of null are not counted.
    if (guardActive && p != nullptr)
        ++deallocationCount;
}
} // namespace

#if defined(KELVANE_SANITIZER_ALLOCATOR)
namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t size) { countAllocation (size); }
void onSanitizerFree (const volatile void* p) { countDeallocation (p); }

// Installed during static initialisation; a zero return means the runtime refused the hooks, and
// countsAllocations then reports false.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree) != 0;
} // namespace

bool AllocationGuard::countsAllocations() noexcept { return hooksInstalled; }
bool AllocationGuard::countsLocks() noexcept { return false; }

#else
// glibc's own allocator, reached past the counting versions below. Every replaced function hands on to it, so a
// block may be freed through either name.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
std::size_t pageSize() noexcept
{
    static const auto size = static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
    return size;
}
} // namespace

extern "C" void* malloc (std::size_t size) noexcept
{
    countAllocation (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    // An overflowing product is recorded as SIZE_MAX: a count of 2^63 and a size of 4 records
    // SIZE_MAX, and the request is left to glibc to refuse.
    countAllocation (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    countAllocation (size);
    return __libc_realloc (p, size);
}

extern "C" void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
{
    // On overflow, p is left untouched; otherwise the call goes through realloc, so it is counted
    // once.
    if (size != 0 && count > SIZE_MAX / size)
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc (p, count * size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation (size);
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return memalign (alignment, size); }

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a nonzero power of two and a multiple of the pointer size; 24 fails
    // because 24 & 23 is 16. On failure, result is not written.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

extern "C" void* valloc (std::size_t size) noexcept { return memalign (pageSize(), size); }

extern "C" void* pvalloc (std::size_t size) noexcept
{
    const auto page = pageSize();
    // Rounds the size up to whole pages: with 4096-byte pages, 5000 becomes 8192 and 0 stays 0.
    return memalign (page, (size + page - 1) / page * page);
}

extern "C" void free (void* p) noexcept
{
    countDeallocation (p);
    __libc_free (p);
}

// glibc's own entry points, reached past the counting versions below, under the oldest version each CPU's glibc
// exports them with.
#if defined(__aarch64__)
#define KELVANE_GLIBC_BASE "GLIBC_2.17"
#else
#define KELVANE_GLIBC_BASE "GLIBC_2.2.5"
#endif
extern "C" int kelvaneRealMutexLock (pthread_mutex_t*);
extern "C" int kelvaneRealMutexTrylock (pthread_mutex_t*);
// Binds these names to glibc's versioned lock symbols, so forwarding does not call back into the
// replacements below.
__asm__(".symver kelvaneRealMutexLock, __pthread_mutex_lock@" KELVANE_GLIBC_BASE);
__asm__(".symver kelvaneRealMutexTrylock, __pthread_mutex_trylock@" KELVANE_GLIBC_BASE);

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (guardActive)
        ++lockCount;
    return kelvaneRealMutexLock (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (guardActive)
        ++lockCount;
    return kelvaneRealMutexTrylock (mutex);
}

bool AllocationGuard::countsAllocations() noexcept { return true; }
bool AllocationGuard::countsLocks() noexcept { return true; }
#endif

AllocationGuard::AllocationGuard()
    : allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount), locksAtStart (lockCount),
      largestBeforeStart (largestSize), wasActive (guardActive)
{
    // Starts the maximum afresh, so largestAllocation covers only this guard's lifetime.
    largestSize = 0;
    guardActive = true;
}

AllocationGuard::~AllocationGuard()
{
    guardActive = wasActive;
    // Folds this guard's maximum back in, so an enclosing guard still sees the largest allocation
    // made in its span.
    largestSize = largestSize > largestBeforeStart ? largestSize : largestBeforeStart;
}

// Counts since construction, including those made by nested guards on the same thread.
std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - allocationsAtStart; }

std::size_t AllocationGuard::deallocations() const noexcept { return deallocationCount - deallocationsAtStart; }

std::size_t AllocationGuard::locks() const noexcept { return lockCount - locksAtStart; }

std::size_t AllocationGuard::largestAllocation() const noexcept { return largestSize; }

#include "AllocationGuard.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool guardActive = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;

void* countedAllocation (std::size_t size)
{
    if (guardActive)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
    if (guardActive)
        ++allocationCount;
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define KELVANE_ASAN 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    #define KELVANE_ASAN 1
#endif

// AddressSanitizer intercepts the mutex functions itself, so locks are counted only in normal builds.
#if ! defined(KELVANE_ASAN)
// glibc's own entry points, reached past the counting versions below.
extern "C" int kelvaneRealMutexLock (pthread_mutex_t*);
extern "C" int kelvaneRealMutexTrylock (pthread_mutex_t*);
__asm__ (".symver kelvaneRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver kelvaneRealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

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
#endif

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedAlignedAllocation (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

AllocationGuard::AllocationGuard() : allocationsAtStart (allocationCount), locksAtStart (lockCount), wasActive (guardActive)
{
    guardActive = true;
}

AllocationGuard::~AllocationGuard() { guardActive = wasActive; }

std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - allocationsAtStart; }

std::size_t AllocationGuard::locks() const noexcept { return lockCount - locksAtStart; }

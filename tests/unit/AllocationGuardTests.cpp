/*
 * Checks that an AllocationGuard counts the heap allocations made on its own thread while it
 * lives, across JUCE and standard containers, and also the frees and mutex locks it sees. A table
 * of growing, shrinking and clearing actions pins down which ones must count and which must not. A
 * two-thread handshake shows that one guard does not count another thread's allocations. Both
 * tests skip when the build's allocator reports nothing.
 */
#include "AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// One labelled action, and whether running it must count at least one allocation.
struct GuardedCase
{
    const char* what;
    std::function<void()> run;
    bool allocates;
};
} // namespace

TEST (AllocationGuard, SeesEveryWayJuceContainersTakeMemory)
{
    if (!AllocationGuard::countsAllocations())
        GTEST_SKIP() << "this build's allocator reports no allocations";

    juce::AudioBuffer<float> buffer (2, 64);
    juce::Array<int> array;
    juce::MemoryBlock block (16);
    juce::HeapBlock<float> heap (16);
    std::vector<float> vector;
    // The growing cases run first, so the shrinking and clearing cases act on containers that
    // already hold memory. Shrinking the buffer to 128 frames with avoidReallocating set stays
    // inside its 4096-frame storage and must count zero.
    const GuardedCase cases[] = {
        {"AudioBuffer grown", [&] { buffer.setSize (2, 4096); }, true},
        {"AudioBuffer given more channels", [&] { buffer.setSize (8, 4096, true, false, true); }, true},
        {"Array grown",
         [&]
         {
             for (int i = 0; i < 100; ++i)
                 array.add (i);
         },
         true},
        {"MemoryBlock grown", [&] { block.setSize (1 << 16); }, true},
        {"HeapBlock reallocated", [&] { heap.realloc (1 << 16); }, true},
        {"HeapBlock cleared on allocation", [&] { heap.calloc (1 << 16); }, true},
        {"std::vector grown", [&] { vector.resize (1000); }, true},
        {"AudioBuffer shrunk in its own memory", [&] { buffer.setSize (2, 128, false, false, true); }, false},
        {"Array cleared without freeing", [&] { array.clearQuick(); }, false},
        {"AudioBuffer cleared", [&] { buffer.clear(); }, false},
    };
    for (const auto& c : cases)
    {
        // A fresh guard for each case, so that each count covers only that case's run.
        AllocationGuard guard;
        c.run();
        const auto allocations = guard.allocations();
        // Only whether the count is above zero is compared; the count itself is printed on
        // failure.
        EXPECT_EQ (allocations > 0, c.allocates) << c.what << ": " << allocations;
    }
}

TEST (AllocationGuard, SeesFreesLocksAndOnlyItsOwnThread)
{
    if (!AllocationGuard::countsAllocations())
        GTEST_SKIP() << "this build's allocator reports no allocations";

    auto buffer = std::make_unique<juce::AudioBuffer<float>> (2, 4096);
    std::size_t frees = 0;
    {
        AllocationGuard guard;
        // Destroying the buffer while the guard lives frees its storage, which deallocations must
        // report.
        buffer.reset();
        frees = guard.deallocations();
    }
    EXPECT_GT (frees, 0u);

    // Another thread's allocations are counted on that thread alone.
    std::atomic<int> stage{0};
    std::size_t otherThread = 0;
    // The worker allocates only once stage is 1, which is while the main thread's guard is alive.
    // Storing 2 tells the main thread that it is done.
    std::thread worker (
        [&]
        {
            while (stage.load() == 0)
                std::this_thread::yield();
            AllocationGuard inner;
            juce::AudioBuffer<float> inside (2, 4096);
            otherThread = inner.allocations();
            stage.store (2);
        });
    std::size_t here = 1;
    {
        AllocationGuard guard;
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();
        here = guard.allocations();
    }
    worker.join();
    EXPECT_GT (otherThread, 0u);
    // The main guard lasted through the worker's allocation yet must count zero.
    EXPECT_EQ (here, 0u);

    // One lock and unlock of a std::mutex must count as exactly one lock. This is checked only
    // where the build counts locks.
    if (AllocationGuard::countsLocks())
    {
        std::mutex mutex;
        AllocationGuard guard;
        mutex.lock();
        mutex.unlock();
        EXPECT_EQ (guard.locks(), 1u);
    }
}

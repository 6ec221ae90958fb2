#include "support/AllocationCounter.h"

#include "dsp/KwRealtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST (AllocationCounter, CountsAllocationsAndFreesOnTheMarkedThreadOnly)
{
#if ORVIK_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";
#endif
    std::size_t allocations = 0, frees = 0;

    {
        ScopedAudioThreadAllocationCheck check;
        auto p = std::make_unique<int> (3);
        std::vector<float> v (16);
        p.reset();
        allocations = check.getAllocationCount();
        frees = check.getDeallocationCount();
    }

    EXPECT_EQ (allocations, 2u);
    EXPECT_EQ (frees, 1u); // the vector is freed when the scope ends, after the count was taken
    EXPECT_FALSE (isMarkedAsAudioThread());
}

TEST (AllocationCounter, AnotherThreadAllocatingIsNotCounted)
{
#if ORVIK_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator replaces the counting one";
#endif
    std::size_t allocations = 1;
    std::unique_ptr<int> made;

    {
        ScopedAudioThreadAllocationCheck check;
        // The worker's own allocations are not the audio thread's.
        std::thread worker ([&made] { made = std::make_unique<int> (1); });
        const auto beforeJoin = check.getAllocationCount(); // std::thread itself allocates its state
        worker.join();
        allocations = check.getAllocationCount() - beforeJoin;
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (*made, 1);
}

TEST (AllocationCounter, NestedChecksRestoreTheOuterMark)
{
    ScopedAudioThreadAllocationCheck outer;

    {
        ScopedAudioThreadAllocationCheck inner;
    }

    const bool stillMarked = isMarkedAsAudioThread();
    const auto clean = outer.isClean();
    EXPECT_TRUE (stillMarked);
    EXPECT_TRUE (clean);
}

TEST (AllocationCounter, UnderTheRealtimeSanitizerAnAllocationInTheScopeStopsTheProcess)
{
#if KW_REALTIME_SANITIZER
    // Left uncounted, the engine's audio-thread scopes would check nothing in this build.
    EXPECT_DEATH (
        {
            ScopedAudioThreadAllocationCheck check;
            // Through a volatile pointer, so that the compiler cannot drop the pair.
            std::vector<float>* volatile made = new std::vector<float> (16);
            delete made;
        },
        "RealtimeSanitizer");
#else
    GTEST_SKIP() << "only a RealtimeSanitizer build makes the scope a real-time context";
#endif
}

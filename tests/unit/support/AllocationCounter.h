#pragma once

#include <cstddef>

// The test executable replaces the global operator new and delete. While a thread holds a
// ScopedAudioThreadAllocationCheck it counts as the audio thread, and every allocation and
// free it makes is counted, so a test can prove that processing neither allocates nor frees.
//
//     {
//         ScopedAudioThreadAllocationCheck check;
//         unit.process (context);
//         allocations = check.getAllocationCount();
//     }
//     EXPECT_EQ (allocations, 0);
//
// Keep gtest assertions outside the scope: a failing one allocates itself. Under
// RealtimeSanitizer, whose allocator leaves the counts at zero, the scope is a real-time context
// instead: whatever allocates, frees, locks or makes a system call in it stops the test.
class ScopedAudioThreadAllocationCheck
{
public:
    ScopedAudioThreadAllocationCheck() noexcept;
    ~ScopedAudioThreadAllocationCheck() noexcept;

    // Counts since this check began (nested checks count into the outer one too).
    std::size_t getAllocationCount() const noexcept;
    std::size_t getDeallocationCount() const noexcept;
    bool isClean() const noexcept { return getAllocationCount() == 0 && getDeallocationCount() == 0; }

    ScopedAudioThreadAllocationCheck (const ScopedAudioThreadAllocationCheck&) = delete;
    ScopedAudioThreadAllocationCheck& operator= (const ScopedAudioThreadAllocationCheck&) = delete;

private:
    bool wasAudioThread;
    std::size_t allocationsAtStart;
    std::size_t deallocationsAtStart;
};

// Whether the calling thread currently counts as the audio thread.
bool isMarkedAsAudioThread() noexcept;
